#pragma once

#include "browser/FolderLister.h"
#include "browser/WorkerThread.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/CustomizeViewController.h"
#include "viewers/DlgTextEditDelegate.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class fileInfoCell;
class fileListBaseDelegate;
class TransferProgressView;

namespace platform {
class BarButtonItem;
class Button;
class Label;
class NavigationController;
class ViewController;
class TableView;
class TableViewCell;
class TextField;
class Toolbar;
class View;
} // namespace platform

// The folder list behind every browsing screen: items grouped by kind, listed on a list thread,
// shown as rows or as a grid of thumbnails, opened with a tap in normal mode and selected with a
// tap in edit mode. Subclasses fill the groups in user_list.
class fileListBase : public CustomizeViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public DlgTextEditDelegate
{
    Q_OBJECT
public:
    using Item = std::shared_ptr<fileInfoCell>;
    using Group = QList<Item>;

    // Control and command identifiers.
    static const QString kEdit;
    static const QString kSelectToolBar;
    static const QString kSelectAll;
    static const QString kClear;
    static const QString kInverse;
    static const QString kSelectByType;
    static const QString kSelectByName;
    static const QString kWaitView;
    static const QString kErrorBanner; // the failures overlay, "errorView"
    static const QString kParentName; // ".."
    // The ".." row, of a local or a server list.
    static bool isParentItem(const fileInfoCell &item);
    // Group titles (localized keys), in display order.
    static const QString kFolders;
    static const QString kImages;
    static const QString kDocuments;
    static const QString kVideos;
    static const QString kAudios;
    static const QString kOthers;
    static const QString kRemoteFolder;

    static constexpr int kRowsStyle = 0;
    static constexpr int kGridStyle = 1;
    static constexpr int kGridStyleAlt = 10;
    static constexpr int kGridColumns = 4;

    explicit fileListBase(QWidget *parent = nullptr);
    ~fileListBase() override;

    // --- fields ---
    QString m_path = QStringLiteral("");
    QStringList m_folderList;
    // The listing user_list is making: written only by user_list, on the list thread while a
    // listing runs; the screen shows the copy handed over when it ends (shownGroups).
    QList<Group> m_fileList;
    QStringList m_title;
    long fileCount = 0;
    int root_t = 0; // 1 while the listing is of a disk's top folder; set by user_list
    int listStyle = kRowsStyle;
    int typeSelected = 0;
    QStringList fileTypeList;
    Item m_curFile;
    int m_curGroup = -1;
    int m_curRow = -1;
    int edit_t = 0;
    int rename_t = 0;
    std::atomic<int> list_t{0};  // main thread writes; the list thread reads
    std::atomic<int> list_t1{0}; // main thread sets, the list thread clears
    QString folderPassword = QStringLiteral("");
    QString filterSymbol;
    QString filterName;
    QString server = QStringLiteral("");
    QString m_tempPath = QStringLiteral("");
    qint64 sizeCount = -1;
    qint64 sizeUsed = 0;
    int relistAtViewWillAppear = 0;
    QList<Item> errorFiles; // the queue's failures, shown once per listing (Cancel empties it)
    QPointer<platform::NavigationController> pustNav;
    QPointer<QWidget> menuAtView;
    QPointer<platform::Toolbar> toolbar;
    QPointer<platform::BarButtonItem> m_addFolderItem, m_addTextItem, m_addCameraItem, m_addPhotoItem, m_pasteItem,
        m_deleteItem, m_sendItem, m_cutItem, m_copyItem, m_renameItem, m_zipItem, m_actItem;

    // --- listing ---
    // Virtual: a list may show something else than a listing (My Files' disk rows).
    virtual void listStart();
    // The listing hook, on the list thread; nonzero on success. The base empties the groups.
    // It fills m_fileList/m_title and reads what the main thread set before the listing began.
    virtual int user_list();
    QString getCurPath() const;
    virtual void user_openFolder(const Item &item);
    virtual void user_parentFolder(const Item &item);
    void filterByType(const QString &kind);
    void findAndShow(const QString &fullPath);

    // --- opening ---
    virtual int openFile(const Item &item);
    QStringList user_getAllImages(const QString &folder, const QString &frist) const;
    // The text editor on a ".txt" item of this list (the "editText" command).
    void editText(const Item &item);
    void dlgTextEditDone(DlgTextEdit *editor) override;
    void dlgTextEditCancel(DlgTextEdit *editor) override;

    // --- selection ---
    QList<Item> getSelectedFiles() const;
    // 0 when the item may not be selected (the refusal sound plays for a tap).
    virtual int selectAFile(const Item &item, int select);
    void selectCommand(const QString &identifier);

    // --- modes and bars ---
    virtual void toNormalMode();
    virtual void toEditMode();
    void updateButton();

    static QString formatTime(double seconds);
    static QString sizeText(qint64 bytes);

    void addDelegate(fileListBaseDelegate *listener);
    void removeDelegate(fileListBaseDelegate *listener);
    void setListStyle(int style);
    // Whether thumbnails are still being drawn (for benchmarks and tests).
    static bool drawingThumbnails();

    // What the table shows: the groups of the last finished listing.
    const QList<Group> &shownGroups() const { return m_shownList; }
    const QStringList &shownTitles() const { return m_shownTitle; }
    platform::TableView *tableView() const { return m_table; }
    platform::Toolbar *selectToolBar() const { return m_selectBar; }
    // The cell showing an item (row or grid), for the user's taps.
    QWidget *widgetForItem(const Item &item) const;
    void userTappedItem(const Item &item);

    // --- keyboard ---
    // The list's keys, whatever has the focus in its window while it is the screen in front:
    // arrows, Home and End move the cursor row; Enter opens it (in edit mode: selects it, as
    // Space does); Backspace or Alt+Up goes to the parent folder; Delete asks to delete, F2
    // renames, Ctrl+C/X copy and cut (the selection, or the cursor row); Ctrl+V pastes; Ctrl+A
    // selects all; Escape closes the rename bar, leaves edit mode or goes back. True when the
    // key was one of these.
    bool keyCommand(int key, Qt::KeyboardModifiers modifiers);
    // The item the keyboard is on, or null.
    Item cursorItem() const { return itemAt(m_cursorSection, m_cursorRow); }

    // --- table ---
    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    QString titleForHeaderInSection(platform::TableView *table, int section) override;
    double heightForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;

    void CVCuser_onButton(const QString &identifier) override;

    // Toolbar commands of the file operations; until they arrive each says so.
    virtual void onAddFolder() { operationMissing(QStringLiteral("onAddFolder")); }
    virtual void onAddText();
    virtual void onAddCamera();
    virtual void onAddPhoto();
    virtual void onPaste();
    virtual void onDelete();
    virtual void onSend();
    virtual void onCut();
    virtual void onCopy();
    virtual void onRename();
    virtual void onZip();
    virtual void onAction();
    // The bytes taken below m_path, every file counted, folders entered (the storage limit of a
    // disk with a sizeCount). O(files below m_path).
    virtual qint64 usedSize() const;
    // Whether the clipboard holds a list (Paste enabled).
    virtual bool clipboardHasItems() const;
    // A list that never edits (the recent files) shows no toolbar.
    virtual bool usesToolbar() const { return true; }


    // --- file operations ---
    static const QString kCopyTypeCopy;  // m_copyType of a copy, "copy"
    static const QString kCopyTypeMove;  // and of a cut, "move"
    static const QString kDeleteCommand; // menu commands
    static const QString kSendCommand;
    static const QString kZipCommand;
    static const QString kCancelCommand;
    static const QString kRenameBar;     // the rename bar and its controls
    static const QString kRenameField;
    static const QString kRenameDone;
    static const QString kRenameCancel;
    static const QString kMailProgram;   // "xdg-email", found on the PATH

    QList<Item> m_copyList;                   // the clipboard's items, when this list is its source
    QString m_copyType = QStringLiteral("");  // "copy", "move", or "" after a cut was pasted

    // The list whose selection is on the clipboard (the catalog's m_copyCon), or null.
    static fileListBase *clipboardList();
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    bool textFieldShouldReturn(platform::TextField *field);
    void renameCancel();
    // Unpacks an archive of this folder into a new folder named after it.
    void unzipFile(const Item &archive);
    // Stores picked pictures as JPEG and movies as ".mov" in the current folder.
    virtual void imagePickerController(const QStringList &picked);

    // --- transfer queue ---
    // What a queue entry does; a switch over it is checked by the compiler for every act.
    enum class QueueAct {
        Download,
        Move,
        Upload,
        UploadTemp,
        Delete,
        ServerCopy,
        DownloadToWaitUpload,
        UploadLastAndDelete,
        DownloadAndOpen, // a server's file fetched to be opened, never queued
    };
    // The act's name, which a transfer in flight keeps (saveAct) and a transfer hook receives.
    static QString actName(QueueAct act);
    // One piece of work: the list that supplies the item ("con", absent for the upload half of
    // a server-to-server pair), the act, the item ("file", absent there too) and the target folder.
    struct ExeEntry {
        QPointer<fileListBase> con;
        QueueAct act;
        Item file;
        QString destPath;
    };
    static constexpr QueueAct kActDownload = QueueAct::Download;
    static constexpr QueueAct kActMove = QueueAct::Move;
    static constexpr QueueAct kActUpload = QueueAct::Upload;
    static constexpr QueueAct kActUploadTemp = QueueAct::UploadTemp;
    static constexpr QueueAct kActDelete = QueueAct::Delete;
    static constexpr QueueAct kActServerCopy = QueueAct::ServerCopy;
    static constexpr QueueAct kActDownloadToWaitUpload = QueueAct::DownloadToWaitUpload;
    static constexpr QueueAct kActUploadLastAndDelete = QueueAct::UploadLastAndDelete;
    static constexpr QueueAct kActDownloadAndOpen = QueueAct::DownloadAndOpen;
    static const QString kErrorTitle; // the text of the failures overlay (kErrorBanner)

    QList<ExeEntry> m_exeList;               // work not yet started
    int execute_t = 0;                       // 1 while a run is in progress
    int executeCount = 0;                    // items added and not yet finished in this run
    QPointer<TransferProgressView> m_progressView; // the title view during a run
    QList<QPair<QString, QString>> saveFileAct; // (path, act) of transfers in flight
    QPointer<fileListBase> downloadDest;     // the list whose queue waits for this list's downloads
    QString lastDownload;                    // local copy of the last file fetched for a pair

    // Starts a run unless the queue is empty or a run is in progress.
    void executeStart();
    // The end of a run: counters cleared, title restored, listeners told, the list listed again.
    virtual void executeAllOk();
    // Queues one "uploadTemp" of a local item into the current folder and starts the queue.
    void executeUploadTempFile(const Item &item);
    // Remembers the act of a transfer under a path; popAct takes it back ("" when none).
    void saveAct(const QString &act, const QString &path);
    QString popAct(const QString &path);
    // Appends one entry and counts it.
    void queueEntry(fileListBase *con, QueueAct act, const Item &file, const QString &destPath);

    // Transfer hooks. A local list copies (user_download) and deletes (user_delete); a server
    // browser overrides all four and reports each item by the completion calls below.
    // Copies or downloads the item into the local folder; returns "" at once.
    virtual QString user_download(const Item &item, const QString &folder, const QString &act);
    virtual void user_upload(const Item &item, const QString &folder, const QString &act);
    virtual int user_delete(const Item &item);
    virtual void user_serverFileCopy(const Item &item, const QString &folder);
    // Records a path that a finished upload or server copy took (the browser's taken names).
    virtual void saveUpload(const QString &serverPath);
    // A free full path for the wanted one: the list's name rule, numbered when taken.
    virtual QString user_getFilename(const QString &wantedFullPath);

    // Completion of the transfers a list performs, on the main thread. A download into a local
    // path: its act (popAct of the path) says whom to tell.
    void downloadFileOk(const Item &item, const QString &localPath);
    void downloadFileError(const Item &item, const QString &localPath);
    // An upload of a local item: its act is kept under the item's full path.
    void uploadFileOk(const Item &localItem, const QString &serverPath);
    void uploadFileError(const Item &localItem);
    void deleteFileOk(const Item &item);
    void deleteFileError(const Item &item);

    // The failures overlay and the errors screen it opens.
    void showErrorsList();
    // A folder path with its closing "/", joined with a name.
    static QString inFolder(const QString &folder, const QString &name);

signals:
    void listFinished(); // after listOk or listError, for tests and benchmarks
    void operationFinished(); // a zip, unzip or picked file is stored and shown (or failed)

protected:
    QList<fileListBaseDelegate *> delegates;
    int donotuse = 0;
    // Why the running listing failed, set by a list that knows (main thread); empty: the
    // message is "Unable to connect.". Cleared when a listing starts.
    QString listFailure;
    void serverCopyOk(const Item &item, const QString &serverPath);
    void serverCopyError(const Item &item);
    void UILock(bool animated = true);
    void UILockAndLeftButton(bool animated = true);
    void UIUnlock(bool animated = true);
    // Adds items to m_fileList/m_title in the fixed group order; for user_list.
    void setGroups(const QList<Item> &items);
    void pushViewer(platform::ViewController *viewer);
    // After a cut is pasted: the source list's clipboard and the catalog's pointer to it empty.
    void emptyCutClipboard(fileListBase *source);
    // One picked file stored under the free name `target` gives for its kind (a picture at JPEG
    // quality 60, a movie as it is); "" when it is neither or could not be stored (logged).
    static QString storePicked(const QString &path, const std::function<QString(const QString &kind)> &target);
    // The list thread's end for a list whose user_list reads its own fields: its destructor
    // calls this first. A listing waiting in listOnMainThread is let go.
    void stopListing() { m_lister.stop(); }
    bool listingStopped() const { return m_lister.stopped(); }
    // A listing made by asynchronous requests on the main thread (FolderLister).
    bool listOnMainThread(const std::function<void()> &start) { return m_lister.listOnMainThread(start); }
    bool listed(bool ok, const std::function<void()> &keep = {}) { return m_lister.listed(ok, keep); }
    // Runs a job on the queue's worker, after the moves and copies given to it before.
    void runOnTransferWorker(std::function<void()> job) { m_transferWorker.post(std::move(job)); }
    // The item a menu command carries (QVariant::fromValue(item)), else m_curFile.
    Item menuItem(const QVariant &data) const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    // The rectangle the list fills; pages with a header move it down.
    virtual QRect listRect() const;
    void layoutList();
    // Row texts; a subclass may add its own.
    virtual void setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle);
    void redraw();
    // Shows these groups instead of the last listing's (a row removed, or nothing at all).
    void showGroups(const QList<Group> &groups, const QStringList &titles);
    // The selection marks of the cells on screen, without building them again.
    void refreshMarks();
    Item itemAt(int group, int row) const;
    // The edit-mode toolbar; a server offers fewer operations.
    virtual void buildEditToolbar();
    void setToolbar(const QList<platform::BarButtonItem *> &items);

private:
    QPointer<QWidget> m_titleViewBak;        // the title view to restore after a run
    // Counts one more item (before its entry is appended).
    void executeAdded(const Item &item);
    // Starts the next entry, or ends the run when none is left.
    void executeRunNextOne();
    // The start and the end of one item, on the main thread.
    void executeOneStart(const Item &item);
    void executeOneOk(const Item &item);
    // item may be null; a non-null item is listed in errorFiles.
    void executeOneError(const Item &item);
    // Total bytes of a file or of everything below a folder.
    static qint64 diskSize(const QString &path);
    // Whether the list's storage may take bytes more; says so when not.
    bool storageAllows(qint64 bytes, bool inclusive);
    // The bytes the list's disk may still take under its limit (0 when full), -1 when it has
    // no limit. O(files below m_path).
    qint64 storageRoom() const;
    // The storage limit's message, after a line of its own when there is one.
    void showStorageLimit(const QString &before = QString());
    void playWavFile();
    void showErrorBanner(int count);
    static QString getSameType(const QList<Item> &items);
    static QString getSameName(const QList<Item> &items);
    // A kind whose viewer is not there yet: logged and told in a short message.
    void viewerMissing(const QString &viewer, const Item &item);
    // Where viewers are pushed: pustNav, else this screen's own stack.
    platform::NavigationController *viewerStack() const;
    void operationMissing(const QString &operation);
    // Deletes the selection (a local list at once, a server's through the queue).
    void deleteSelected();
    void renameDone();
    Listing listOnce();
    void startListThread();
    // The end of a listing, on the main thread, with the value the list thread handed over.
    void takeListing(const Listing &listing);
    void listOk(const Listing &listing);
    // Shows what the failed listing left (a ".." row below the top) and why it failed.
    void listError(const Listing &listing);
    void refuse();
    void buildNormalToolbar();
    void rebuildSelectBar();
    platform::TableViewCell *makeRowCell(const Item &item, const QString &groupTitle);
    platform::TableViewCell *makeGridCell(int section, int row);
    void requestThumbnail(const Item &item, QWidget *target);
    int selectAllWith(const std::function<int(const Item &)> &wanted);
    // Keyboard (FileListKeys.cpp).
    bool takesKeysFrom(QWidget *receiver, int key) const;
    void moveCursor(int step);
    void setCursor(int section, int row);
    // The cursor row alone selected in edit mode, for a command that works on the selection.
    bool selectCursorIfNone();
    void goToParent();
    void goBack();
    int m_cursorSection = -1;
    int m_cursorRow = -1;

    platform::TableView *m_table = nullptr;
    platform::Toolbar *m_selectBar = nullptr;
    platform::View *m_waitView = nullptr;
    platform::Button *m_errorBanner = nullptr;
    QList<Group> m_shownList;
    QStringList m_shownTitle;
    FolderLister m_lister{this};

    // --- transfer queue ---
    void runNextEntry();
    void startEntry(const ExeEntry &entry);
    void countOff();
    void progressStart(int count);
    void progressEnd();
    // The act kept for a transfer in flight, taken back; none when it had none.
    std::optional<QueueAct> popQueueAct(const QString &path);
    void finishDownload(const Item &item, const QString &localPath, bool ok, bool prepared);
    void startMove(const ExeEntry &entry);
    // The queue's moves and copies run here, one at a time; ZIP and unzip have a worker of their
    // own, so neither waits for the other.
    WorkerThread m_transferWorker;
    bool m_inRunner = false;
    bool m_runAgain = false;

    // --- file operations ---
    void takeSelection(const QString &type);
    void buildRenameBar();
    void updateRenameBar();
    void layoutRenameBar(const QRect &area);
    void closeRename();
    // Lists again with every kind shown, then scrolls to the path.
    void listAndShow(const QString &fullPath);
    platform::Toolbar *m_renameBar = nullptr;
    platform::TextField *m_renameField = nullptr;
    QPointer<QWidget> m_picker;
    WorkerThread m_operationWorker;
};
