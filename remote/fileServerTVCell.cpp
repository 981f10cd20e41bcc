/*
 * Builds and maintains one account's row in the server list from a serverInfoCell record, with
 * each part reached through its identifier constant. The constructor lays out the icon, the bold
 * title, the grey note and a logout button pinned to the right. As the delegate of the account's
 * browser, the row swaps the button for a wait indicator while work is pending, counting nested
 * start and finish reports in m_working. While sizes load it shows a second wait indicator, then a
 * used-of-total quota text. layoutSubviews runs after the base layout, so the title and note can
 * be clipped to end before whichever right-hand item is visible.
 */
#include "remote/fileServerTVCell.h"

#include "catalog/serverInfoCell.h"
#include "platform/Localizer.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerBase.h"

#include "platform/ui/Label.h"

#include <QFont>

#include <algorithm>

const QString fileServerTVCell::kLogout = QStringLiteral("logout");
const QString fileServerTVCell::kIcon = QStringLiteral("icon");
const QString fileServerTVCell::kTitle = QStringLiteral("title");
const QString fileServerTVCell::kNote = QStringLiteral("note");
const QString fileServerTVCell::kWorkWait = QStringLiteral("workWait");
const QString fileServerTVCell::kGetInfoWait = QStringLiteral("getInfoWait");

namespace {
const QString kLogoutTitle = QStringLiteral("Logout");
const QString kKanboxNote = QStringLiteral("Kanbox");
const QString kQuotaPattern = QStringLiteral("%@ of %@");
constexpr double kIconSide = 36;
constexpr double kTextLeft = 58;
constexpr double kButtonWidth = 76;
constexpr double kButtonHeight = 30;
constexpr double kWaitSide = 20;
constexpr double kRightEdge = 0.97;
constexpr double kTextWidth = 0.62;
constexpr int kTextGap = 8;
const QColor kNoteColor(110, 110, 110);
} // namespace

fileServerTVCell::fileServerTVCell(const serverInfoCell &record, QWidget *parent) : CustomizeCell(parent)
{
    identifier = record.tag;
    setSelectionStyle(TableViewCell::SelectionBlue);
    // yType 1 with y and centerY at 0.5 places the icon by its middle at half the row's height, so
    // it stays centred for any row height.
    CustomizeObj *icon = addImageView(kIcon, QRectF(10, 0, kIconSide, kIconSide), ServerKinds::icon(record.server));
    icon->yType = 1;
    icon->y = 0.5;
    icon->centerY = 0.5;

    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    // Labels take defaultTextFont when they are added, so the bold font must be set before the
    // title and replaced before the note.
    defaultTextFont = bold;
    CustomizeObj *title = addLabel(kTitle, QRectF(kTextLeft, 0, 0, 22), record.nameToSend());
    // The rect's zero width is overridden: with wType 1, width 0.62 is a fraction of the row, e.g.
    // about 198 pixels in a 320-pixel row.
    title->yType = title->wType = 1;
    title->y = 0.08;
    title->width = kTextWidth;

    QFont small = font();
    small.setPixelSize(12);
    defaultTextFont = small;
    defaultTextColor = kNoteColor;
    // A webdav account shows its path in the note; every other kind shows its localized kind name.
    const QString note = record.server == ServerKinds::kWebdav ? record.path
                                                               : localizedString(ServerKinds::shownName(record.server));
    CustomizeObj *noteItem = addLabel(kNote, QRectF(kTextLeft, 0, 0, 18), note);
    noteItem->yType = noteItem->wType = 1;
    noteItem->y = 0.55;
    noteItem->width = kTextWidth;
    // A URL keeps its scheme, host and last folder when the phone's row is too narrow for it.
    if (auto *label = qobject_cast<platform::Label *>(noteItem->obj))
        label->setLineBreakMode(Qt::ElideMiddle);

    // The button is created at the origin and placeRight then moves it to the right edge.
    placeRight(addButton(kLogout, QRectF(0, 0, kButtonWidth, kButtonHeight), localizedString(kLogoutTitle),
                         QString(), QString()));
}

void fileServerTVCell::layoutSubviews()
{
    CustomizeCell::layoutSubviews();
    // The texts end before the button (or the wait sign in its place) rather than under it.
    int right = width();
    // Only one of the two right-hand items is visible at a time, because the button is hidden
    // while the wait view exists; hidden items are skipped.
    for (const QString &identifier : {kLogout, kWorkWait})
        if (CustomizeObj *item = getItemByIdentifier(identifier); item && item->obj && !item->obj->isHidden())
            right = std::min(right, item->obj->geometry().left());
    for (const QString &identifier : {kTitle, kNote}) {
        CustomizeObj *item = getItemByIdentifier(identifier);
        if (!item || !item->obj)
            continue;
        QRect frame = item->obj->geometry();
        // Worked example: with the button's left edge at 240, a title ending at 300 is cut back to
        // 232. A title already ending earlier is left as it is, and the max keeps the right edge
        // from crossing the left.
        frame.setRight(std::max(frame.left(), std::min(frame.right(), right - kTextGap)));
        item->obj->setGeometry(frame);
    }
}

// With xType 1 and centerX 1, the item's right edge sits at 97% of the row width, e.g. about 310
// in a 320-pixel row.
void fileServerTVCell::placeRight(CustomizeObj *item)
{
    item->xType = item->yType = 1;
    item->x = kRightEdge;
    item->y = 0.5;
    item->centerX = 1;
    item->centerY = 0.5;
}

QString fileServerTVCell::note() const
{
    return getContentByIdentifer(kNote);
}

bool fileServerTVCell::isWorking() const
{
    // The wait view exists from the first working report until the count returns to zero, so its
    // presence is the state.
    return getItemByIdentifier(kWorkWait) != nullptr;
}

void fileServerTVCell::fileServerWorking(fileListBase *)
{
    // The post-increment lets only the first of nested reports add the indicator: two lists
    // starting work give a count of 2 and one indicator.
    if (m_working++ > 0)
        return;
    if (CustomizeObj *button = getItemByIdentifier(kLogout))
        button->obj->hide();
    placeRight(addWaitView(kWorkWait, QRectF(0, 0, kWaitSide, kWaitSide)));
    // Layout runs again so the texts are clipped against the wait view instead of the hidden
    // button.
    layoutSubviews();
}

void fileServerTVCell::fileServerWorkOk(fileListBase *)
{
    // A finish with no matching start leaves the count at 0. Otherwise a count of 2 drops to 1 and
    // returns; only 1 to 0 restores the button.
    if (m_working == 0 || --m_working > 0)
        return;
    removeItemWithIdentifier(kWorkWait);
    if (CustomizeObj *button = getItemByIdentifier(kLogout))
        button->obj->show();
    layoutSubviews();
}

void fileServerTVCell::fileServerGetSizeStart(fileServerBase *)
{
    setContentByIdentifier(kNote, localizedString(kKanboxNote));
    // A repeated size start replaces the note again but adds no second indicator. The indicator
    // sits at mid-width and 75% of the height.
    if (!getItemByIdentifier(kGetInfoWait)) {
        CustomizeObj *wait = addWaitView(kGetInfoWait, QRectF(0, 0, 16, 16));
        wait->xType = wait->yType = 1;
        wait->x = 0.5;
        wait->y = 0.75;
        wait->centerY = 0.5;
        layoutSubviews();
    }
}

void fileServerTVCell::fileServerGetSizeOk(fileServerBase *browser)
{
    removeItemWithIdentifier(kGetInfoWait);
    QString text = localizedString(kQuotaPattern);
    // Each replace fills the first remaining placeholder, so sizeUsed goes into the first and
    // sizeCount into the second.
    text.replace(text.indexOf(QLatin1String("%@")), 2, ServerKinds::formatSize(browser->sizeUsed));
    text.replace(text.indexOf(QLatin1String("%@")), 2, ServerKinds::formatSize(browser->sizeCount));
    setContentByIdentifier(kNote, text);
}
