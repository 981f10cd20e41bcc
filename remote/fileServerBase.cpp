/*
 * Holds what every remote browser shares. Login runs user_login on a worker thread, and the result
 * is passed back to the main thread for the listeners. Names for uploads avoid the reserved
 * characters and names and any path taken in the current run, kept in lastUpload. Folder moves
 * push or pop m_folderList and list again. Pasting, new text and picked photos become queue
 * entries, started by executeStart.
 */
#include "remote/fileServerBase.h"

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "remote/fileServerBaseDelegate.h"
#include "viewers/DlgTextEdit.h"

#include <QDir>
#include <QPointer>

const QString fileServerBase::kPictureName = QStringLiteral("IMG");
const QString fileServerBase::kMovieName = QStringLiteral("Video");

namespace {
const QString kSlash = QStringLiteral("/");
const QString kRoot = QStringLiteral("/");
const QString kParent = QStringLiteral("..");
const QString kTmpJpg = QStringLiteral("%1/tmp/%2.jpg");
const QString kTmpMov = QStringLiteral("%1/tmp/%2.mov");
} // namespace

fileServerBase::fileServerBase(QWidget *parent) : fileListBase(parent)
{
    // user_getFilename replaces each character of filterSymbol and looks names up in filterName
    // wrapped in commas, as ",name,".
    filterSymbol = QLatin1String(EntryName::kReservedCharacters);
    filterName = QLatin1String(EntryName::kReservedNames);
    m_path = kRoot;
}

// Joining is needed because destroying a joinable std::thread calls std::terminate; it blocks
// until user_login returns.
fileServerBase::~fileServerBase()
{
    // The login thread reports through a guarded pointer; its answer finds no browser.
    if (m_loginThread.joinable())
        m_loginThread.join();
}

QList<fileServerBaseDelegate *> fileServerBase::serverListeners() const
{
    // A copy, so loginOk and loginError can walk it while listeners leave delegates.
    QList<fileServerBaseDelegate *> out;
    for (fileListBaseDelegate *listener : delegates)
        if (auto *server = dynamic_cast<fileServerBaseDelegate *>(listener))
            out << server;
    return out;
}

// ---------------------------------------------------------------- login

void fileServerBase::setUsername(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
}

void fileServerBase::loginStart(const QString &username, const QString &password)
{
    setUsername(username, password);
    // At most one login thread: an earlier one is joined first, since assigning to a joinable
    // std::thread terminates.
    if (m_loginThread.joinable())
        m_loginThread.join();
    QPointer<fileServerBase> self(this);
    m_loginThread = std::thread([this, self] {
        const QString error = user_login();
        performOnMainThread([self, error] {
            if (!self)
                return;
            // Success is a null string only: an empty but non-null QString("") still goes to
            // loginError, with empty text.
            if (error.isNull())
                self->loginOk();
            else
                self->loginError(error);
        });
    });
}

void fileServerBase::loginOk()
{
    // A listener may stop listening while it is told.
    for (fileServerBaseDelegate *listener : serverListeners())
        if (delegates.contains(listener))
            listener->fileServerLoginOk(this);
    emit loginFinished(true);
}

void fileServerBase::loginError(const QString &error)
{
    for (fileServerBaseDelegate *listener : serverListeners())
        if (delegates.contains(listener))
            listener->fileServerLoginError(this, error);
    emit loginFinished(false);
}

void fileServerBase::setDefaultPath(const QString &path)
{
    m_tempPath = path;
    // Creates the folder and its parents.
    QDir().mkpath(path);
}

// ---------------------------------------------------------------- names

int fileServerBase::testFile(const QString &serverPath) const
{
    // Case-insensitive: "/a/Photo.jpg" counts as taken by "/A/photo.JPG". Returns 1 or 0.
    for (const QString &taken : lastUpload)
        if (taken.compare(serverPath, Qt::CaseInsensitive) == 0)
            return 1;
    return 0;
}

void fileServerBase::saveUpload(const QString &serverPath)
{
    // Room for three on the first entry; the list still grows past it.
    if (lastUpload.isEmpty())
        lastUpload.reserve(kLastUploadCapacity);
    lastUpload.append(serverPath);
}

void fileServerBase::saveUploadFromList()
{
    // Every shown name but ".." is taken, so new uploads number around files already in the
    // folder.
    for (const Group &group : shownGroups())
        for (const Item &item : group)
            if (item->fullName != kParent)
                saveUpload(item->fullPath);
}

void fileServerBase::saveUploadsClear()
{
    lastUpload.clear();
}

QString fileServerBase::user_getFilename(const QString &wanted)
{
    fileInfoCell item;
    item.initWithServer(server, wanted);
    QString folder = item.path;
    if (!folder.endsWith(kSlash))
        folder += kSlash;
    QString base = item.filename;
    const QString extension = item.externsion.toLower();
    // E.g. if ':' is in filterSymbol, "a:b" becomes "a_b".
    for (QChar symbol : filterSymbol)
        base.replace(symbol, QLatin1Char('_'));
    const QString key = extension.isEmpty() ? base : QStringLiteral("%1.%2").arg(base, extension);
    // The lowercased full name, extension included, is checked; a match gets a leading underscore.
    if (filterName.contains(QStringLiteral(",%1,").arg(key.toLower())))
        base = QStringLiteral("_%1").arg(base);
    auto candidate = [&](int number) {
        const QString numbered = number == 0 ? base : QStringLiteral("%1 %2").arg(base).arg(number);
        return extension.isEmpty() ? folder + numbered : QStringLiteral("%1%2.%3").arg(folder, numbered, extension);
    };
    QString name = candidate(0);
    // If "/docs/a_b.txt" is taken, "/docs/a_b 1.txt", "/docs/a_b 2.txt" and so on are tried; the
    // loop stops after trying number 999 and returns it even if it is taken.
    for (int i = 1; testFile(name) && i < kMaxNumber; ++i)
        name = candidate(i);
    return name;
}

QStringList fileServerBase::user_getAllImages(const QString &folder, const QString &frist) const
{
    (void)folder;
    // Only the given file; the folder is not read.
    return {frist};
}

// ---------------------------------------------------------------- folders and taps

void fileServerBase::user_openFolder(const Item &item)
{
    // Pushes the folder, with a trailing slash, on the stack that user_parentFolder pops, then
    // lists again.
    m_folderList.append(item->fullPath + kSlash);
    listStart();
}

void fileServerBase::user_parentFolder(const Item &item)
{
    (void)item;
    // At the root the stack is empty: nothing is popped, but the list is read again.
    if (!m_folderList.isEmpty())
        m_folderList.removeLast();
    listStart();
}

QString fileServerBase::openFolder()
{
    return (Paths::twoDisks() ? Paths::wifiDisk() : Paths::documents()) + kSlash;
}

int fileServerBase::openFile(const Item &item)
{
    // Folders, ".." included, count as handled (1). Types other than text and image give 0, and
    // the screen is not locked.
    if (item->type == fileInfoCell::kTypeFolder) {
        if (item->fullName == kParent)
            user_parentFolder(item);
        else
            user_openFolder(item);
        return 1;
    }
    if (item->type != fileInfoCell::kTypeText && item->type != fileInfoCell::kTypeImage)
        return 0;
    UILockAndLeftButton();
    // The screen is locked before the download starts; the file is fetched to openFolder with the
    // download-and-open action.
    user_download(item, openFolder(), actName(kActDownloadAndOpen));
    return 1;
}

void fileServerBase::downloadToOpenFailed(const QString &error)
{
    systemLog(QStringLiteral("fileServerBase: download to open failed: %1").arg(error));
    CVCShowMsg(QString(), error);
}

// ---------------------------------------------------------------- the queue's work

void fileServerBase::onPaste()
{
    fileListBase *source = clipboardList();
    // With no source list or nothing copied, no queue run starts.
    if (!source || source->m_copyList.isEmpty())
        return;
    // The names already shown are taken first, so pasted files get free names.
    saveUploadFromList();
    const QString here = getCurPath();
    for (const Item &item : std::as_const(source->m_copyList)) {
        // A source with an empty server is a local list, so its items go up directly.
        if (source->server.isEmpty()) {
            queueEntry(source, kActUpload, item, here);
        } else if (source == this && canCopy == 1) {
            queueEntry(source, kActServerCopy, item, here);
        } else {
            // Two steps: download into this browser's temporary folder, then upload the last
            // download from there and delete it; the second entry has no source and no item.
            queueEntry(source, kActDownloadToWaitUpload, item, m_tempPath);
            queueEntry(nullptr, kActUploadLastAndDelete, nullptr, here);
        }
    }
    // A cut uploads copies: the local files stay, and the clipboard is emptied at once.
    if (source->m_copyType == kCopyTypeMove)
        emptyCutClipboard(source);
    executeStart();
}

void fileServerBase::executeAllOk()
{
    // Cleared before the base runs, so the next run starts with no taken names.
    saveUploadsClear();
    fileListBase::executeAllOk();
}

void fileServerBase::dlgTextEditDone(DlgTextEdit *editor)
{
    const QString written = editor->resultName;
    // An editor with no result name uploads nothing.
    if (written.isEmpty())
        return;
    saveUploadFromList();
    auto item = std::make_shared<fileInfoCell>();
    item->initWithPath(written);
    executeUploadTempFile(item);
}

void fileServerBase::imagePickerController(const QStringList &picked)
{
    saveUploadFromList();
    const QString home = Paths::home();
    // The tmp folder must exist before the picked files are stored there.
    QDir().mkpath(home + QStringLiteral("/tmp"));
    fileInfoCell names;
    for (const QString &path : picked) {
        const QString stored = storePicked(path, [&](const QString &kind) {
            // Images are named from "<home>/tmp/IMG.jpg" and anything else from
            // "<home>/tmp/Video.mov", through getFilename.
            return names.getFilename(kind == fileInfoCell::kTypeImage ? kTmpJpg.arg(home, kPictureName)
                                                                      : kTmpMov.arg(home, kMovieName));
        });
        // A file that could not be stored is skipped; the others still go.
        if (stored.isEmpty())
            continue;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(stored);
        queueEntry(this, kActUploadTemp, item, getCurPath());
    }
    // Runs once for the whole batch, even when nothing was queued.
    executeStart();
}
