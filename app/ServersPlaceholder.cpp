/*
 * Builds the Servers tab as a placeholder page. The constructor sets its object name, title and
 * tab image. viewDidLoad adds a picture and a wrapped, centered grey note as named children of the
 * view. resizeEvent finds those children again by name to place them around one third of the page
 * height.
 */
#include "app/ServersPlaceholder.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

const QString ServersPlaceholder::kIdentifier = QStringLiteral("fileServerSelect");

namespace {
const QString kServers = QStringLiteral("Servers");
const QString kTabPicture = QStringLiteral("serverICO.png");
const QString kPicture = QStringLiteral("serversLater.png");
const QString kComingLater = QStringLiteral("Remote accounts (WebDAV, Dropbox and others) come in a later version.");
const QString kNoteName = QStringLiteral("note");
const QString kPictureName = QStringLiteral("picture");
constexpr int kPictureSide = 90;
constexpr int kMargin = 20;
const QColor kNoteColor(90, 90, 90);
} // namespace

ServersPlaceholder::ServersPlaceholder(QWidget *parent) : ViewController(parent)
{
    setObjectName(kIdentifier);
    setTitle(localizedString(kServers));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
}

void ServersPlaceholder::viewDidLoad()
{
    auto *picture = new ImageView(Images::resourceImage(kPicture), view());
    picture->setObjectName(kPictureName);
    picture->setContentMode(ImageView::ScaleAspectFit);
    auto *note = new Label(view());
    note->setObjectName(kNoteName);
    note->setText(localizedString(kComingLater));
    note->setNumberOfLines(0);
    note->setTextAlignment(Qt::AlignCenter);
    note->setTextColor(kNoteColor);
}

void ServersPlaceholder::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // Before the view is loaded neither child exists, so placement waits for a later resize.
    if (!isViewLoaded())
        return;
    if (auto *picture = view()->findChild<ImageView *>(kPictureName))
        picture->setGeometry((width() - kPictureSide) / 2, height() / 3 - kPictureSide, kPictureSide, kPictureSide);
    if (auto *note = view()->findChild<Label *>(kNoteName))
        note->setGeometry(kMargin, height() / 3 + kMargin, width() - 2 * kMargin, 3 * kMargin);
}
