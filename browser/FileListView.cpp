// The folder list's view: the table of rows or of a grid of thumbnails, its cells and the taps
// on them.
#include "browser/fileListBase.h"

#include "browser/FileGridCell.h"
#include "browser/FileListRows.h"
#include "browser/FileRowCell.h"
#include "browser/fileListBaseDelegate.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/DurationText.h"
#include "platform/EntryName.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>

using namespace platform;
using namespace FileListRows;

namespace {
const QString kHeaderPattern = QStringLiteral("%1 %2");
const QString kPleaseWait = QStringLiteral("Please wait...");
const QString kLeftPattern = QStringLiteral("%@ Left");
const QString kNeverOpenedPicture = QStringLiteral("check0.png");
const QString kUnfinishedPicture = QStringLiteral("check50.png");
const QString kFolderPicture = QStringLiteral("folder.png");
const QString kFolderBackPicture = QStringLiteral("folderBack.png");
const QString kFolderLockPicture = QStringLiteral("folderLock.png");
const QString kOtherFilePicture = QStringLiteral("otherFile.png");
const QString kIconPattern = QStringLiteral("%1.png");
const QString kSelectedPicture = QStringLiteral("ui-selected.png");
constexpr const char *kThumbnailFor = FileRowCell::kThumbnailFor;
constexpr double kNeverUsed = 10;          // lastUse at or below: never opened
constexpr double kFinishedShare = 0.95;    // a position beyond this share counts as finished
constexpr double kLeftShownAbove = 60;     // seconds left before "%@ Left" shows
constexpr int kLongDateStyle = 3;
constexpr double kRowHeight = 56;
constexpr double kGridRowHeightPhone = 96;
constexpr double kGridRowHeightTablet = 140; // thumbnails are stored at 90 pixels at most
constexpr int kBannerHeight = 36;
constexpr int kWaitSide = 140;
const QColor kWaitColor(0, 0, 0, 170);
const QColor kBannerColor(255, 221, 0);
constexpr int kBannerInset = 8;
constexpr int kBannerFontPoints = 16;

// The icon of an item without touching the disk or the catalog; thumbnails come later.
QImage quickIcon(const fileInfoCell &item)
{
    // The cache is keyed by resource name and shared by every list. A name with no resource stores
    // the other-file picture under that name, so each name is looked up once.
    static QHash<QString, QImage> cache;
    QString name;
    // The checks run in order: the ".." entry first, then folders (with the lock picture when the
    // password is non-empty), then an icon named after the lower-cased extension.
    if (fileListBase::isParentItem(item))
        name = kFolderBackPicture;
    else if (item.type == fileInfoCell::kTypeFolder)
        name = item.password.isEmpty() ? kFolderPicture : kFolderLockPicture;
    else
        name = kIconPattern.arg(item.externsion.toLower());
    auto found = cache.constFind(name);
    if (found == cache.constEnd()) {
        QImage icon = Images::resourceImage(name);
        if (icon.isNull())
            icon = Images::resourceImage(kOtherFilePicture);
        found = cache.insert(name, icon);
    }
    return *found;
}
// Kinds whose row picture is worth a thumbnail drawn from the file or the catalog.
bool hasThumbnail(const fileInfoCell &item)
{
    // Only image and video items get a thumbnail. Every other kind keeps its quick icon.
    return item.type == fileInfoCell::kTypeImage || item.type == fileInfoCell::kTypeVideo;
}
} // namespace

// ---------------------------------------------------------------- view

void fileListBase::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    // The keys come to the list whatever has the focus (FileListKeys.cpp).
    qApp->installEventFilter(this);
    // This controller is both the table's data source and its delegate. The table callbacks
    // further down answer it.
    m_table = new TableView(TableView::Plain, view());
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setRowHeight(kRowHeight);

    m_selectBar = new Toolbar(view());
    m_selectBar->setObjectName(kSelectToolBar);
    m_selectBar->setBarStyle(1);
    m_selectBar->hide();

    m_errorBanner = new Button(Button::Custom, view());
    m_errorBanner->setObjectName(kErrorBanner);
    m_errorBanner->setBackgroundColor(kBannerColor);
    auto *errorTitle = new Label(m_errorBanner);
    errorTitle->setObjectName(kErrorTitle);
    QFont bold = errorTitle->font();
    bold.setBold(true);
    bold.setPixelSize(kBannerFontPoints); // the phone's points are the window's pixels
    errorTitle->setFont(bold);
    errorTitle->setTextAlignment(Qt::AlignCenter);
    errorTitle->setNumberOfLines(0);
    m_errorBanner->hide();
    // Tapping the banner hides it and opens the list of errors.
    connect(m_errorBanner, &QAbstractButton::clicked, this, [this] {
        m_errorBanner->hide();
        showErrorsList();
    });

    // The wait view is a fixed square that layoutList centres over the list. It stays hidden until
    // shown elsewhere.
    m_waitView = new View(view());
    m_waitView->setObjectName(kWaitView);
    m_waitView->setBackgroundColor(kWaitColor);
    auto *spinner = new ActivityIndicator(ActivityIndicator::WhiteLarge, m_waitView);
    spinner->setHidesWhenStopped(false);
    spinner->startAnimating();
    auto *waitText = new Label(m_waitView);
    waitText->setText(localizedString(kPleaseWait));
    waitText->setTextColor(Qt::white);
    waitText->setTextAlignment(Qt::AlignCenter);
    m_waitView->resize(kWaitSide, kWaitSide);
    // With a side of 140, the 40-pixel spinner sits at (50, 40), and the text row starts at y 90
    // across the full width.
    spinner->setGeometry(kWaitSide / 2 - 20, kWaitSide / 2 - 30, 40, 40);
    waitText->setGeometry(0, kWaitSide / 2 + 20, kWaitSide, 24);
    m_waitView->hide();

    buildRenameBar();
    toNormalMode();
    // Layout comes last because it places the table, the select bar, the banner and the wait view
    // created above.
    layoutList();
}

void fileListBase::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    // The toolbar is chosen by state: none when usesToolbar is false, otherwise the edit or the
    // normal set.
    if (!usesToolbar())
        setToolbar({});
    else if (edit_t)
        buildEditToolbar();
    else
        buildNormalToolbar();
    updateButton();
    // The relist flag is one-shot. It is cleared before listStart runs, so the list is rebuilt
    // only once per request.
    if (relistAtViewWillAppear == 1) {
        relistAtViewWillAppear = 0;
        listStart();
    }
}

void fileListBase::resizeEvent(QResizeEvent *event)
{
    CustomizeViewController::resizeEvent(event);
    layoutList();
}

QRect fileListBase::listRect() const
{
    return rect();
}

void fileListBase::layoutList()
{
    if (!m_table)
        return;
    QRect area = listRect();
    // In edit mode, the select bar takes the top 44 pixels and the rename bar is laid over it.
    // setTop keeps the bottom edge, so an area 600 tall leaves the table 556 tall, starting 44
    // lower.
    if (m_selectBar && edit_t) {
        m_selectBar->setGeometry(area.left(), area.top(), area.width(), kSelectBarHeight);
        layoutRenameBar(m_selectBar->geometry());
        area.setTop(area.top() + kSelectBarHeight);
    }
    m_table->setGeometry(area);
    // The banner is inset 8 pixels from the table's top and sides and is 36 pixels tall. The wait
    // view below is centred on the table's area.
    m_errorBanner->setGeometry(area.left() + kBannerInset, area.top() + kBannerInset, area.width() - 2 * kBannerInset,
                               kBannerHeight);
    if (auto *title = m_errorBanner->findChild<Label *>(kErrorTitle))
        title->setGeometry(m_errorBanner->rect());
    m_waitView->move(area.center().x() - kWaitSide / 2, area.center().y() - kWaitSide / 2);
}

void fileListBase::redraw()
{
    if (!m_table)
        return;
    // Rows are 56 tall. Grid rows are 140 tall on a tablet and 96 on a phone.
    m_table->setRowHeight(listStyle == kRowsStyle ? kRowHeight
                                                  : (Idiom::isTablet() ? kGridRowHeightTablet : kGridRowHeightPhone));
    m_table->reloadData();
}

void fileListBase::showGroups(const QList<Group> &groups, const QStringList &titles)
{
    m_shownList = groups;
    m_shownTitle = titles;
    // fileCount leaves out the ".." entries.
    fileCount = countItems(m_shownList);
    redraw();
}

qint64 fileListBase::usedSize() const
{
    // An empty path gives 0 without asking diskSize.
    return m_path.isEmpty() ? 0 : diskSize(m_path);
}

// Marks are updated on the cells the table hands back, without a reload. Rows with no cell are
// skipped.
void fileListBase::refreshMarks()
{
    if (!m_table)
        return;
    const QImage selectedMark = Images::resourceImage(kSelectedPicture);
    for (int section = 0; section < m_shownList.size(); ++section) {
        const Group &group = m_shownList[section];
        for (int row = 0; row < m_table->numberOfRowsInSection(section); ++row) {
            TableViewCell *cell = m_table->cellForRowAtIndexPath(IndexPath{section, row});
            if (!cell)
                continue;
            if (listStyle == kRowsStyle) {
                const Item &item = group[row];
                // The ".." row keeps its disclosure indicator. Other rows get a checkmark when
                // selected in edit mode, no accessory otherwise in edit mode, and a disclosure
                // indicator in normal mode.
                if (!isParent(item))
                    cell->setAccessoryType(edit_t && item->sel_t == 1 ? TableViewCell::Checkmark
                                                                      : (edit_t ? TableViewCell::AccessoryNone
                                                                                : TableViewCell::DisclosureIndicator));
                continue;
            }
            auto *grid = qobject_cast<FileGridCell *>(cell);
            for (int column = 0; grid && column < grid->count(); ++column) {
                // Each grid table row holds the items from row × kGridColumns onward, one per
                // column.
                const Item &item = group[row * kGridColumns + column];
                grid->status(column)->setImage(edit_t && item->sel_t == 1 ? selectedMark : QImage());
            }
        }
    }
}

fileListBase::Item fileListBase::itemAt(int group, int row) const
{
    // Out-of-range group or row numbers give nullptr instead of asserting.
    if (group < 0 || group >= m_shownList.size() || row < 0 || row >= m_shownList[group].size())
        return nullptr;
    return m_shownList[group][row];
}

// ---------------------------------------------------------------- table

int fileListBase::numberOfSectionsInTableView(TableView *)
{
    // At least one section is reported, even when nothing is shown.
    return std::max<int>(1, int(m_shownList.size()));
}

int fileListBase::numberOfRowsInSection(TableView *, int section)
{
    if (section >= m_shownList.size())
        return 0;
    const int count = int(m_shownList[section].size());
    // Grid rows round up. For example, 10 items in 4 columns give (10 + 3) / 4 = 3 table rows.
    return listStyle == kRowsStyle ? count : (count + kGridColumns - 1) / kGridColumns;
}

QString fileListBase::titleForHeaderInSection(TableView *, int section)
{
    if (section >= m_shownTitle.size())
        return QString();
    // The header reads as the title followed by the count of items without "..", for example
    // "Videos 12".
    return kHeaderPattern.arg(m_shownTitle[section]).arg(itemCount(m_shownList[section]));
}

double fileListBase::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return -1;
}

TableViewCell *fileListBase::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    // The grid builds one cell per table row holding several items. The rows style builds one cell
    // per item.
    if (listStyle != kRowsStyle)
        return makeGridCell(path.section, path.row);
    const Item item = itemAt(path.section, path.row);
    return makeRowCell(item, m_shownTitle.value(path.section));
}

TableViewCell *fileListBase::makeRowCell(const Item &item, const QString &groupTitle)
{
    // A dequeued cell is reused when there is one. A null item gets a blank cell.
    auto *cell = qobject_cast<FileRowCell *>(m_table->dequeueReusableCellWithIdentifier(FileRowCell::kReuseIdentifier));
    if (!cell)
        cell = new FileRowCell();
    if (!item)
        return cell;
    setCell(cell, item, groupTitle);
    // The item keeps a pointer to the cell now showing it.
    item->cell = cell;
    return cell;
}

void fileListBase::setCell(TableViewCell *tableCell, const Item &item, const QString &groupTitle)
{
    auto *cell = static_cast<FileRowCell *>(tableCell);
    cell->textLabel()->setText(item->fullName);
    cell->imageView()->setImage(quickIcon(*item));
    // The path tag lets a thumbnail that arrives later tell whether this view still shows the same
    // item.
    cell->imageView()->setProperty(kThumbnailFor, item->fullPath);
    if (hasThumbnail(*item))
        requestThumbnail(item, cell->imageView());
    // A group titled with the localized remote-folder name, while a server is set, shows no sizes.
    const bool remoteFolderGroup = groupTitle == localizedString(kRemoteFolder) && !server.isEmpty();
    QString note;
    QString status;
    if (isParentRow(item)) {
        note = QString();
    } else if (!server.isEmpty()) {
        note = CVCdateFormat(QDateTime::fromSecsSinceEpoch(qint64(item->lastModify)), kLongDateStyle);
    } else if (item->lastUse <= kNeverUsed) {
        if (item->type != fileInfoCell::kTypeFolder)
            status = kNeverOpenedPicture;
        note = CVCdateFormat(QDateTime::fromSecsSinceEpoch(qint64(item->lastModify)), kLongDateStyle);
    } else {
        const double pos = item->contentPos.toDouble();
        const double len = item->contentLen.toDouble();
        // Progress counts as known only when both strings are non-empty and the length is
        // positive. Up to 95 percent of the length gets the half check.
        const bool known = !item->contentPos.isEmpty() && !item->contentLen.isEmpty() && len > 0;
        if (known && pos <= len * kFinishedShare)
            status = kUnfinishedPicture;
        if (item->type == fileInfoCell::kTypeVideo && known) {
            note = formatTime(len);
            // Example: a video 3600 seconds long at 600 shows its duration, then the time left,
            // formatTime(3000). At 3580 only 20 seconds remain, so only the duration shows.
            if (len - pos > kLeftShownAbove)
                note += QStringLiteral("  ") +
                        localizedString(kLeftPattern).replace(QStringLiteral("%@"), formatTime(len - pos));
        } else if (item->externsion.toLower() == kTxt && known && pos <= len * kFinishedShare) {
            // An unfinished text shows its position as a share. For example, 250 of 1000 gives
            // "25.00%".
            note = QString::asprintf("%.2f%%", pos * 100.0 / len);
        } else {
            note = CVCdateFormat(QDateTime::fromSecsSinceEpoch(qint64(item->lastModify)), kLongDateStyle);
        }
    }
    cell->detailTextLabel()->setText(note);
    cell->statusView()->setImage(status.isEmpty() ? QImage() : Images::resourceImage(status));
    const bool noSize = remoteFolderGroup || item->type == fileInfoCell::kTypeFolder || isParentRow(item);
    cell->sizeLabel()->setText(noSize ? QString() : sizeText(item->size));
    if (edit_t)
        cell->setAccessoryType(item->sel_t == 1 ? TableViewCell::Checkmark : TableViewCell::AccessoryNone);
    else
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
    // The ".." row always gets the disclosure indicator, even in edit mode.
    if (isParent(item))
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
}

TableViewCell *fileListBase::makeGridCell(int section, int row)
{
    auto *cell = qobject_cast<FileGridCell *>(m_table->dequeueReusableCellWithIdentifier(FileGridCell::kReuseIdentifier));
    if (!cell)
        cell = new FileGridCell();
    // The handlers of a reused cell are dropped, so a tap cannot open the items the cell showed
    // before.
    disconnect(cell, &FileGridCell::columnTapped, this, nullptr); // a reused cell shows other items
    const int first = row * kGridColumns;
    // The last grid row may be partial. For example, 10 items in 4 columns leave row 2 with items
    // 8 and 9, so count is 2. A missing section gives a negative count, which is shown as 0.
    const int count = std::min<int>(kGridColumns, int(m_shownList.value(section).size()) - first);
    cell->setCount(std::max(0, count));
    for (int column = 0; column < count; ++column) {
        const Item item = m_shownList[section][first + column];
        cell->picture(column)->setImage(quickIcon(*item));
        cell->picture(column)->setProperty(kThumbnailFor, item->fullPath);
        cell->name(column)->setText(item->fullName);
        const bool selected = edit_t && item->sel_t == 1;
        cell->status(column)->setImage(selected ? Images::resourceImage(kSelectedPicture) : QImage());
        if (hasThumbnail(*item))
            requestThumbnail(item, cell->picture(column));
    }
    QPointer<fileListBase> self(this);
    connect(cell, &FileGridCell::columnTapped, this, [this, section, first](int column) {
        // The item is looked up when the tap happens, so the tap follows the list's contents at
        // that moment.
        if (const Item item = itemAt(section, first + column))
            userTappedItem(item);
    });
    return cell;
}

void fileListBase::requestThumbnail(const Item &item, QWidget *target)
{
    QPointer<ImageView> view(static_cast<ImageView *>(target));
    const QString path = item->fullPath;
    // The worker pool keeps the drawing off the main thread. A view destroyed before the work
    // starts skips the drawing.
    thumbnailPool().start([item, view, path] {
        // Drawn on a worker; only a view still showing this item takes the picture (cells are
        // reused for other rows as the list scrolls).
        if (!view)
            return;
        const QImage picture = item->getImage();
        performOnMainThread([view, picture, path] {
            // The picture is applied on the main thread, and only if the view still exists, the
            // image is not null, and the view's tag still names this path.
            if (view && !picture.isNull() && view->property(kThumbnailFor).toString() == path)
                view->setImage(picture);
        });
    });
}

void fileListBase::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    // The row's highlight is cleared at once, so taps never leave a row looking selected.
    table->deselectRowAtIndexPath(path, false);
    if (listStyle != kRowsStyle)
        return; // the grid's pictures take the taps
    if (const Item item = itemAt(path.section, path.row)) {
        // The tapped position is remembered before userTappedItem, which may open the item.
        m_curGroup = path.section;
        m_curRow = path.row;
        userTappedItem(item);
    }
}

void fileListBase::userTappedItem(const Item &item)
{
    if (edit_t) {
        // In edit mode a tap toggles the selection. A refusal from selectAFile calls refuse, and
        // the marks stay as they were.
        if (!selectAFile(item, item->sel_t == 1 ? 0 : 1)) {
            refuse();
            return;
        }
        refreshMarks();
        updateButton();
        return;
    }
    for (int section = 0; section < m_shownList.size(); ++section) {
        const qsizetype row = m_shownList[section].indexOf(item);
        // The item's position is searched in every group. If the item appears more than once, the
        // last match wins.
        if (row >= 0) {
            m_curGroup = section;
            m_curRow = int(row);
        }
    }
    m_curFile = item;
    openFile(item);
}

QWidget *fileListBase::widgetForItem(const Item &item) const
{
    if (!m_table)
        return nullptr;
    for (int section = 0; section < m_shownList.size(); ++section) {
        const qsizetype row = m_shownList[section].indexOf(item);
        if (row < 0)
            continue;
        if (listStyle == kRowsStyle)
            return m_table->cellForRowAtIndexPath(IndexPath{section, int(row)});
        auto *cell = qobject_cast<FileGridCell *>(
            m_table->cellForRowAtIndexPath(IndexPath{section, int(row) / kGridColumns}));
        // In the grid, the item's own column widget inside its row cell is returned. An item that
        // is not shown gives nullptr.
        return cell ? cell->columnWidget(int(row) % kGridColumns) : nullptr;
    }
    return nullptr;
}

void fileListBase::CVCuser_onButton(const QString &identifier)
{
    // Only the edit button is handled, and it toggles between edit and normal mode. Other
    // identifiers are ignored.
    if (identifier == kEdit) {
        if (edit_t)
            toNormalMode();
        else
            toEditMode();
    }
}
