#include "browser/fileListBase.h"

#include "browser/ClickSound.h"
#include "browser/FileGridCell.h"
#include "browser/FileRowCell.h"
#include "browser/fileListBaseDelegate.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "platform/Images.h"
#include "platform/DurationText.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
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
#include "viewers/DlgTextEdit.h"
#include "viewers/PhotoViewController.h"
#include "viewers/newWebDlg.h"
#include "viewers/textReaderController.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>

using namespace platform;

const QString fileListBase::kEdit = QStringLiteral("edit");
const QString fileListBase::kSelectToolBar = QStringLiteral("selectToolBar");
const QString fileListBase::kSelectAll = QStringLiteral("selectAll");
const QString fileListBase::kClear = QStringLiteral("clear");
const QString fileListBase::kInverse = QStringLiteral("inverse");
const QString fileListBase::kSelectByType = QStringLiteral("selectByType");
const QString fileListBase::kSelectByName = QStringLiteral("selectByName");
const QString fileListBase::kWaitView = QStringLiteral("waitView");
const QString fileListBase::kErrorBanner = QStringLiteral("errorView");
const QString fileListBase::kParentName = QStringLiteral("..");

bool fileListBase::isParentItem(const fileInfoCell &item)
{
    // A server list's way back keeps the folder above as its path, so the name tells.
    return item.fullPath == kParentName || item.fullName == kParentName;
}
const QString fileListBase::kFolders = QStringLiteral("Folders");
const QString fileListBase::kImages = QStringLiteral("Images");
const QString fileListBase::kDocuments = QStringLiteral("Documents");
const QString fileListBase::kVideos = QStringLiteral("Videos");
const QString fileListBase::kAudios = QStringLiteral("Audios");
const QString fileListBase::kOthers = QStringLiteral("Others");
const QString fileListBase::kRemoteFolder = QStringLiteral("Folder");

namespace {
const QStringList kKindWords = {QStringLiteral("all"), QStringLiteral("folder"), QStringLiteral("image"),
                                QStringLiteral("text"), QStringLiteral("audio"), QStringLiteral("video"),
                                QStringLiteral("other")};
const QString kAllKinds = QStringLiteral("all");
const QString kHeaderPattern = QStringLiteral("%1 %2");
const QString kCountPattern = QStringLiteral("%1/%2");
const QString kSelectAllTitle = QStringLiteral("Select All");
const QString kClearTitle = QStringLiteral("Clear");
const QString kInverseTitle = QStringLiteral("Inverse");
const QString kAllImages = QStringLiteral("All Images");
const QString kAllDocs = QStringLiteral("All Docs");
const QString kAllVideos = QStringLiteral("All Videos");
const QString kAllAudios = QStringLiteral("All Audios");
const QString kNamePattern = QStringLiteral("%1*.*");
const QString kPleaseWait = QStringLiteral("Please wait...");
const QString kUnableToConnect = QStringLiteral("Unable to connect.");
const QString kFailedPattern = QStringLiteral("%d files upload/delete failed.");
const QString kBytes = QStringLiteral("bytes");
const QString kLeftPattern = QStringLiteral("%@ Left");
const QString kPercentPattern = QStringLiteral("%1%");
const QString kPaste = QStringLiteral("Paste");
const QString kSend = QStringLiteral("Send");
const QString kCut = QStringLiteral("Cut");
const QString kCopy = QStringLiteral("Copy");
const QString kRename = QStringLiteral("Rename");
const QString kZip = QStringLiteral("Zip");
const QString kNewFolderPicture = QStringLiteral("newFolder.png");
const QString kAlbumsPicture = QStringLiteral("albums.png");
const QString kNeverOpenedPicture = QStringLiteral("check0.png");
const QString kUnfinishedPicture = QStringLiteral("check50.png");
const QString kFolderPicture = QStringLiteral("folder.png");
const QString kFolderBackPicture = QStringLiteral("folderBack.png");
const QString kFolderLockPicture = QStringLiteral("folderLock.png");
const QString kOtherFilePicture = QStringLiteral("otherFile.png");
const QString kIconPattern = QStringLiteral("%1.png");
const QString kSelectedPicture = QStringLiteral("ui-selected.png");
const char kThumbnailFor[] = "thumbnailFor"; // the path whose thumbnail a picture view waits for
const QString kTxt = QStringLiteral("txt");
const QString kTmpFolderPattern = QStringLiteral("%1/tmp/");
const QString kNoViewerLog = QStringLiteral("openFile: no %1 yet for %2");
const QString kNoOperationLog = QStringLiteral("%1: not yet");
const QString kNoOperationText = QStringLiteral("This comes in a later version.");
const QString kNoViewerText = QStringLiteral("This kind of file cannot be opened yet.");

constexpr double kNeverUsed = 10;          // lastUse at or below: never opened
constexpr double kFinishedShare = 0.95;    // a position beyond this share counts as finished
constexpr double kLeftShownAbove = 60;     // seconds left before "%@ Left" shows
constexpr double kMegabyte = 1000000;
constexpr double kKilobyte = 1000;
constexpr int kLongDateStyle = 3;
constexpr double kRowHeight = 56;
constexpr double kGridRowHeightPhone = 96;
constexpr double kGridRowHeightTablet = 140; // thumbnails are stored at 90 pixels at most
constexpr int kSelectBarHeight = 44;
constexpr int kBannerHeight = 36;
constexpr int kTabletSpacing = 20;
constexpr int kWaitSide = 140;
constexpr double kOverlaySeconds = 0.2;
const QColor kWaitColor(0, 0, 0, 170);
const QColor kBannerColor(255, 221, 0);
constexpr double kBannerAlpha = 0.9;
constexpr double kBannerFadeSeconds = 0.5;
constexpr int kBannerInset = 8;
constexpr int kBannerFontPoints = 16;

// The icon of an item without touching the disk or the catalog; thumbnails come later.
QImage quickIcon(const fileInfoCell &item)
{
    static QHash<QString, QImage> cache;
    QString name;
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

// Thumbnails have a pool of their own: Qt's painting splits its work over the global pool, so
// thumbnails queued there would hold up every repaint of the main thread.
QThreadPool &thumbnailPool()
{
    static QThreadPool pool;
    // One core stays with the main thread.
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return true;
    }();
    (void)sized;
    return pool;
}

// Kinds whose row picture is worth a thumbnail drawn from the file or the catalog.
bool hasThumbnail(const fileInfoCell &item)
{
    return item.type == fileInfoCell::kTypeImage || item.type == fileInfoCell::kTypeVideo;
}

bool isParent(const fileListBase::Item &item)
{
    return item && item->fullPath == fileListBase::kParentName;
}

bool isParentRow(const fileListBase::Item &item)
{
    return item && fileListBase::isParentItem(*item);
}

// The items of a group, the way back up ("..") not counted: it is no item of the folder.
int itemCount(const fileListBase::Group &group)
{
    return int(std::count_if(group.begin(), group.end(), [](const fileListBase::Item &item) { return !isParentRow(item); }));
}

long countItems(const QList<fileListBase::Group> &groups)
{
    long count = 0;
    for (const fileListBase::Group &group : groups)
        count += itemCount(group);
    return count;
}

} // namespace

fileListBase::fileListBase(QWidget *parent) : CustomizeViewController(parent)
{
    filterSymbol = QLatin1String(EntryName::kReservedCharacters);
    filterName = QLatin1String(EntryName::kReservedNames);
    fileTypeList = kKindWords;
}

fileListBase::~fileListBase()
{
    // The list thread reports through a guarded pointer, so waiting for it never deadlocks;
    // so do the workers, which end with their members.
    stopListing();
    // Thumbnails still waiting are dropped; those being drawn end before the catalog may go.
    thumbnailPool().clear();
    thumbnailPool().waitForDone();
}

// ---------------------------------------------------------------- listing

void fileListBase::listStart()
{
    list_needed = 0;
    if (list_t) {
        list_t1 = 1;
        return;
    }
    list_t = 1;
    list_t1 = 0;
    listFailure.clear();
    m_cursorSection = m_cursorRow = -1;
    m_shownList.clear();
    m_shownTitle.clear();
    redraw();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorking(this);
    UILock();
    startListThread();
}

void fileListBase::startListThread()
{
    m_lister.start(
        [this] {
            Listing listing = listOnce();
            while (list_t1.exchange(0))
                listing = listOnce();
            return listing;
        },
        [this](const Listing &listing) { takeListing(listing); });
}

Listing fileListBase::listOnce()
{
    const int result = user_list();
    return Listing{m_fileList, m_title, result};
}

void fileListBase::takeListing(const Listing &listing)
{
    if (listing.result)
        listOk(listing);
    else
        listError(listing);
}

int fileListBase::user_list()
{
    m_fileList.clear();
    m_title.clear();
    return 1;
}

void fileListBase::listOk(const Listing &listing)
{
    m_shownList = listing.groups;
    m_shownTitle = listing.titles;
    fileCount = countItems(m_shownList);
    redraw();
    UIUnlock();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorkOk(this);
    list_t = 0;
    if (!errorFiles.isEmpty())
        showErrorBanner(int(errorFiles.size()));
    updateButton();
    emit listFinished();
    // A request that came after the thread last looked is answered now.
    if (list_t1.exchange(0))
        listStart();
}

void fileListBase::listError(const Listing &listing)
{
    // A folder that could not be listed still offers its way back up.
    m_shownList = listing.groups;
    m_shownTitle = listing.titles;
    fileCount = 0;
    redraw();
    UIUnlock();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorkOk(this);
    list_t = 0;
    CVCShowMsg(QString(), listFailure.isEmpty() ? localizedString(kUnableToConnect) : listFailure);
    emit listFinished();
}

fileListBase::Item fileListBase::menuItem(const QVariant &data) const
{
    const Item carried = data.value<Item>();
    return carried ? carried : m_curFile;
}

QString fileListBase::getCurPath() const
{
    return m_folderList.isEmpty() ? m_path : m_folderList.last();
}

void fileListBase::user_openFolder(const Item &item)
{
    if (!isParent(item) || m_folderList.isEmpty()) {
        if (!isParent(item))
            m_folderList.append(item->fullPath + '/');
    } else {
        m_folderList.removeLast();
    }
    fileInfoCell folder;
    QString current = getCurPath();
    if (current.endsWith('/'))
        current.chop(1);
    folder.initWithPath(current);
    folder.load();
    folderPassword = folder.password;
    typeSelected = 0;
    listStart();
}

void fileListBase::user_parentFolder(const Item &item)
{
    user_openFolder(item);
}

void fileListBase::setGroups(const QList<Item> &items)
{
    static const QList<QPair<QString, QLatin1String>> order = {
        {kFolders, fileInfoCell::kTypeFolder}, {kImages, fileInfoCell::kTypeImage},
        {kDocuments, fileInfoCell::kTypeText},  {kVideos, fileInfoCell::kTypeVideo},
        {kAudios, fileInfoCell::kTypeAudio},    {kOthers, fileInfoCell::kTypeOther}};
    QList<Group> groups(order.size());
    for (const Item &item : items) {
        qsizetype index = order.size() - 1;
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (item->type == order[i].second) {
                index = i;
                break;
            }
        }
        groups[index].append(item);
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (groups[i].isEmpty())
            continue;
        m_fileList.append(groups[i]);
        m_title.append(localizedString(order[i].first));
    }
}

void fileListBase::filterByType(const QString &kind)
{
    typeSelected = std::max<int>(0, int(fileTypeList.indexOf(kind)));
    listStart();
}

void fileListBase::findAndShow(const QString &fullPath)
{
    for (int section = 0; section < m_shownList.size(); ++section) {
        for (int row = 0; row < m_shownList[section].size(); ++row) {
            if (m_shownList[section][row]->fullPath != fullPath)
                continue;
            const bool grid = listStyle != kRowsStyle;
            if (m_table)
                m_table->scrollToRowAtIndexPath(IndexPath{section, grid ? row / kGridColumns : row},
                                                TableView::ScrollMiddle, true);
            return;
        }
    }
}

// ---------------------------------------------------------------- opening

int fileListBase::openFile(const Item &item)
{
    if (item->type == fileInfoCell::kTypeFolder) {
        if (isParent(item))
            user_parentFolder(item);
        else
            user_openFolder(item);
        return 1;
    }
    if (donotuse != 1)
        item->used(folderPassword);
    if (item->type == fileInfoCell::kTypeText) {
        const bool tablet = Idiom::isTablet();
        if (item->externsion.toLower() != kTxt) {
            auto *web = new newWebDlg();
            web->setNibName(tablet ? newWebDlg::kNibTablet : newWebDlg::kNibPhone);
            web->navigationItem()->setTitle(item->fullName);
            web->setTitle(item->fullName);
            web->m_pathAndFile = item->fullPath;
            web->m_scales = 1;
            pushViewer(web);
            return 1;
        }
        item->makeCache();
        auto *reader = new textReaderController();
        reader->setNibName(tablet ? textReaderController::kNibTablet : textReaderController::kNibPhone);
        reader->m_title = item->fullName;
        reader->setTitle(item->fullName);
        reader->navigationItem()->setTitle(item->fullName);
        reader->m_pathAndFile = item->fullPath;
        pushViewer(reader);
        return 1;
    }
    if (item->type == fileInfoCell::kTypeImage) {
        auto *photos = new PhotoViewController();
        photos->setNibName(Idiom::isTablet() ? PhotoViewController::kNibTablet : PhotoViewController::kNibPhone);
        photos->m_path = item->path;
        photos->m_list = user_getAllImages(item->path, item->fullPath);
        pushViewer(photos);
        return 1;
    }
    return 0;
}

NavigationController *fileListBase::viewerStack() const
{
    return pustNav ? pustNav.data() : navigationController();
}

// A viewer made without a parent belongs to the stack it is pushed on, which deletes it when
// it is popped; with no stack to take it, it goes at once.
void fileListBase::pushViewer(ViewController *viewer)
{
    if (NavigationController *stack = viewerStack())
        stack->pushViewController(viewer, true);
    else
        viewer->deleteLater();
}

void fileListBase::onAddText()
{
    if (server.isEmpty() && !storageAllows(0, true))
        return;
    auto *editor = new DlgTextEdit();
    editor->edit_t = 0;
    editor->m_path = server.isEmpty() ? getCurPath() : kTmpFolderPattern.arg(Paths::home());
    if (!editor->m_path.endsWith('/'))
        editor->m_path += '/';
    editor->m_file = QStringLiteral("");
    editor->delegate = this;
    presentModalViewController(new NavigationController(editor), true);
}

void fileListBase::editText(const Item &item)
{
    auto *editor = new DlgTextEdit();
    editor->edit_t = 1;
    editor->m_path = getCurPath();
    if (!editor->m_path.endsWith('/'))
        editor->m_path += '/';
    editor->m_file = item->fullName;
    editor->delegate = this;
    presentModalViewController(new NavigationController(editor), true);
}

void fileListBase::dlgTextEditDone(DlgTextEdit *editor)
{
    const QString written = editor->resultName;
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = connect(this, &fileListBase::listFinished, this, [this, written, shown] {
        disconnect(*shown);
        findAndShow(written);
    });
    filterByType(kAllKinds); // lists again
}

void fileListBase::dlgTextEditCancel(DlgTextEdit *editor)
{
    Q_UNUSED(editor);
}

void fileListBase::viewerMissing(const QString &viewer, const Item &item)
{
    systemLog(kNoViewerLog.arg(viewer, item->fullPath));
    CVCShowMsg(item->fullName, localizedString(kNoViewerText));
}

void fileListBase::operationMissing(const QString &operation)
{
    systemLog(kNoOperationLog.arg(operation));
    CVCShowMsg(QString(), localizedString(kNoOperationText));
}

QStringList fileListBase::user_getAllImages(const QString &folder, const QString &frist) const
{
    QStringList images{frist};
    const QString tmp = kTmpFolderPattern.arg(Paths::home());
    QString inFolder = folder;
    if (!inFolder.endsWith('/'))
        inFolder += '/';
    if (inFolder.startsWith(tmp))
        return images;
    const QStringList names = FolderListing::names(folder, FolderListing::Kinds::FilesOnly);
    for (const QString &name : names) {
        const QString path = inFolder + name;
        if (path != frist && fileInfoCell::typeFromName(name) == fileInfoCell::kTypeImage)
            images.append(path);
    }
    return images;
}

// ---------------------------------------------------------------- selection

QList<fileListBase::Item> fileListBase::getSelectedFiles() const
{
    QList<Item> selected;
    for (const Group &group : m_shownList)
        for (const Item &item : group)
            if (item->sel_t == 1)
                selected.append(item);
    return selected;
}

int fileListBase::selectAFile(const Item &item, int select)
{
    if (item->sel_t == select)
        return 1;
    if (isParent(item))
        return 0;
    if (item->type == fileInfoCell::kTypeFolder && (!item->password.isEmpty() || item->haveLockedSubfolder()))
        return 0;
    item->sel_t = select;
    return 1;
}

QString fileListBase::getSameType(const QList<Item> &items)
{
    if (items.size() < 2)
        return QStringLiteral("");
    for (const Item &item : items)
        if (item->type != items.first()->type)
            return QStringLiteral("");
    return items.first()->type;
}

QString fileListBase::getSameName(const QList<Item> &items)
{
    if (items.size() < 2)
        return QStringLiteral("");
    QString prefix = items.first()->filename;
    for (const Item &item : items) {
        qsizetype shared = 0;
        while (shared < prefix.size() && shared < item->filename.size() && prefix[shared] == item->filename[shared])
            ++shared;
        if (shared == 0)
            return QStringLiteral("");
        prefix.truncate(shared);
    }
    return prefix;
}

int fileListBase::selectAllWith(const std::function<int(const Item &)> &wanted)
{
    int refused = 0;
    for (const Group &group : std::as_const(m_shownList))
        for (const Item &item : group)
            if (!selectAFile(item, wanted(item)))
                ++refused;
    return refused;
}

void fileListBase::selectCommand(const QString &identifier)
{
    const QList<Item> selected = getSelectedFiles();
    int refused = 0;
    if (identifier == kSelectAll) {
        refused = selectAllWith([](const Item &) { return 1; });
    } else if (identifier == kClear) {
        refused = selectAllWith([](const Item &) { return 0; });
    } else if (identifier == kInverse) {
        refused = selectAllWith([](const Item &item) { return item->sel_t == 1 ? 0 : 1; });
    } else if (identifier == kSelectByType) {
        const QString kind = getSameType(selected);
        if (kind.isEmpty())
            return;
        refused = selectAllWith([&kind](const Item &item) { return item->type == kind ? 1 : 0; });
    } else if (identifier == kSelectByName) {
        const QString prefix = getSameName(selected);
        if (prefix.isEmpty())
            return;
        refused = selectAllWith([&prefix](const Item &item) { return item->filename.startsWith(prefix) ? 1 : 0; });
    } else {
        return;
    }
    refreshMarks();
    updateButton();
    if (refused)
        playWavFile();
}

void fileListBase::playWavFile()
{
    ClickSound::play();
}

void fileListBase::refuse()
{
    playWavFile();
}

// ---------------------------------------------------------------- modes and bars

void fileListBase::toNormalMode()
{
    edit_t = 0;
    rename_t = 0;
    for (const Group &group : std::as_const(m_shownList))
        for (const Item &item : group)
            item->sel_t = 0;
    if (m_selectBar)
        m_selectBar->hide();
    CVCsetRightSystemButton(kEdit, BarButtonItem::Edit);
    buildNormalToolbar();
    layoutList();
    redraw();
    updateButton();
}

void fileListBase::toEditMode()
{
    edit_t = 1;
    if (m_selectBar) {
        m_selectBar->show();
        m_selectBar->raise();
    }
    CVCsetRightSystemButton(kEdit, BarButtonItem::Done);
    buildEditToolbar();
    layoutList();
    redraw();
    updateButton();
}

void fileListBase::setToolbar(const QList<BarButtonItem *> &items)
{
    setToolbarItems(items);
    if (navigationController())
        navigationController()->setToolbarHidden(items.isEmpty());
    toolbar = navigationController() ? navigationController()->toolbar() : nullptr;
}

void fileListBase::buildNormalToolbar()
{
    const bool tablet = Idiom::isTablet();
    QList<BarButtonItem *> items;
    m_addFolderItem = BarButtonItem::withImage(Images::resourceImage(kNewFolderPicture), BarButtonItem::Plain,
                                               [this](BarButtonItem *) { onAddFolder(); });
    items << m_addFolderItem;
    if (tablet)
        items << BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, {});
    m_addTextItem = BarButtonItem::withSystemItem(BarButtonItem::Compose, [this](BarButtonItem *) { onAddText(); });
    items << m_addTextItem;
    // A desktop has no camera: the camera item is left out.
    m_addCameraItem = nullptr;
    auto *space = BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, {});
    if (tablet)
        space->setWidth(kTabletSpacing);
    items << space;
    m_addPhotoItem = BarButtonItem::withImage(Images::resourceImage(kAlbumsPicture), BarButtonItem::Plain,
                                              [this](BarButtonItem *) { onAddPhoto(); });
    items << m_addPhotoItem << BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {});
    m_pasteItem = BarButtonItem::withTitle(localizedString(kPaste), BarButtonItem::Bordered,
                                           [this](BarButtonItem *) { onPaste(); });
    items << m_pasteItem;
    m_deleteItem = m_sendItem = m_cutItem = m_copyItem = m_renameItem = m_zipItem = m_actItem = nullptr;
    setToolbar(items);
}

void fileListBase::buildEditToolbar()
{
    const auto flexible = [] { return BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}); };
    QList<BarButtonItem *> items;
    m_deleteItem = BarButtonItem::withSystemItem(BarButtonItem::Trash, [this](BarButtonItem *) { onDelete(); });
    m_cutItem = BarButtonItem::withTitle(localizedString(kCut), BarButtonItem::Bordered, [this](BarButtonItem *) { onCut(); });
    m_copyItem = BarButtonItem::withTitle(localizedString(kCopy), BarButtonItem::Bordered, [this](BarButtonItem *) { onCopy(); });
    m_renameItem = BarButtonItem::withTitle(localizedString(kRename), BarButtonItem::Bordered,
                                            [this](BarButtonItem *) { onRename(); });
    items << m_deleteItem << flexible();
    if (Idiom::isTablet()) {
        m_sendItem = BarButtonItem::withTitle(localizedString(kSend), BarButtonItem::Bordered, [this](BarButtonItem *) { onSend(); });
        m_zipItem = BarButtonItem::withTitle(localizedString(kZip), BarButtonItem::Bordered, [this](BarButtonItem *) { onZip(); });
        m_actItem = nullptr;
        items << m_sendItem << flexible() << m_cutItem << flexible() << m_copyItem << flexible() << m_renameItem
              << flexible() << m_zipItem;
    } else {
        // The phone reaches Send and Zip through the action menu.
        m_sendItem = m_zipItem = nullptr;
        m_actItem = BarButtonItem::withSystemItem(BarButtonItem::Action, [this](BarButtonItem *) { onAction(); });
        items << m_cutItem << flexible() << m_copyItem << flexible() << m_renameItem << flexible() << m_actItem;
    }
    m_addFolderItem = m_addTextItem = m_addCameraItem = m_addPhotoItem = m_pasteItem = nullptr;
    setToolbar(items);
}

void fileListBase::updateButton()
{
    const QList<Item> selected = getSelectedFiles();
    const bool any = !selected.isEmpty();
    bool folder = false;
    for (const Item &item : selected)
        folder = folder || item->type == fileInfoCell::kTypeFolder;
    if (m_pasteItem)
        m_pasteItem->setEnabled(clipboardHasItems());
    for (BarButtonItem *item : {m_deleteItem.data(), m_cutItem.data(), m_renameItem.data()})
        if (item)
            item->setEnabled(any);
    if (m_copyItem)
        m_copyItem->setEnabled(any && (server.isEmpty() || !folder));
    for (BarButtonItem *item : {m_sendItem.data(), m_zipItem.data(), m_actItem.data()})
        if (item)
            item->setEnabled(any && !folder);
    rebuildSelectBar();
    updateRenameBar();
}

void fileListBase::rebuildSelectBar()
{
    if (!m_selectBar)
        return;
    const QList<Item> selected = getSelectedFiles();
    QList<BarButtonItem *> items;
    auto *count = new Label();
    count->setText(kCountPattern.arg(selected.size()).arg(fileCount));
    count->setTextColor(Qt::white);
    count->resize(count->sizeHint().width() + 8, kSelectBarHeight - 8);
    items << BarButtonItem::withCustomView(count, m_selectBar)
          << BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}, m_selectBar);
    const auto command = [this](const QString &identifier, const QString &title) {
        auto *item = BarButtonItem::withTitle(title, BarButtonItem::Bordered,
                                              [this, identifier](BarButtonItem *) { selectCommand(identifier); },
                                              m_selectBar);
        item->setObjectName(identifier);
        return item;
    };
    if (selected.isEmpty()) {
        items << command(kSelectAll, localizedString(kSelectAllTitle));
    } else {
        items << command(kClear, localizedString(kClearTitle)) << command(kInverse, localizedString(kInverseTitle));
        static const QHash<QString, QString> typeTitles = {{fileInfoCell::kTypeImage, kAllImages},
                                                           {fileInfoCell::kTypeText, kAllDocs},
                                                           {fileInfoCell::kTypeVideo, kAllVideos},
                                                           {fileInfoCell::kTypeAudio, kAllAudios}};
        const QString kind = getSameType(selected);
        if (typeTitles.contains(kind))
            items << command(kSelectByType, localizedString(typeTitles.value(kind)));
        const QString prefix = getSameName(selected);
        if (!prefix.isEmpty())
            items << command(kSelectByName, kNamePattern.arg(prefix));
    }
    const QList<BarButtonItem *> old = m_selectBar->items();
    m_selectBar->setItems(items);
    for (BarButtonItem *item : old)
        item->deleteLater();
}

void fileListBase::UILock(bool)
{
    if (!m_waitView)
        return;
    m_waitView->show();
    m_waitView->raise();
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(false);
}

void fileListBase::UILockAndLeftButton(bool animated)
{
    UILock(animated);
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(false);
}

void fileListBase::UIUnlock(bool)
{
    if (m_waitView)
        m_waitView->hide();
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(true);
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(true);
}

void fileListBase::showErrorBanner(int count)
{
    if (!m_errorBanner)
        return;
    QString text = localizedString(kFailedPattern);
    if (auto *title = m_errorBanner->findChild<Label *>(kErrorTitle)) {
        title->setText(text.replace(QStringLiteral("%d"), QString::number(count)));
        title->setGeometry(m_errorBanner->rect());
    }
    ViewAnimation::animateAlpha(m_errorBanner, 0, 0);
    m_errorBanner->show();
    m_errorBanner->raise();
    ViewAnimation::animateAlpha(m_errorBanner, kBannerAlpha, kBannerFadeSeconds);
}

QString fileListBase::formatTime(double seconds)
{
    return durationText(seconds);
}

QString fileListBase::sizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("");
    if (bytes > kMegabyte)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / kMegabyte, 'f', 0));
    if (bytes > kKilobyte)
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / kKilobyte, 'f', 0));
    return QStringLiteral("%1 %2").arg(QString::number(double(bytes), 'f', 0), localizedString(kBytes));
}

void fileListBase::addDelegate(fileListBaseDelegate *listener)
{
    if (!delegates.contains(listener))
        delegates.append(listener);
}

void fileListBase::removeDelegate(fileListBaseDelegate *listener)
{
    delegates.removeAll(listener);
}

bool fileListBase::drawingThumbnails()
{
    return thumbnailPool().activeThreadCount() > 0;
}

void fileListBase::setListStyle(int style)
{
    listStyle = style;
    redraw();
}

// ---------------------------------------------------------------- view

void fileListBase::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    // The keys come to the list whatever has the focus (fileListBaseKeys.cpp).
    qApp->installEventFilter(this);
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
    connect(m_errorBanner, &QAbstractButton::clicked, this, [this] {
        m_errorBanner->hide();
        showErrorsList();
    });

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
    spinner->setGeometry(kWaitSide / 2 - 20, kWaitSide / 2 - 30, 40, 40);
    waitText->setGeometry(0, kWaitSide / 2 + 20, kWaitSide, 24);
    m_waitView->hide();

    buildRenameBar();
    toNormalMode();
    layoutList();
}

void fileListBase::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    if (!usesToolbar())
        setToolbar({});
    else if (edit_t)
        buildEditToolbar();
    else
        buildNormalToolbar();
    updateButton();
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
    if (m_selectBar && edit_t) {
        m_selectBar->setGeometry(area.left(), area.top(), area.width(), kSelectBarHeight);
        layoutRenameBar(m_selectBar->geometry());
        area.setTop(area.top() + kSelectBarHeight);
    }
    m_table->setGeometry(area);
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
    m_table->setRowHeight(listStyle == kRowsStyle ? kRowHeight
                                                  : (Idiom::isTablet() ? kGridRowHeightTablet : kGridRowHeightPhone));
    m_table->reloadData();
}

void fileListBase::showGroups(const QList<Group> &groups, const QStringList &titles)
{
    m_shownList = groups;
    m_shownTitle = titles;
    fileCount = countItems(m_shownList);
    redraw();
}

qint64 fileListBase::usedSize() const
{
    return m_path.isEmpty() ? 0 : diskSize(m_path);
}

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
                if (!isParent(item))
                    cell->setAccessoryType(edit_t && item->sel_t == 1 ? TableViewCell::Checkmark
                                                                      : (edit_t ? TableViewCell::AccessoryNone
                                                                                : TableViewCell::DisclosureIndicator));
                continue;
            }
            auto *grid = qobject_cast<FileGridCell *>(cell);
            for (int column = 0; grid && column < grid->count(); ++column) {
                const Item &item = group[row * kGridColumns + column];
                grid->status(column)->setImage(edit_t && item->sel_t == 1 ? selectedMark : QImage());
            }
        }
    }
}

fileListBase::Item fileListBase::itemAt(int group, int row) const
{
    if (group < 0 || group >= m_shownList.size() || row < 0 || row >= m_shownList[group].size())
        return nullptr;
    return m_shownList[group][row];
}

// ---------------------------------------------------------------- table

int fileListBase::numberOfSectionsInTableView(TableView *)
{
    return std::max<int>(1, int(m_shownList.size()));
}

int fileListBase::numberOfRowsInSection(TableView *, int section)
{
    if (section >= m_shownList.size())
        return 0;
    const int count = int(m_shownList[section].size());
    return listStyle == kRowsStyle ? count : (count + kGridColumns - 1) / kGridColumns;
}

QString fileListBase::titleForHeaderInSection(TableView *, int section)
{
    if (section >= m_shownTitle.size())
        return QString();
    return kHeaderPattern.arg(m_shownTitle[section]).arg(itemCount(m_shownList[section]));
}

double fileListBase::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return -1;
}

TableViewCell *fileListBase::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    if (listStyle != kRowsStyle)
        return makeGridCell(path.section, path.row);
    const Item item = itemAt(path.section, path.row);
    return makeRowCell(item, m_shownTitle.value(path.section));
}

TableViewCell *fileListBase::makeRowCell(const Item &item, const QString &groupTitle)
{
    auto *cell = qobject_cast<FileRowCell *>(m_table->dequeueReusableCellWithIdentifier(FileRowCell::kReuseIdentifier));
    if (!cell)
        cell = new FileRowCell();
    if (!item)
        return cell;
    setCell(cell, item, groupTitle);
    item->cell = cell;
    return cell;
}

void fileListBase::setCell(TableViewCell *tableCell, const Item &item, const QString &groupTitle)
{
    auto *cell = static_cast<FileRowCell *>(tableCell);
    cell->textLabel()->setText(item->fullName);
    cell->imageView()->setImage(quickIcon(*item));
    cell->imageView()->setProperty(kThumbnailFor, item->fullPath);
    if (hasThumbnail(*item))
        requestThumbnail(item, cell->imageView());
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
        const bool known = !item->contentPos.isEmpty() && !item->contentLen.isEmpty() && len > 0;
        if (known && pos <= len * kFinishedShare)
            status = kUnfinishedPicture;
        if (item->type == fileInfoCell::kTypeVideo && known) {
            note = formatTime(len);
            if (len - pos > kLeftShownAbove)
                note += QStringLiteral("  ") +
                        localizedString(kLeftPattern).replace(QStringLiteral("%@"), formatTime(len - pos));
        } else if (item->externsion.toLower() == kTxt && known && pos <= len * kFinishedShare) {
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
    if (isParent(item))
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
}

TableViewCell *fileListBase::makeGridCell(int section, int row)
{
    auto *cell = qobject_cast<FileGridCell *>(m_table->dequeueReusableCellWithIdentifier(FileGridCell::kReuseIdentifier));
    if (!cell)
        cell = new FileGridCell();
    disconnect(cell, &FileGridCell::columnTapped, this, nullptr); // a reused cell shows other items
    const int first = row * kGridColumns;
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
        if (const Item item = itemAt(section, first + column))
            userTappedItem(item);
    });
    return cell;
}

void fileListBase::requestThumbnail(const Item &item, QWidget *target)
{
    QPointer<ImageView> view(static_cast<ImageView *>(target));
    const QString path = item->fullPath;
    thumbnailPool().start([item, view, path] {
        // Drawn on a worker; only a view still showing this item takes the picture (cells are
        // reused for other rows as the list scrolls).
        if (!view)
            return;
        const QImage picture = item->getImage();
        performOnMainThread([view, picture, path] {
            if (view && !picture.isNull() && view->property(kThumbnailFor).toString() == path)
                view->setImage(picture);
        });
    });
}

void fileListBase::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    table->deselectRowAtIndexPath(path, false);
    if (listStyle != kRowsStyle)
        return; // the grid's pictures take the taps
    if (const Item item = itemAt(path.section, path.row)) {
        m_curGroup = path.section;
        m_curRow = path.row;
        userTappedItem(item);
    }
}

void fileListBase::userTappedItem(const Item &item)
{
    if (edit_t) {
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
        return cell ? cell->columnWidget(int(row) % kGridColumns) : nullptr;
    }
    return nullptr;
}

void fileListBase::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kEdit) {
        if (edit_t)
            toNormalMode();
        else
            toEditMode();
    }
}
