#include "app/MyFilesPage.h"

#include "platform/Images.h"
#include "platform/Localizer.h"

const QString MyFilesPage::kIdentifier = QStringLiteral("FileManager");

namespace {
const QString kMyFiles = QStringLiteral("My Files");
const QString kTabPicture = QStringLiteral("fileBrowser.png");
} // namespace

MyFilesPage::MyFilesPage(const QString &root, QWidget *parent) : StorageList(root, parent)
{
    identifier = kIdentifier;
    setTitle(localizedString(kMyFiles));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
}

void MyFilesPage::relist()
{
    // Only a list that has been shown has anything to redraw.
    if (isViewLoaded())
        listStart();
}
