// The folder list's core: what it is made of, its listing (the list thread is FolderLister) and
// the opening of an item with its viewer. The view is FileListView.cpp, the selection and the
// bars FileListBars.cpp, the queue TransferQueue.cpp, the operations ListOperations.cpp and the
// keys FileListKeys.cpp.
#include "browser/fileListBase.h"

#include "browser/FileListRows.h"
#include "browser/fileListBaseDelegate.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "viewers/DlgTextEdit.h"
#include "viewers/PhotoViewController.h"
#include "viewers/newWebDlg.h"
#include "viewers/textReaderController.h"



using namespace platform;
using namespace FileListRows;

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
// Kind filter words by position: typeSelected is an index into this list (copied to fileTypeList),
// so 0, "all", means no filter.
const QStringList kKindWords = {QStringLiteral("all"), QStringLiteral("folder"), QStringLiteral("image"),
                                QStringLiteral("text"), QStringLiteral("audio"), QStringLiteral("video"),
                                QStringLiteral("other")};
const QString kAllKinds = QStringLiteral("all");
const QString kUnableToConnect = QStringLiteral("Unable to connect.");
// The temporary folder under the home path. onAddText writes a server list's new text there, and
// user_getAllImages does not scan it.
const QString kTmpFolderPattern = QStringLiteral("%1/tmp/");
const QString kNoViewerLog = QStringLiteral("openFile: no %1 yet for %2");
const QString kNoOperationLog = QStringLiteral("%1: not yet");
const QString kNoOperationText = QStringLiteral("This comes in a later version.");
const QString kNoViewerText = QStringLiteral("This kind of file cannot be opened yet.");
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
    // While a listing runs, a new request only raises list_t1 and never starts a second thread.
    // Because list_t1 is a flag and not a counter, three requests during one listing still give
    // one extra listing.
    if (list_t) {
        list_t1 = 1;
        return;
    }
    list_t = 1;
    list_t1 = 0;
    listFailure.clear();
    // The shown groups are emptied and redrawn before the thread starts, so the table never shows
    // the old folder under a new listing. The UILock below is undone by UIUnlock in listOk or
    // listError.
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
    // The worker lists once, then lists again for as long as list_t1 was set. exchange(0) reads
    // and clears it in one step, so a request that arrives during listOnce is never lost. Only the
    // last listing reaches takeListing.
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
    // user_list fills m_fileList and m_title on the list thread. Its return value becomes the
    // Listing's result.
    const int result = user_list();
    return Listing{m_fileList, m_title, result};
}

void fileListBase::takeListing(const Listing &listing)
{
    // A nonzero result counts as success, and zero as failure.
    if (listing.result)
        listOk(listing);
    else
        listError(listing);
}

// The base listing is empty but successful. Subclasses fill the groups, for example through
// setGroups.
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
    // fileCount is the number of items across every group, not the number of groups.
    fileCount = countItems(m_shownList);
    redraw();
    UIUnlock();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorkOk(this);
    // list_t is cleared only after the listeners have run. A listStart called from
    // fileServerWorkOk therefore only sets list_t1, and the check below picks it up.
    list_t = 0;
    // The failures banner comes back after every successful listing until errorFiles is emptied.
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
    // Any ".." row the failed listing left is shown but not counted. Unlike listOk, this path does
    // not act on list_t1; the next listStart resets it to 0.
    fileCount = 0;
    redraw();
    UIUnlock();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorkOk(this);
    list_t = 0;
    // The reason a subclass put in listFailure wins; otherwise the localized "Unable to connect."
    // is shown.
    CVCShowMsg(QString(), listFailure.isEmpty() ? localizedString(kUnableToConnect) : listFailure);
    emit listFinished();
}

fileListBase::Item fileListBase::menuItem(const QVariant &data) const
{
    // A missing or empty pointer in data falls back to the current file.
    const Item carried = data.value<Item>();
    return carried ? carried : m_curFile;
}

QString fileListBase::getCurPath() const
{
    // m_folderList holds the folders entered below m_path, each ending in '/'. When it is empty,
    // the list is at m_path itself.
    return m_folderList.isEmpty() ? m_path : m_folderList.last();
}

void fileListBase::user_openFolder(const Item &item)
{
    // A normal folder pushes its path, and ".." pops one level; ".." at the top changes nothing.
    // For example, with m_path "/d", opening "/d/a" gives ["/d/a/"] and current "/d/a", and ".."
    // then returns to "/d".
    if (!isParent(item) || m_folderList.isEmpty()) {
        if (!isParent(item))
            m_folderList.append(item->fullPath + '/');
    } else {
        m_folderList.removeLast();
    }
    fileInfoCell folder;
    QString current = getCurPath();
    // The trailing '/' is chopped before initWithPath.
    if (current.endsWith('/'))
        current.chop(1);
    folder.initWithPath(current);
    // The new folder's stored password is loaded and kept for openFile's used() calls. The kind
    // filter goes back to "all".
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
    // Table rows map item types to group titles in display order. A type that matches none of them
    // falls into the last entry, Others.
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
    // Empty groups are skipped, so m_title stays one entry per group in m_fileList.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (groups[i].isEmpty())
            continue;
        m_fileList.append(groups[i]);
        m_title.append(localizedString(order[i].first));
    }
}

void fileListBase::filterByType(const QString &kind)
{
    // indexOf gives -1 for an unknown word, and max turns that into 0, "all".
    typeSelected = std::max<int>(0, int(fileTypeList.indexOf(kind)));
    listStart();
}

void fileListBase::findAndShow(const QString &fullPath)
{
    for (int section = 0; section < m_shownList.size(); ++section) {
        for (int row = 0; row < m_shownList[section].size(); ++row) {
            if (m_shownList[section][row]->fullPath != fullPath)
                continue;
            // In grid styles each table row holds kGridColumns items, so item row 9 of a section
            // is table row 2 (9 / 4). Only the first match scrolls; a path not shown does nothing.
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
    // Folders are opened here and return 1. A ".." item goes through user_parentFolder so a
    // subclass can handle it apart.
    if (item->type == fileInfoCell::kTypeFolder) {
        if (isParent(item))
            user_parentFolder(item);
        else
            user_openFolder(item);
        return 1;
    }
    // The item is marked used with the current folder's password unless donotuse is 1.
    if (donotuse != 1)
        item->used(folderPassword);
    if (item->type == fileInfoCell::kTypeText) {
        const bool tablet = Idiom::isTablet();
        // Text whose lowercased extension is not kTxt goes to the web viewer. A kTxt file is
        // cached first (makeCache) and opened in the text reader.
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
        // The photo viewer gets the tapped image first, then the folder's other images.
        photos->m_list = user_getAllImages(item->path, item->fullPath);
        pushViewer(photos);
        return 1;
    }
    // 0 tells the caller that no viewer was opened for this kind.
    return 0;
}

NavigationController *fileListBase::viewerStack() const
{
    // pustNav is a QPointer, so once that stack is deleted viewers go on this screen's own stack.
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
    // Only a local list checks its storage limit here. A server list's new text is written to the
    // temporary folder instead of the current one.
    if (server.isEmpty() && !storageAllows(0, true))
        return;
    auto *editor = new DlgTextEdit();
    // edit_t 0 with an empty m_file starts a new text, while editText uses 1 with the item's name.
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
    // The connection is held in a shared_ptr so the lambda can disconnect itself. It scrolls to
    // the written file once, at the first listFinished after this point.
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = connect(this, &fileListBase::listFinished, this, [this, written, shown] {
        disconnect(*shown);
        findAndShow(written);
    });
    filterByType(kAllKinds); // lists again
}

void fileListBase::dlgTextEditCancel(DlgTextEdit *editor)
{
    // Cancel leaves the list as it is.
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
    // The tapped image is always first. For a folder under the temporary folder it is the only
    // one.
    QStringList images{frist};
    const QString tmp = kTmpFolderPattern.arg(Paths::home());
    QString inFolder = folder;
    // The folder gets its closing '/' before the prefix test, so the temporary folder itself
    // matches as well as anything below it.
    if (!inFolder.endsWith('/'))
        inFolder += '/';
    if (inFolder.startsWith(tmp))
        return images;
    const QStringList names = FolderListing::names(folder, FolderListing::Kinds::FilesOnly);
    for (const QString &name : names) {
        const QString path = inFolder + name;
        // Names are compared as full paths so the tapped image is not added twice. Only names
        // whose type is image are kept, in the order FolderListing returns them.
        if (path != frist && fileInfoCell::typeFromName(name) == fileInfoCell::kTypeImage)
            images.append(path);
    }
    return images;
}
