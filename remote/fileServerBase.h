#pragma once

#include "browser/fileListBase.h"

#include <QStringList>

class QTimer;
namespace platform {
class Label;
}

#include <thread>

class fileServerBaseDelegate;

// The screen that browses one remote account: a file list whose items stand for files on a
// server. It keeps what the server kinds share (login on a thread with listeners, the naming
// of files sent to a server, opening by download) and leaves the protocol to the hooks that
// each kind overrides.
class fileServerBase : public fileListBase
{
    Q_OBJECT
public:
    static constexpr int kLastUploadCapacity = 3;
    static constexpr int kMaxNumber = 1000;

    explicit fileServerBase(QWidget *parent = nullptr);
    ~fileServerBase() override;

    QString m_username = QStringLiteral("");
    QString m_password = QStringLiteral("");
    QString authorizationCode;
    QString accessToken;
    double accessTokenExpires = 0;
    QString refreshToken;
    QStringList lastUpload;
    int canDeleteFolder = 0;
    int canCopy = 0;

    // --- hooks of the server kinds ---
    // On the login thread: null on success, else the text to show.
    virtual QString user_login() { return QString(); }
    virtual void loginStart(const QString &username, const QString &password);
    // Creates a folder of that name in the current folder; an empty name does nothing.
    virtual void user_createFolder(const QString &name) { (void)name; }
    virtual void getSizeStart() {}
    virtual void setServerUrl(const QString &url) { (void)url; }
    QString user_getFilename(const QString &wanted) override;

    // --- shared operations ---
    void setUsername(const QString &username, const QString &password);
    void loginOk();
    void loginError(const QString &error);
    void setDefaultPath(const QString &path);
    int testFile(const QString &serverPath) const;
    void saveUpload(const QString &serverPath) override;
    void saveUploadFromList();
    void saveUploadsClear();
    QStringList user_getAllImages(const QString &folder, const QString &frist) const;
    // The local folder where tapped files are fetched to be opened.
    static QString openFolder();

    void user_openFolder(const Item &item) override;
    void user_parentFolder(const Item &item) override;
    int openFile(const Item &item) override;
    // A tapped file that could not be fetched: said at once, not only in the errors list.
    void downloadToOpenFailed(const QString &error);

    QList<fileServerBaseDelegate *> serverListeners() const;

    // --- the queue's work on a server ---
    // Local items are uploaded; another list's server items come through the temporary folder;
    // items of this very account are copied by the server when it can.
    void onPaste() override;
    // A run's end also forgets the names taken during it.
    void executeAllOk() override;
    // New text, photos and videos go up from the home's "tmp" folder and are deleted there.
    void dlgTextEditDone(DlgTextEdit *editor) override;
    void imagePickerController(const QStringList &picked) override;
    // Base names of new pictures and movies.
    static const QString kPictureName; // "IMG"
    static const QString kMovieName;   // "Video"

    // --- the screen ---
    static const QString kDeleteAtRightButton; // the row menu's "Delete"
    static const QString kTopView;             // the pull-to-refresh strip
    static constexpr int kPullThreshold = 80;  // pulled this far past the top, a release lists again
    // The row's detail button: a menu with Delete and Cancel.
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    // Folders are selected only where the server deletes them.
    int selectAFile(const Item &item, int select) override;
    void toEditMode() override;
    // The list pulled y points past its top (y < 0) while the user holds it; release ends the pull.
    void pullMoved(double y);
    void pullReleased();
    bool refreshPending() const { return m_refreshPending; }
    platform::Label *topView() const { return m_topView; }
    static const QString kBackground; // the picture behind the list

signals:
    void loginFinished(bool ok); // after the listeners heard, for tests

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void buildEditToolbar() override;
    void setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearCurrent();
    std::thread m_loginThread;
    platform::Label *m_topView = nullptr;
    QWidget *m_background = nullptr;
    bool m_refreshPending = false;
    bool m_dragging = false;
    double m_dragStart = 0;
    double m_wheelPull = 0;
    QTimer *m_wheelEnd = nullptr;
};
