#include "app/MyFilesPage.h"

#include "platform/Images.h"
#include "platform/Localizer.h"

const QString MyFilesPage::kIdentifier = QStringLiteral("FileManager");
const QString MyFilesPage::kListStyle = QStringLiteral("listStyle");

namespace {
const QString kMyFiles = QStringLiteral("My Files");
const QString kTabPicture = QStringLiteral("fileBrowser.png");
const QString kGrid = QStringLiteral("Grid");
const QString kRows = QStringLiteral("List");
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

void MyFilesPage::viewDidLoad()
{
    StorageList::viewDidLoad();
    showStyleButton();
}

void MyFilesPage::showStyleButton()
{
    CVCsetLeftSystemTextButton(kListStyle, localizedString(listStyle == kRowsStyle ? kGrid : kRows));
}

void MyFilesPage::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kListStyle) {
        setListStyle(listStyle == kRowsStyle ? kGridStyle : kRowsStyle);
        showStyleButton();
        return;
    }
    StorageList::CVCuser_onButton(identifier);
}
