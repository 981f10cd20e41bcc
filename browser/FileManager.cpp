/*
 * Drives a file list tab that first shows the two disks as rows through a disk-select controller.
 * Once a disk is opened, it lists that disk folder by folder, with a kind filter as the title
 * view. m_path is the shared switch: while it is empty, the table's data source and delegate are
 * the disk controller. While it is set, this list serves its own rows, and listStart,
 * viewWillAppear and toNormalMode all branch on it. Each row's detail button opens an item menu
 * whose commands carry the chosen item in their data, and CVCuser_onMenu routes them to open,
 * edit, save-to-album and delete, with a password prompt for protected folders.
 */
#include "browser/FileManager.h"

#include "browser/diskSelectController.h"
#include "browser/dlgFolderEdit.h"
#include "browser/dlgGetPassword.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/OpenIn.h"
#include "platform/Paths.h"
#include "platform/PhotoAlbum.h"
#include "platform/SystemLog.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "viewers/newWebDlg.h"

#include <QFile>
#include <QImageReader>

using namespace platform;

const QString FileManager::kIdentifier = QStringLiteral("FileManager");
const QString FileManager::kMyFiles = QStringLiteral("My Files");
// Catalog key for the open disk's path: diskSelectControllerOpen writes the disk path to it, and
// showDiskRows writes an empty string.
const QString FileManager::kKeyLastPath = QStringLiteral("lastPath");
const QString FileManager::kOpenAs = QStringLiteral("openAs");
const QString FileManager::kEditFolder = QStringLiteral("editFolder");
const QString FileManager::kEditText = QStringLiteral("editText");
const QString FileManager::kSaveToPhoto = QStringLiteral("saveToPhoto");
const QString FileManager::kDeleteAtRightButton = QStringLiteral("deleteAtRightButton");
// The confirming command of the second, delete-question menu; kDeleteAtRightButton only opens that
// menu.
const QString FileManager::kDeleteFolder1 = QStringLiteral("deleteFolder1");
const QString FileManager::kCancel = QStringLiteral("cancel");
// These two are localization keys; they pass through localizedString before they are shown.
const QString FileManager::kDeleteQuestion = QStringLiteral("Do you want to delete the selected items?");
const QString FileManager::kLockedSubfolder = QStringLiteral("Please delete the password protected sub-folder first.");

namespace {
const QString kEditTitle = QStringLiteral("Edit");
const QString kSaveToAlbumTitle = QStringLiteral("Save to Album");
const QString kDeleteTitle = QStringLiteral("Delete");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kTxt = QStringLiteral("txt");
const QString kAll = QStringLiteral("all");
const QString kSaveToAlbumLog = QStringLiteral("saveToPhoto: %1 not saved to %2");
// Object name of the segmented control built in showFilterControl.
const QString kFilterName = QStringLiteral("fileType");

// One filter segment: its untranslated title and the kind word that lands at the same index in
// fileTypeList, so typeSelected indexes both.
struct Segment
{
    const char *title;
    QLatin1String kind;
};
// The kind filter, by idiom: the tablet has room for six segments, the phone for four.
constexpr Segment kTabletSegments[] = {{"All", QLatin1String("all")},         {"Images", fileInfoCell::kTypeImage},
                                       {"Documents", fileInfoCell::kTypeText}, {"Audios", fileInfoCell::kTypeAudio},
                                       {"Videos", fileInfoCell::kTypeVideo},   {"Others", fileInfoCell::kTypeOther}};
// The phone list keeps "all", images and text at the same indexes as the tablet list, so index 1
// means images on either idiom.
constexpr Segment kPhoneSegments[] = {{"All", QLatin1String("all")},
                                      {"Images", fileInfoCell::kTypeImage},
                                      {"Docs", fileInfoCell::kTypeText},
                                      {"Videos", fileInfoCell::kTypeVideo}};

// Calls f once per segment of the current idiom's table, in table order; filterKinds and
// filterTitles both go through it, so kinds and titles line up index for index.
template <typename F> void forEachSegment(F &&f)
{
    if (Idiom::isTablet())
        for (const Segment &s : kTabletSegments)
            f(s);
    else
        for (const Segment &s : kPhoneSegments)
            f(s);
}

// Appends one "/" only when missing, so "/a" and "/a/" both become "/a/" and compare equal.
QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}
} // namespace

FileManager::FileManager(QWidget *parent) : fileListBaseEx(parent), m_diskSelect(new diskSelectController(this))
{
    identifier = kIdentifier;
    m_diskSelect->delegate = this;
    // Kinds in segment order, so the selected segment index picks its kind from fileTypeList.
    fileTypeList = filterKinds();
    relistAtViewWillAppear = 1; // listed when first shown
    // A listing that ends with no disk chosen (one asked for while another ran) shows the disks.
    connect(this, &fileListBase::listFinished, this, [this] {
        // m_showsDisks keeps a finished listing from rebuilding disk rows that are already on
        // screen.
        if (m_path.isEmpty() && !m_showsDisks)
            showDiskRows();
    });
}

FileManager::~FileManager()
{
    // Detaches the table before the bases are destroyed, so the table holds no data source or
    // delegate pointing at this object during teardown.
    if (tableView()) {
        tableView()->setDataSource(nullptr);
        tableView()->setDelegate(nullptr);
    }
}

// Example: on a phone this gives {"all", image kind, text kind, video kind}, and filterTitles
// gives the localized "All", "Images", "Docs", "Videos" in the same order.
QStringList FileManager::filterKinds()
{
    QStringList kinds;
    forEachSegment([&](const Segment &s) { kinds << s.kind; });
    return kinds;
}

QStringList FileManager::filterTitles()
{
    QStringList titles;
    forEachSegment([&](const Segment &s) { titles << localizedString(QString::fromLatin1(s.title)); });
    return titles;
}

// ---------------------------------------------------------------- disks

QString FileManager::diskPath(const QString &disk)
{
    // The USB disk maps to the documents folder and any other disk name to the Wi-Fi disk, each
    // with a trailing "/".
    return withSlash(disk == diskSelectController::kUsbDisk ? Paths::documents() : Paths::wifiDisk());
}

// Example: with two disks, ".../Documents" without its slash still matches ".../Documents/" and
// gets kUsbDiskLimit; the Wi-Fi disk's path or "" gets -1, no limit.
qint64 FileManager::diskLimit(const QString &path)
{
    // Only the disk the system backs up has a limit; before the two disks there is no disk.
    return Paths::twoDisks() && !path.isEmpty() && withSlash(path) == withSlash(Paths::documents()) ? kUsbDiskLimit
                                                                                                     : -1;
}

// Clears the folder stack, so ".." at the top of the start path leads back to the disk rows, as
// user_openFolder requires an empty stack for that.
void FileManager::setStartPath(const QString &path)
{
    m_path = path;
    m_folderList.clear();
    // A start inside the USB disk keeps its limit, as entering it does.
    sizeCount = diskLimit(path);
}

void FileManager::diskSelectControllerOpen(const QString &disk)
{
    // Path, limit, folder stack and folder password are all reset before listStart, so the first
    // listing is the disk's top with no password carried over from another disk.
    m_path = diskPath(disk);
    sizeCount = disk == diskSelectController::kUsbDisk ? kUsbDiskLimit : -1;
    m_folderList.clear();
    folderPassword = QStringLiteral("");
    listStart();
    if (fileInfo *catalog = fileInfo::instance())
        catalog->setKey(kKeyLastPath, m_path);
}

void FileManager::relist()
{
    // Only a list that has been shown has anything to redraw.
    if (isViewLoaded())
        listStart();
}

void FileManager::listStart()
{
    // With no disk chosen there is nothing to list; the disk rows are shown now, or, while a
    // listing runs, by the listFinished handler set up in the constructor.
    if (m_path.isEmpty()) {
        if (list_t)
            list_t1 = 1; // the running listing ends on the disks
        else
            showDiskRows();
        return;
    }
    // The table is switched back to this list and the filter shown before the base listing fills
    // it.
    showFolderControls();
    fileListBase::listStart();
}

void FileManager::showDiskRows()
{
    // Set first, so the listFinished handler and viewWillAppear do not build the rows a second
    // time.
    m_showsDisks = true;
    // Empties the list's own groups before the table is handed to the disk controller.
    showGroups({}, {});
    m_diskSelect->cellMake();
    if (TableView *table = tableView()) {
        table->setDataSource(m_diskSelect);
        table->setDelegate(m_diskSelect);
        table->reloadData();
    }
    applyDiskState();
    if (fileInfo *catalog = fileInfo::instance())
        catalog->setKey(kKeyLastPath, QStringLiteral(""));
}

void FileManager::applyDiskState()
{
    // Removes the kind filter from the title, titles the screen "My Files", disables the edit
    // button and hides the toolbar; viewDidLoad, viewWillAppear and toNormalMode each call it
    // while m_path is empty.
    navigationItem()->setTitleView(nullptr);
    setTitle(localizedString(kMyFiles));
    navigationItem()->setTitle(localizedString(kMyFiles));
    if (BarButtonItem *edit = navigationItem()->rightBarButtonItem())
        edit->setEnabled(false);
    if (NavigationController *stack = navigationController())
        stack->setToolbarHidden(true);
}

void FileManager::showFolderControls()
{
    // Read before it is cleared: leaving the disk rows always restores normal mode, which brings
    // back the toolbar and the edit button.
    const bool fromDisks = m_showsDisks;
    m_showsDisks = false;
    showFilterControl();
    if (TableView *table = tableView()) {
        table->setDataSource(this);
        table->setDelegate(this);
    }
    // Frees the disk cells only after the table no longer uses the disk controller.
    m_diskSelect->cellFree();
    // The toolbar and the "edit" button come back with normal mode.
    if (fromDisks || (navigationController() && navigationController()->isToolbarHidden()))
        toNormalMode();
}

void FileManager::showFilterControl()
{
    // Built once; m_segtype is a QPointer, so if the control is deleted elsewhere it reads null
    // and a new one is built here.
    if (!m_segtype) {
        auto *control = new SegmentedControl(filterTitles());
        control->setObjectName(kFilterName);
        control->resize(control->sizeHint()); // its labels whole, whatever the bar's buttons
        connect(control, &SegmentedControl::valueChanged, this, [this, control](int) { onSetFileType(control); });
        m_segtype = control;
        navigationItem()->setTitleView(control);
    }
    syncFilter();
}

void FileManager::syncFilter()
{
    // The control shows the selected kind; a kind it does not offer counts as the first.
    if (typeSelected < 0 || typeSelected >= fileTypeList.size())
        typeSelected = 0;
    if (m_segtype)
        m_segtype->setSelectedSegmentIndex(typeSelected);
    // Example: selecting segment 1 (images) gives the alternate grid style; every other kind lists
    // as rows, the only style with detail buttons.
    listStyle = fileTypeList.value(typeSelected) == fileInfoCell::kTypeImage ? kGridStyleAlt : kRowsStyle;
}

void FileManager::onSetFileType(SegmentedControl *control)
{
    // Changes are ignored while list_t is set or when there is no control.
    if (list_t || !control)
        return;
    toNormalMode();
    typeSelected = control->selectedSegmentIndex();
    syncFilter();
    // One-shot: with dontListOnce set, a filter change only redraws the rows already listed and
    // clears the flag.
    if (dontListOnce) {
        dontListOnce = 0;
        redraw();
        return;
    }
    listStart();
}

int FileManager::user_list()
{
    // No disk: an empty list with no title, still reported as success.
    if (m_path.isEmpty()) {
        m_fileList.clear();
        m_title.clear();
        return 1;
    }
    // root_t is 1 only at the top of the documents folder; withSlash makes the comparison
    // independent of a trailing "/".
    root_t = getCurPath() == withSlash(Paths::documents()) ? 1 : 0;
    // From 5.0 on ".." leads from the top of a disk back to the disks.
    // A folder that cannot be read lists as empty (with its "..").
    listLocalFolder(Paths::twoDisks());
    return 1;
}

void FileManager::user_openFolder(const Item &item)
{
    // ".." with an empty folder stack is the top of a disk: it goes back to the disk rows with no
    // folder password and the first filter segment.
    if (item && isParentItem(*item) && m_folderList.isEmpty()) {
        m_path = QStringLiteral("");
        folderPassword = QStringLiteral("");
        typeSelected = 0;
        listStart();
        return;
    }
    fileListBaseEx::user_openFolder(item);
}

QString FileManager::getFilename(const QString &path) const
{
    // A temporary cell serves only to reach fileInfoCell's getFilename.
    fileInfoCell probe;
    return probe.getFilename(path);
}

// ---------------------------------------------------------------- screen

void FileManager::viewDidLoad()
{
    fileListBaseEx::viewDidLoad();
    if (m_path.isEmpty())
        applyDiskState();
}

void FileManager::viewWillAppear(bool animated)
{
    // Normal mode comes before the base's appearance handling; with no disk, the disk rows are
    // built if missing, else only the disk title and hidden toolbar are applied again.
    toNormalMode();
    fileListBaseEx::viewWillAppear(animated);
    if (m_path.isEmpty()) {
        if (!m_showsDisks)
            showDiskRows();
        else
            applyDiskState();
    }
}

void FileManager::viewDidAppear(bool animated)
{
    fileListBaseEx::viewDidAppear(animated);
    // The application's outer bar stays hidden; this screen shows its own.
    if (TabBarController *tabs = tabBarController())
        if (NavigationController *outer = tabs->navigationController())
            outer->setNavigationBarHidden(true);
    if (NavigationController *stack = navigationController())
        stack->setNavigationBarHidden(false);
}

void FileManager::toNormalMode()
{
    // The base restores normal mode; with no disk, the disk state then overrides it, keeping edit
    // disabled and the toolbar hidden.
    fileListBaseEx::toNormalMode();
    if (m_path.isEmpty())
        applyDiskState();
}

void FileManager::setCell(TableViewCell *cell, const Item &item, const QString &groupTitle)
{
    fileListBaseEx::setCell(cell, item, groupTitle);
    // ".." gets a disclosure arrow, a row in edit mode a checkmark when sel_t is 1, and any other
    // row the detail button that opens the item menu.
    if (item && isParentItem(*item))
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
    else if (edit_t)
        cell->setAccessoryType(item->sel_t == 1 ? TableViewCell::Checkmark : TableViewCell::AccessoryNone);
    else
        cell->setAccessoryType(TableViewCell::DetailDisclosureButton);
}

// ---------------------------------------------------------------- item menu

void FileManager::accessoryButtonTappedForRowWithIndexPath(TableView *, const IndexPath &path)
{
    // Only the rows style has detail buttons, and edit mode uses taps for selection.
    if (listStyle != kRowsStyle || edit_t)
        return;
    const Item item = itemAt(path.section, path.row);
    if (!item || isParentItem(*item))
        return;
    // Remembers the tapped item and its section and row for the base's use.
    m_curFile = item;
    m_curGroup = path.section;
    m_curRow = path.row;
    showItemMenu(item);
}

void FileManager::showItemMenu(const Item &item)
{
    CVCMenuReset();
    // Every command carries its item: a listing that ends while the menu is open replaces the
    // rows, not the item the user chose from.
    const QVariant chosen = QVariant::fromValue(item);
    const bool folder = item->type == fileInfoCell::kTypeFolder;
    if (!folder)
        CVCMenuAdd(kOpenAs, localizedString(newWebDlg::kOpenAsTitle), chosen);
    if (folder)
        CVCMenuAdd(kEditFolder, localizedString(kEditTitle), chosen);
    else if (item->externsion == kTxt)
        CVCMenuAdd(kEditText, localizedString(kEditTitle), chosen);
    if (item->type == fileInfoCell::kTypeImage)
        CVCMenuAdd(kSaveToPhoto, localizedString(kSaveToAlbumTitle), chosen);
    // The delete entry's index, passed as the destructive button. Example: a .txt file gets
    // open-as 0, edit 1, delete 2, so destructive is 2; a folder gets edit 0, delete 1.
    const int destructive = int(CVCMenuIdentifier.size());
    CVCMenuAdd(kDeleteAtRightButton, localizedString(kDeleteTitle), chosen);
    CVCMenuAdd(kCancel, localizedString(kCancelTitle), chosen);
    // On a tablet the menu is anchored at the row when its widget exists; otherwise it is shown
    // without an anchor.
    QWidget *row = widgetForItem(item);
    if (Idiom::isTablet() && row)
        CVCMenuShowFromRect(row->rect(), row, item->fullName, destructive);
    else
        CVCMenuShow(item->fullName, destructive);
}

void FileManager::CVCuser_onMenu(const QString &identifier_, const QVariant &data)
{
    const Item item = menuItem(data);
    // Commands not handled here, and any without an item (such as cancel, whose data is empty in
    // the confirmation menu), go to the base.
    if (!item || (identifier_ != kOpenAs && identifier_ != kEditFolder && identifier_ != kEditText &&
                  identifier_ != kSaveToPhoto && identifier_ != kDeleteAtRightButton && identifier_ != kDeleteFolder1)) {
        fileListBaseEx::CVCuser_onMenu(identifier_, data);
        return;
    }
    if (identifier_ == kOpenAs) {
        openAs(item);
    } else if (identifier_ == kEditFolder) {
        editFolder(item);
    } else if (identifier_ == kEditText) {
        editText(item);
    } else if (identifier_ == kSaveToPhoto) {
        saveToPhoto(item);
    } else if (identifier_ == kDeleteAtRightButton) {
        // Delete does not act at once: it replaces the menu with a confirmation whose delete
        // carries the same item as kDeleteFolder1.
        CVCMenuReset();
        CVCMenuAdd(kDeleteFolder1, localizedString(kDeleteTitle), QVariant::fromValue(item));
        CVCMenuAdd(kCancel, localizedString(kCancelTitle), QVariant());
        QWidget *row = widgetForItem(item);
        if (Idiom::isTablet() && row)
            CVCMenuShowFromRect(row->rect(), row, localizedString(kDeleteQuestion), 0);
        else
            CVCMenuShow(localizedString(kDeleteQuestion), 0);
    } else if (identifier_ == kDeleteFolder1) {
        deleteOne(item);
    }
}

void FileManager::openAs(const Item &item)
{
    // When no application takes the file, a message says so.
    if (!OpenIn::open(item->fullPath))
        CVCShowMsg(QString(), localizedString(newWebDlg::kNoApplication));
}

// A file that does not decode as a picture, or a failed copy, is only logged; the user sees no
// message.
void FileManager::saveToPhoto(const Item &item)
{
    // Only a picture that decodes goes to the album; it goes as it is, at full quality.
    QImageReader reader(item->fullPath);
    // The album name goes through getFilename before the copy.
    const QString target = getFilename(PhotoAlbum::folder() + '/' + item->fullName);
    if (!reader.canRead() || !QFile::copy(item->fullPath, target))
        systemLog(kSaveToAlbumLog.arg(item->fullPath, PhotoAlbum::folder()));
}

void FileManager::editFolder(const Item &item)
{
    // edit is 1 for an existing folder and 0 for a new one (onAddFolder); the dialog anchors at
    // the folder's row.
    openFolderDialog(item, 1, widgetForItem(item));
}

void FileManager::onAddFolder()
{
    QWidget *anchor = nullptr;
    // The new-folder dialog anchors at the toolbar's add-folder button when there is a navigation
    // stack.
    if (NavigationController *stack = navigationController())
        anchor = stack->toolbar()->widgetForItem(m_addFolderItem);
    openFolderDialog(nullptr, 0, anchor);
}

void FileManager::openFolderDialog(const Item &folder, int edit, QWidget *anchor)
{
    // The dialog gets the current folder, the server and the list's reserved characters and names;
    // with this as delegate, its end comes back to onEnterDone.
    auto *dialog = new dlgFolderEdit(getCurPath(), server, folder, edit, filterSymbol, filterName);
    dialog->delegate = this;
    showForm(dialog, anchor, kFolderPopoverSize);
}

void FileManager::deleteOne(const Item &item)
{
    // A folder with a password is deleted only after dlgGetPassword succeeds; onEnterDone then
    // calls deleteNow.
    if (item->type == fileInfoCell::kTypeFolder && !item->password.isEmpty()) {
        askPassword(dlgGetPassword::kDeleteFolder, item, widgetForItem(item));
        return;
    }
    deleteNow(item);
}

void FileManager::deleteNow(const Item &item)
{
    // A folder with a locked subfolder is refused with a message and left on disk.
    if (item->haveLockedSubfolder()) {
        CVCShowMsg(QString(), localizedString(kLockedSubfolder));
        return;
    }
    item->deleteThis();
    QList<Group> groups = shownGroups();
    QStringList titles = shownTitles();
    // By path: a listing since the menu opened shows the same file as another item.
    const QString gone = item->fullPath;
    // Rows are removed in place, with no listing. Example: groups [[a, b], [c]]; deleting b shows
    // [[a], [c]], but deleting c empties a group, so a full listing runs instead.
    for (int section = 0; section < groups.size(); ++section) {
        if (groups[section].removeIf([&gone](const Item &shown) { return shown->fullPath == gone; }) == 0)
            continue;
        if (groups[section].isEmpty()) {
            listStart(); // the group goes with its last item
            return;
        }
    }
    showGroups(groups, titles);
}

// ---------------------------------------------------------------- dialogs

int FileManager::onEnterDone(DlgCommonEnter *form)
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->used = 1;
    // Both folder dialogs end here: a created folder is looked up once the next listing has
    // finished, and an edit just lists again.
    if (auto *dialog = qobject_cast<dlgFolderEdit *>(form)) {
        formEnded(form);
        if (dialog->identifier == dlgFolderEdit::kCreateFolder) {
            // With no created item, an empty path is looked up.
            const QString created = dialog->dw ? dialog->dw->fullPath : QString();
            // The handler holds the shared pointer to its own connection, so it can disconnect
            // itself and run for only one listing.
            auto shown = std::make_shared<QMetaObject::Connection>();
            *shown = connect(this, &fileListBase::listFinished, this, [this, created, shown] {
                disconnect(*shown);
                findAndShow(created);
            });
            // The "all" filter lists again, with the new folder not hidden by the kind selected
            // before.
            filterByType(kAll);
        } else {
            listStart();
        }
        return 1;
    }
    auto *prompt = qobject_cast<dlgGetPassword *>(form);
    // A password prompt for deleting a folder carries that folder; it is read before formEnded and
    // then deleted.
    if (prompt && prompt->identifier == dlgGetPassword::kDeleteFolder && prompt->folder()) {
        const Item folder = prompt->folder();
        formEnded(form);
        deleteNow(folder);
        return 1;
    }
    return fileListBaseEx::onEnterDone(form);
}
