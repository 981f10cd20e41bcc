#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/CustomizeViewController.h"
#include "viewers/DlgTextEditDelegate.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class fileInfoCell;
class fileListBaseDelegate;

namespace platform {
class BarButtonItem;
class Button;
class Label;
class NavigationController;
class ViewController;
class TableView;
class TableViewCell;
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
    static const QString kErrorBanner;
    static const QString kParentName; // ".."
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
    QList<Group> m_fileList; // written by user_list on the list thread
    QStringList m_title;
    long fileCount = 0;
    int root_t = 0;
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
    int list_needed = 0;
    QList<fileListBaseDelegate *> delegates;
    QString folderPassword = QStringLiteral("");
    int donotuse = 0;
    QString filterSymbol;
    QString filterName;
    QString server = QStringLiteral("");
    QString m_tempPath = QStringLiteral("");
    qint64 sizeCount = -1;
    qint64 sizeUsed = 0;
    int relistAtViewWillAppear = 0;
    QStringList errorFiles; // the queue's failures, shown once per listing
    QPointer<platform::NavigationController> pustNav;
    QPointer<QWidget> menuAtView;
    QPointer<platform::Toolbar> toolbar;
    QPointer<platform::BarButtonItem> m_addFolderItem, m_addTextItem, m_addCameraItem, m_addPhotoItem, m_pasteItem,
        m_deleteItem, m_sendItem, m_cutItem, m_copyItem, m_renameItem, m_zipItem, m_actItem;

    // --- listing ---
    // Virtual: a list may show something else than a listing (My Files' disk rows).
    virtual void listStart();
    // The listing hook, on the list thread; nonzero on success. The base empties the groups.
    virtual int user_list();
    void listOk(int result);
    void listError();
    QString getCurPath() const;
    virtual void user_openFolder(const Item &item);
    virtual void user_parentFolder(const Item &item);
    // Adds items to m_fileList/m_title in the fixed group order; for user_list.
    void setGroups(const QList<Item> &items);
    void filterByType(const QString &kind);
    void findAndShow(const QString &fullPath);

    // --- opening ---
    virtual int openFile(const Item &item);
    QStringList user_getAllImages(const QString &folder, const QString &frist) const;
    // A kind whose viewer is not there yet: logged and told in a short message.
    void viewerMissing(const QString &viewer, const Item &item);
    // Where viewers are pushed: pustNav, else this screen's own stack.
    platform::NavigationController *viewerStack() const;
    void pushViewer(platform::ViewController *viewer);
    // The text editor on a ".txt" item of this list (the "editText" command).
    void editText(const Item &item);
    void dlgTextEditDone(DlgTextEdit *editor) override;
    void dlgTextEditCancel(DlgTextEdit *editor) override;

    // --- selection ---
    QList<Item> getSelectedFiles() const;
    int selectAFile(const Item &item, int select);
    static QString getSameType(const QList<Item> &items);
    static QString getSameName(const QList<Item> &items);
    void selectCommand(const QString &identifier);

    // --- modes and bars ---
    virtual void toNormalMode();
    virtual void toEditMode();
    void updateButton();
    void UILock(bool animated = true);
    void UILockAndLeftButton(bool animated = true);
    void UIUnlock(bool animated = true);
    void showErrorBanner(int count);
    void playWavFile();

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
    virtual void onAddCamera() { operationMissing(QStringLiteral("onAddCamera")); }
    virtual void onAddPhoto() { operationMissing(QStringLiteral("onAddPhoto")); }
    virtual void onPaste() { operationMissing(QStringLiteral("onPaste")); }
    virtual void onDelete() { operationMissing(QStringLiteral("onDelete")); }
    virtual void onSend() { operationMissing(QStringLiteral("onSend")); }
    virtual void onCut() { operationMissing(QStringLiteral("onCut")); }
    virtual void onCopy() { operationMissing(QStringLiteral("onCopy")); }
    virtual void onRename() { operationMissing(QStringLiteral("onRename")); }
    virtual void onZip() { operationMissing(QStringLiteral("onZip")); }
    virtual void onAction() { operationMissing(QStringLiteral("onAction")); }
    void operationMissing(const QString &operation);
    // The bytes taken below m_path, every file counted, folders entered (the storage limit of a
    // disk with a sizeCount). O(files below m_path).
    virtual qint64 usedSize() const;
    // Whether the clipboard holds a list (Paste enabled).
    virtual bool clipboardHasItems() const { return false; }
    // A list that never edits (the recent files) shows no toolbar.
    virtual bool usesToolbar() const { return true; }

signals:
    void listFinished(); // after listOk or listError, for tests and benchmarks

protected:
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

private:
    void runListThread();
    void startListThread();
    void refuse();
    void buildNormalToolbar();
    void buildEditToolbar();
    void setToolbar(const QList<platform::BarButtonItem *> &items);
    void rebuildSelectBar();
    platform::TableViewCell *makeRowCell(const Item &item, const QString &groupTitle);
    platform::TableViewCell *makeGridCell(int section, int row);
    void requestThumbnail(const Item &item, QWidget *target);
    int selectAllWith(const std::function<int(const Item &)> &wanted);

    platform::TableView *m_table = nullptr;
    platform::Toolbar *m_selectBar = nullptr;
    platform::View *m_waitView = nullptr;
    platform::Button *m_errorBanner = nullptr;
    QList<Group> m_shownList;
    QStringList m_shownTitle;
    std::thread m_listThread;
};
