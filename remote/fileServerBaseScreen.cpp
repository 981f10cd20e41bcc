// The server browser's own screen parts: the edit toolbar, the row menu and pull-to-refresh.
#include "remote/fileServerBase.h"

#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/Images.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewAnimation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

using namespace platform;

// CVCuser_onMenu answers the row menu's Delete entry by this identifier. fileServerSelect gives
// its own background picture the kBackground object name as well.
const QString fileServerBase::kDeleteAtRightButton = QStringLiteral("deleteAtRightButton");
const QString fileServerBase::kTopView = QStringLiteral("topView");
const QString fileServerBase::kBackground = QStringLiteral("serverBackground");

namespace {
const QString kDeleteTitle = QStringLiteral("Delete");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kCopyTitle = QStringLiteral("Copy");
const QString kDeleteQuestion = QStringLiteral("Do you want to delete the selected items?");
const QString kPullText = QStringLiteral("Pull down to refresh...");
const QString kReleaseText = QStringLiteral("Release to refresh...");
const QString kParent = QStringLiteral("..");
const QString kBackgroundTablet = QStringLiteral("backround01ipad.png");
const QString kBackgroundPhone = QStringLiteral("backroundiPhone.png");
const QString kBackTitle = QStringLiteral("Back");
constexpr int kNavigationBarStyle = 2;
// Height of the strip laid over the table's top edge while a pull is under way.
constexpr int kTopViewHeight = 40;
const QColor kTopColor(226, 231, 237);
const QColor kTopTextColor(80, 90, 105);
// The strip fades out over this span after a release, and a timer of the same length hides it.
constexpr double kFadeSeconds = 0.5;
// A wheel has no release: a pause in its turning ends the pull.
constexpr int kWheelPauseMs = 300;
// Wheel angles are eighths of a degree; one notch (15 degrees) pulls this many points.
constexpr double kPointsPerNotch = 40;
} // namespace

void fileServerBase::viewDidLoad()
{
    // The base class builds the view first. The background is then lowered beneath it and the
    // table is made transparent, so the picture shows through.
    fileListBase::viewDidLoad();
    // The picture shows through the list's empty part below its rows.
    auto *background =
        new ImageView(Images::resourceImage(Idiom::isTablet() ? kBackgroundTablet : kBackgroundPhone), view());
    background->setObjectName(kBackground);
    background->setContentMode(ImageView::ScaleAspectFill);
    // The picture fills the whole view. resizeEvent keeps it in step when the view changes size.
    background->setGeometry(view()->rect());
    // Lowered below its siblings so the list and the strip draw over it.
    background->lower();
    m_background = background;
    if (tableView())
        tableView()->setBackgroundColor(Qt::transparent);
    // A viewer opened from here offers "Back" rather than the server's name.
    navigationItem()->setBackButtonTitle(localizedString(kBackTitle));
    m_topView = new Label(view());
    m_topView->setObjectName(kTopView);
    m_topView->setTextAlignment(Qt::AlignCenter);
    m_topView->setTextColor(kTopTextColor);
    m_topView->setBackgroundColor(kTopColor);
    QFont bold = m_topView->font();
    bold.setBold(true);
    m_topView->setFont(bold);
    // The strip stays hidden until pullMoved gets a negative offset.
    m_topView->hide();
    // The rows take the mouse before the table does: the pull is watched on its way to them.
    qApp->installEventFilter(this);
    // Each upward wheel notch restarts this single-shot timer. Once the wheel has been still for
    // kWheelPauseMs, the accumulated pull is cleared and the pull is released, which refreshes if
    // it went far enough.
    m_wheelEnd = new QTimer(this);
    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(kWheelPauseMs);
    connect(m_wheelEnd, &QTimer::timeout, this, [this] {
        m_wheelPull = 0;
        pullReleased();
    });
    // The standard Refresh key lists the folder again without a pull. The context limits it to
    // focus inside this view.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { listStart(); });
}

void fileServerBase::viewWillAppear(bool animated)
{
    fileListBase::viewWillAppear(animated);
    // The browser's own stack shows its bar (a player may have hidden it); an outer stack that
    // pushed it keeps its bar out of the way.
    if (NavigationController *own = navigationController()) {
        own->setNavigationBarHidden(false, animated);
        own->navigationBar()->setBarStyle(kNavigationBarStyle);
    }
    // pustNav is the stack that fileServerSelect::openAccount hands over. When that stack is not
    // this browser's own, its bar is hidden.
    if (pustNav && pustNav != navigationController())
        pustNav->setNavigationBarHidden(true, animated);
}

void fileServerBase::resizeEvent(QResizeEvent *event)
{
    fileListBase::resizeEvent(event);
    if (m_background)
        m_background->setGeometry(view()->rect());
}

// ---------------------------------------------------------------- toolbars

void fileServerBase::buildEditToolbar()
{
    // Cut, rename, zip, send and print are local operations.
    m_deleteItem = BarButtonItem::withSystemItem(BarButtonItem::Trash, [this](BarButtonItem *) { onDelete(); });
    // The toolbar holds only Delete and Copy. A flexible space between them pushes them to the two
    // ends, and every other item pointer is nulled.
    m_copyItem = BarButtonItem::withTitle(localizedString(kCopyTitle), BarButtonItem::Bordered,
                                          [this](BarButtonItem *) { onCopy(); });
    m_cutItem = m_renameItem = m_sendItem = m_zipItem = m_actItem = nullptr;
    m_addFolderItem = m_addTextItem = m_addCameraItem = m_addPhotoItem = m_pasteItem = nullptr;
    setToolbar({m_deleteItem, BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}), m_copyItem});
}

void fileServerBase::toEditMode()
{
    // Clears every shown item's mark before edit mode starts. This stops a row marked by the row
    // menu (sel_t = 1) from appearing already checked.
    for (const Group &group : shownGroups())
        for (const Item &item : group)
            item->sel_t = 0;
    fileListBase::toEditMode();
}

int fileServerBase::selectAFile(const Item &item, int select)
{
    // A request to select a folder is refused with 0 while canDeleteFolder is 0. Deselecting, and
    // selecting files, always go through to the base class.
    if (select == 1 && item->type == fileInfoCell::kTypeFolder && canDeleteFolder == 0)
        return 0;
    return fileListBase::selectAFile(item, select);
}

// ---------------------------------------------------------------- rows and their menu

void fileServerBase::setCell(TableViewCell *cell, const Item &item, const QString &groupTitle)
{
    fileListBase::setCell(cell, item, groupTitle);
    // In edit mode, and on ".." and folders, the base class's accessory is left as it is. Files
    // get the detail button only in rows style; every other style has none.
    if (edit_t || item->fullName == kParent || item->type == fileInfoCell::kTypeFolder)
        return;
    cell->setAccessoryType(listStyle == kRowsStyle ? TableViewCell::DetailDisclosureButton
                                                   : TableViewCell::AccessoryNone);
}

void fileServerBase::accessoryButtonTappedForRowWithIndexPath(TableView *table, const IndexPath &path)
{
    // The tapped row is stored as current so the menu's answer knows its target. A path past the
    // list yields no item and no menu.
    const Item item = itemAt(path.section, path.row);
    if (!item)
        return;
    m_curFile = item;
    m_curGroup = path.section;
    m_curRow = path.row;
    CVCMenuReset();
    CVCMenuAdd(kDeleteAtRightButton, localizedString(kDeleteTitle), QVariant());
    CVCMenuAdd(kCancelCommand, localizedString(kCancelTitle), QVariant());
    TableViewCell *cell = table->cellForRowAtIndexPath(path);
    // On a tablet with the cell on screen, the menu is anchored to the cell's rect; otherwise it
    // opens unanchored.
    if (Idiom::isTablet() && cell)
        CVCMenuShowFromRect(cell->rect(), cell, QString(), -1);
    else
        CVCMenuShow(QString(), -1);
}

void fileServerBase::CVCuser_onMenu(const QString &identifier, const QVariant &data)
{
    // Step one of a two-step delete. The current item becomes the only marked one, and a second
    // menu asks the question with kDeleteCommand. That answer then reaches the base class's
    // handler below with just this item selected.
    if (identifier == kDeleteAtRightButton) {
        const Item item = m_curFile;
        // Cleared before the null check, so a stale current row never outlives the menu.
        clearCurrent();
        if (!item)
            return;
        for (const Group &group : shownGroups())
            for (const Item &shown : group)
                shown->sel_t = 0;
        item->sel_t = 1;
        CVCMenuReset();
        CVCMenuAdd(kDeleteCommand, localizedString(kDeleteTitle), QVariant());
        CVCMenuAdd(kCancelCommand, localizedString(kCancelTitle), QVariant());
        CVCMenuShow(localizedString(kDeleteQuestion), 0);
        return;
    }
    // Outside edit mode, Cancel drops the mark the row menu set. In edit mode the user's own
    // checks stay.
    if (identifier == kCancelCommand && !edit_t) {
        // The row's selection from its menu is dropped with the menu.
        for (const Group &group : shownGroups())
            for (const Item &shown : group)
                shown->sel_t = 0;
    }
    // Every other answer, including the second menu's Delete, clears the current row and is handed
    // to the base class.
    clearCurrent();
    fileListBase::CVCuser_onMenu(identifier, data);
}

void fileServerBase::clearCurrent()
{
    m_curFile = nullptr;
    m_curGroup = -1;
    m_curRow = -1;
}

// ---------------------------------------------------------------- pull-to-refresh

void fileServerBase::pullMoved(double y)
{
    // y is the pull's offset, negative when pulling down. Zero or above hides the strip and
    // disarms the refresh.
    if (!m_topView)
        return;
    if (y >= 0) {
        m_refreshPending = false;
        m_topView->hide();
        return;
    }
    // Past -kPullThreshold the refresh is armed, and the text changes from "pull" to "release".
    m_refreshPending = y < -kPullThreshold;
    m_topView->setText(localizedString(m_refreshPending ? kReleaseText : kPullText));
    // The strip spans the table's top edge, or the browser's own top edge when there is no table.
    const QRect area = tableView() ? tableView()->geometry() : rect();
    m_topView->setGeometry(area.left(), area.top(), area.width(), kTopViewHeight);
    // A fade still running from an earlier release is finished first. Alpha 1 over zero seconds
    // then shows the strip fully at once.
    ViewAnimation::finish(m_topView);
    ViewAnimation::animateAlpha(m_topView, 1, 0);
    m_topView->show();
    m_topView->raise();
}

void fileServerBase::pullReleased()
{
    // The armed flag is read and cleared before anything else, so a second release cannot refresh
    // twice.
    const bool refresh = m_refreshPending;
    m_refreshPending = false;
    if (m_topView && m_topView->isVisible()) {
        // The guarded pointer lets the delayed hide skip a strip destroyed during the fade.
        QPointer<Label> strip(m_topView);
        ViewAnimation::animateAlpha(m_topView, 0, kFadeSeconds);
        QTimer::singleShot(ViewAnimation::milliseconds(kFadeSeconds), this, [strip] {
            if (strip)
                strip->hide();
        });
    }
    if (refresh)
        listStart();
}

// A desktop list does not scroll past its top: a drag down or a wheel turned up while the list
// is at its top is the pull.
bool fileServerBase::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse press, move and release and wheel events reach the pull logic, and only for a
    // visible browser's table or one of its children. Everything else goes to the base class
    // untouched.
    TableView *table = tableView();
    const QEvent::Type type = event->type();
    if (!table || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
                   && type != QEvent::Wheel))
        return fileListBase::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isVisible() || (widget != table && !table->isAncestorOf(widget)))
        return fileListBase::eventFilter(watched, event);
    // The list is at its top when its scroll bar sits at its minimum.
    const bool atTop = table->verticalScrollBar()->value() <= table->verticalScrollBar()->minimum();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left press made while the list is at its top arms a drag. A press in a scrolled
        // list never pulls.
        m_dragging = mouse->button() == Qt::LeftButton && atTop;
        m_dragStart = mouse->globalPosition().y();
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            pullMoved(std::min(0.0, m_dragStart - mouse->globalPosition().y()));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            // The release is swallowed only when a pull was armed or showing. A plain click passes
            // on to the row.
            if (m_refreshPending || (m_topView && m_topView->isVisible())) {
                pullReleased();
                return true; // a pull is not a tap on the row under it
            }
        }
        break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int up = wheel->angleDelta().y();
        // Turning the wheel down, or turning it when the list is not at its top, clears the pull
        // and lets the wheel scroll as usual.
        if (!atTop || up <= 0) {
            m_wheelPull = 0;
            break;
        }
        // 120 units make one notch of 40 points: two notches give -80. The event is swallowed, so
        // the list does not scroll while pulling.
        m_wheelPull -= up / 120.0 * kPointsPerNotch;
        pullMoved(m_wheelPull);
        m_wheelEnd->start();
        return true;
    }
    default:
        break;
    }
    return fileListBase::eventFilter(watched, event);
}
