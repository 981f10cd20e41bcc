// The transfer queue of every list: entries run one at a time, progress in the title bar,
// failures collected for the errors screen. A local list runs moves and copies itself; a server
// browser plugs its transfers in through the user_ hooks and reports by the completion calls.
#include "browser/fileListBase.h"

#include "browser/TransferProgressView.h"
#include "browser/fileListBaseDelegate.h"
#include "browser/fileServerErrorsList.h"
#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/NetworkActivity.h"
#include "platform/SystemLog.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace platform;

const QString fileListBase::kErrorTitle = QStringLiteral("errorTitle");

namespace {
// Every user-facing text below goes through localizedString before it is shown or put into an
// item's actResultString.
const QString kSizeLimitText = QStringLiteral(
    "To avoid backup to iCloud takes prolonged time, the total size of files stored here must be less than 30MB.");
const QString kNoFolderUpload = QStringLiteral("The server does not support uploading a folder");
const QString kNoEmptyUpload = QStringLiteral("The server does not support uploading 0 byte file");
const QString kMoveFailed = QStringLiteral("The item could not be moved.");
const QString kCopyFailed = QStringLiteral("The item could not be copied.");
const QString kNoSource = QStringLiteral("The list the item came from is gone.");
// These log formats take the act's name from actName as %1; the failure logs take the source and
// target paths.
const QString kNoItemLog = QStringLiteral("queue: %1 without an item");
const QString kNotQueuedLog = QStringLiteral("queue: %1 is no act of the queue");
const QString kMoveFailedLog = QStringLiteral("move failed: %1 -> %2");
const QString kCopyFailedLog = QStringLiteral("copy failed: %1 -> %2");
// Both capacities are reserved only when the list is empty; neither caps how many entries or
// records a list holds.
constexpr int kSaveActCapacity = 3;
constexpr int kQueueCapacity = 30;
// A copy tells its bytes at most this often, so the title bar is not redrawn for every chunk.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
} // namespace

// ---------------------------------------------------------------- helpers

QString fileListBase::actName(QueueAct act)
{
    // These names are what saveAct stores and popQueueAct matches back to an act, so each must
    // stay distinct; an empty name would never match.
    switch (act) {
    case QueueAct::Download:
        return QStringLiteral("download");
    case QueueAct::Move:
        return QStringLiteral("move");
    case QueueAct::Upload:
        return QStringLiteral("upload");
    case QueueAct::UploadTemp:
        return QStringLiteral("uploadTemp");
    case QueueAct::Delete:
        return QStringLiteral("delete");
    case QueueAct::ServerCopy:
        return QStringLiteral("serverCopy");
    case QueueAct::DownloadToWaitUpload:
        return QStringLiteral("downloadToWaitUpload");
    case QueueAct::UploadLastAndDelete:
        return QStringLiteral("uploadLastAndDelete");
    case QueueAct::DownloadAndOpen:
        return QStringLiteral("downloadAndOpen");
    }
    return QString();
}

QString fileListBase::inFolder(const QString &folder, const QString &name)
{
    // Joins with exactly one slash: "/docs" and "/docs/" with "a.txt" both give "/docs/a.txt".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

qint64 fileListBase::diskSize(const QString &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The path is turned into the local file-name encoding before std::filesystem sees it.
    const fs::path root(QFile::encodeName(path).toStdString());
    // symlink_status does not follow a link, so a link given as the path is neither a regular file
    // nor a directory and counts 0 bytes.
    const fs::file_status st = fs::symlink_status(root, ec);
    if (ec)
        return 0;
    if (st.type() == fs::file_type::regular)
        return qint64(fs::file_size(root, ec));
    if (st.type() != fs::file_type::directory)
        return 0;
    qint64 total = 0;
    // The walk stops at the first iteration error, so an unreadable part can leave the total
    // short; folders that deny permission are skipped instead.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        // Links found in the tree are left out, since is_regular_file alone would follow them and
        // count their targets.
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto bytes = it->file_size(sizeError);
            // A file whose size cannot be read adds nothing rather than ending the walk.
            if (!sizeError)
                total += qint64(bytes);
        }
    }
    return total;
}

qint64 fileListBase::storageRoom() const
{
    // A negative sizeCount means no limit and yields -1; otherwise the room is floored at 0, so
    // sizeCount 100 with 120 used gives 0, not -20.
    if (sizeCount < 0)
        return -1;
    return std::max<qint64>(0, sizeCount - usedSize());
}

void fileListBase::showStorageLimit(const QString &before)
{
    const QString limit = localizedString(kSizeLimitText);
    // With text before it, the limit text follows on its own line; the message has no title.
    CVCShowMsg(QString(), before.isEmpty() ? limit : before + u'\n' + limit);
}

bool fileListBase::storageAllows(qint64 bytes, bool inclusive)
{
    const qint64 room = storageRoom();
    // Room -1 means no limit. With room 10, a paste of 10 bytes passes and one of 11 is refused,
    // while an inclusive check passes until room is 0.
    if (room < 0)
        return true;
    // New files are refused once the disk is full; pastes when they would overfill it.
    const bool allowed = inclusive ? room > 0 : bytes <= room;
    if (!allowed)
        showStorageLimit();
    return allowed;
}

// ---------------------------------------------------------------- the run

void fileListBase::executeAdded(const Item &)
{
    // Counts one more entry for the title-bar count; the view exists only while a run is showing
    // it.
    ++executeCount;
    if (m_progressView)
        m_progressView->add();
}

void fileListBase::queueEntry(fileListBase *con, QueueAct act, const Item &file, const QString &destPath)
{
    if (m_exeList.isEmpty())
        m_exeList.reserve(kQueueCapacity);
    executeAdded(file);
    // Entries run in the order appended, since runNextEntry always takes the first.
    m_exeList.append(ExeEntry{con, act, file, destPath});
}

void fileListBase::executeStart()
{
    // execute_t marks a run in progress; entries queued while it runs need no new start, since the
    // loop takes them from the same list when it gets there.
    if (m_exeList.isEmpty() || execute_t)
        return;
    execute_t = 1;
    // Listeners hear of the run before the first entry starts.
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorking(this);
    progressStart(executeCount);
    executeRunNextOne();
}

void fileListBase::progressStart(int count)
{
    auto *progress = new TransferProgressView();
    progress->setCount(count);
    // The current title view is kept aside, not deleted, so progressEnd can put it back.
    m_titleViewBak = navigationItem()->takeTitleView(this);
    m_progressView = progress;
    navigationItem()->setTitleView(progress);
}

void fileListBase::progressEnd()
{
    // Setting the saved view (or none) deletes the progress view.
    QWidget *saved = m_titleViewBak;
    m_titleViewBak = nullptr;
    navigationItem()->setTitleView(saved);
    m_progressView = nullptr;
}

// Reports can arrive inside the runner (a hook that answers at once); they then leave the next
// step to the loop here instead of nesting one level deeper for every item.
void fileListBase::executeRunNextOne()
{
    // A report that arrives while runNextEntry is still on the stack only sets m_runAgain, and the
    // outer loop then runs the next entry. A hook that calls executeOneOk at once makes three
    // entries run in three turns of this loop, not three nested calls.
    if (m_inRunner) {
        m_runAgain = true;
        return;
    }
    m_inRunner = true;
    do {
        m_runAgain = false;
        runNextEntry();
    } while (m_runAgain);
    m_inRunner = false;
}

void fileListBase::runNextEntry()
{
    // An emptied list ends the run through executeAllOk, which also resets the count and restores
    // the title.
    if (m_exeList.isEmpty()) {
        executeAllOk();
        return;
    }
    const ExeEntry entry = m_exeList.takeFirst();
    // Only moves and downloads are checked against the storage room: a local item by its size on
    // disk, a server item by its listed size, a null item as 0 bytes.
    if (entry.act == kActMove || entry.act == kActDownload) {
        const qint64 bytes = !entry.file ? 0
                             : entry.file->server.isEmpty() ? diskSize(entry.file->fullPath)
                                                            : qint64(entry.file->size);
        if (!storageAllows(bytes, false)) {
            // A refusal drops every entry left and ends the run; the dropped entries are not added
            // to errorFiles, and the message comes from storageAllows.
            m_exeList.clear();
            executeAllOk();
            return;
        }
    }
    startEntry(entry);
}

void fileListBase::startEntry(const ExeEntry &entry)
{
    const Item &item = entry.file;
    // This act uploads the file that the previous DownloadToWaitUpload entry left in lastDownload,
    // so that entry must come before it in the queue.
    if (entry.act == kActUploadLastAndDelete) {
        if (lastDownload.isEmpty()) {
            countOff(); // its download failed and is listed already
            executeRunNextOne();
            return;
        }
        auto local = std::make_shared<fileInfoCell>();
        local->initWithPath(lastDownload);
        lastDownload.clear(); // one upload per download
        executeOneStart(local);
        // It goes through this list's own user_upload; entry.con plays no part here.
        user_upload(local, entry.destPath, actName(kActUploadLastAndDelete));
        return;
    }
    if (!item) {
        // A null item counts as a failure without an entry in errorFiles, since executeOneError
        // skips a null item.
        systemLog(kNoItemLog.arg(actName(entry.act)));
        executeOneError(nullptr);
        return;
    }
    executeOneStart(item);
    switch (entry.act) {
    case QueueAct::Move:
        startMove(entry);
        return;
    case QueueAct::DownloadAndOpen: // a tap's fetch, which never goes through the queue
        systemLog(kNotQueuedLog.arg(actName(entry.act)));
        executeOneError(item);
        return;
    case QueueAct::Download:
    case QueueAct::DownloadToWaitUpload:
        // A download is done by the list it came from; if that list is gone, the item fails with a
        // reason set.
        if (!entry.con) {
            item->actResultString = localizedString(kNoSource);
            executeOneError(item);
            return;
        }
        // Pointing the source's downloadDest here makes finishDownload on the source report the
        // result to this list, which runs the queue.
        entry.con->downloadDest = this;
        entry.con->user_download(item, entry.destPath, actName(entry.act));
        return;
    case QueueAct::Upload:
        if (item->size < 1 || item->type == fileInfoCell::kTypeFolder) {
            // Refused before any request, with a reason of its own.
            item->actResultString = localizedString(item->type == fileInfoCell::kTypeFolder ? kNoFolderUpload
                                                                                              : kNoEmptyUpload);
            // The error comes on the next event-loop turn, after startEntry has returned, and is
            // dropped if the list is destroyed first.
            QPointer<fileListBase> self(this);
            QTimer::singleShot(0, this, [self, item] {
                if (self)
                    self->executeOneError(item);
            });
            return;
        }
        // No act name is recorded, so uploadFileOk and uploadFileError find none and leave the
        // local file alone.
        user_upload(item, entry.destPath, QString());
        return;
    case QueueAct::UploadTemp:
    case QueueAct::UploadLastAndDelete:
        // With the act name recorded, the upload's completion deletes the local file whether it
        // succeeded or not.
        user_upload(item, entry.destPath, actName(entry.act));
        return;
    case QueueAct::Delete: {
        const int deleted = user_delete(item);
        // A local delete is done when it returns; a server's reports by itself.
        if (server.isEmpty()) {
            if (deleted)
                executeOneOk(item);
            else
                executeOneError(item);
        }
        return;
    }
    case QueueAct::ServerCopy:
        // The result comes back through serverCopyOk or serverCopyError.
        user_serverFileCopy(item, entry.destPath);
        return;
    }
}

void fileListBase::countOff()
{
    // The count never goes below 0, so an extra report leaves it at 0.
    executeCount = std::max(0, executeCount - 1);
    if (m_progressView)
        m_progressView->remove();
}

void fileListBase::executeOneStart(const Item &item)
{
    // The network activity indicator is shown only for lists with a server, from here until the
    // item's report.
    if (!server.isEmpty())
        NetworkActivity::setVisible(true);
    if (m_progressView) {
        m_progressView->setMode(TransferProgressView::kBusy);
        m_progressView->setTitle(item ? item->fullName : QString());
    }
}

void fileListBase::executeOneOk(const Item &)
{
    if (!server.isEmpty())
        NetworkActivity::setVisible(false);
    if (!execute_t)
        return; // a late report after the run ended
    countOff();
    executeRunNextOne();
}

void fileListBase::executeOneError(const Item &item)
{
    if (!server.isEmpty())
        NetworkActivity::setVisible(false);
    // The failed item is kept for the errors screen even when the report comes after the run
    // ended.
    if (item)
        errorFiles.append(item);
    if (!execute_t)
        return;
    countOff();
    executeRunNextOne();
}

void fileListBase::executeAllOk()
{
    // Order matters: execute_t is cleared only after the listeners hear of the end, so an
    // executeStart made from fileServerWorkOk returns without starting; listStart comes last.
    executeCount = 0;
    progressEnd();
    for (fileListBaseDelegate *listener : delegates)
        listener->fileServerWorkOk(this);
    execute_t = 0;
    listStart();
}

void fileListBase::executeUploadTempFile(const Item &item)
{
    // The temp upload targets the current folder and joins a running run or starts one.
    queueEntry(this, kActUploadTemp, item, getCurPath());
    executeStart();
}

void fileListBase::saveAct(const QString &act, const QString &path)
{
    // Each record pairs a path with an act name; popAct takes the first record for a path, so two
    // records for one path come back in the order saved.
    if (saveFileAct.isEmpty())
        saveFileAct.reserve(kSaveActCapacity);
    saveFileAct.append({path, act});
}

QString fileListBase::popAct(const QString &path)
{
    for (qsizetype i = 0; i < saveFileAct.size(); ++i) {
        if (saveFileAct[i].first == path)
            return saveFileAct.takeAt(i).second;
    }
    // A path without a record gives an empty name, which popQueueAct turns into no act.
    return QStringLiteral("");
}

// ---------------------------------------------------------------- local workers

QString fileListBase::user_getFilename(const QString &wantedFullPath)
{
    fileInfoCell names;
    return names.getFilename(wantedFullPath);
}

void fileListBase::startMove(const ExeEntry &entry)
{
    // The source list's downloadDest points here, as it does for downloads.
    if (entry.con)
        entry.con->downloadDest = this;
    const Item item = entry.file;
    // The target keeps the item's name inside destPath, passed through user_getFilename.
    const QString target = user_getFilename(inFolder(entry.destPath, item->fullName));
    // The worker moves its own copy of the item; the shared one takes the new place on the main
    // thread, where the rows read it.
    auto moved = std::make_shared<fileInfoCell>(*item);
    QPointer<fileListBase> self(this);
    m_transferWorker.post([self, item, moved, target] {
        // A move across disks whose source resists removal is no finished move either.
        const bool ok = moved->tryMoveTo(target) && !fileInfoCell::testFile(item->fullPath);
        performOnMainThread([self, item, moved, target, ok] {
            // If the list was destroyed while the worker ran, the result is dropped and the item
            // is left as it was.
            if (!self)
                return;
            if (ok) {
                // Selection and the row's cell belong to the shown row, not to the file, so they
                // are kept across the copy of the moved data.
                const int selected = item->sel_t;
                const QPointer<QObject> cell = item->cell;
                *item = *moved;
                item->sel_t = selected;
                item->cell = cell;
                self->executeOneOk(item);
            } else {
                // The log gets both paths; the item gets a localized reason for the errors screen.
                systemLog(kMoveFailedLog.arg(item->fullPath, target));
                item->actResultString = localizedString(kMoveFailed);
                self->executeOneError(item);
            }
        });
    });
}

QString fileListBase::user_download(const Item &item, const QString &folder, const QString &act)
{
    // A local download is a copy made on the worker thread into folder under the item's name.
    const QString target = user_getFilename(inFolder(folder, item->fullName));
    // The act is recorded under the target path, the same path finishDownload later pops it by.
    if (!act.isEmpty())
        saveAct(act, target);
    QPointer<fileListBase> self(this);
    // Byte progress goes to the view of downloadDest, the list running the queue, or to this list
    // when none is set.
    QPointer<fileListBase> shown(downloadDest ? downloadDest.data() : this);
    const QString source = item->fullPath;
    // Bytes are shown for a file; a folder's many small files would spend more on counting.
    const qint64 total = item->type == fileInfoCell::kTypeFolder ? 0 : qint64(QFileInfo(source).size());
    m_transferWorker.post([self, shown, item, source, target, total] {
        auto last = std::chrono::steady_clock::now();
        // The callback drops calls within kProgressInterval of the last one passed on; at 100 ms a
        // ten-second copy sends about a hundred updates.
        const auto progress = [&](qint64 done) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < kProgressInterval)
                return;
            last = now;
            // Progress is handed to the main thread and dropped there if that list or its view is
            // gone.
            performOnMainThread([shown, done, total] {
                if (shown && shown->m_progressView)
                    shown->m_progressView->setBytes(done, total);
            });
        };
        fileInfoCell copying;
        copying.fullPath = source;
        const bool ok = copying.copyTo(target, progress);
        if (ok) {
            fileInfoCell copy;
            copy.initWithPath(target);
            copy.makeCache();
        }
        performOnMainThread([self, item, source, target, ok] {
            if (!self)
                return;
            if (!ok) {
                systemLog(kCopyFailedLog.arg(source, target));
                item->actResultString = localizedString(kCopyFailed);
            }
            // Passing prepared as true keeps finishDownload from making the cache a second time,
            // since the worker made it after a good copy.
            self->finishDownload(item, target, ok, true);
        });
    });
    return QStringLiteral("");
}

void fileListBase::user_upload(const Item &item, const QString &, const QString &act)
{
    // A local list has no server to send to.
    if (!act.isEmpty())
        saveAct(act, item->fullPath);
    // The failure comes on the next event-loop turn through uploadFileError, which pops the act
    // recorded above and so deletes the local file of a temp upload.
    QPointer<fileListBase> self(this);
    QTimer::singleShot(0, this, [self, item] {
        if (self)
            self->uploadFileError(item);
    });
}

int fileListBase::user_delete(const Item &item)
{
    // The item deletes itself, and the delete always counts as done.
    item->deleteThis();
    return 1;
}

void fileListBase::user_serverFileCopy(const Item &item, const QString &)
{
    // A local list cannot copy on a server, so the copy always fails on the next event-loop turn.
    QPointer<fileListBase> self(this);
    QTimer::singleShot(0, this, [self, item] {
        if (self)
            self->serverCopyError(item);
    });
}

void fileListBase::saveUpload(const QString &) {}

// ---------------------------------------------------------------- completion

void fileListBase::downloadFileOk(const Item &item, const QString &localPath)
{
    // With prepared false, finishDownload builds the cache of a queued download itself.
    finishDownload(item, localPath, true, false);
}

void fileListBase::downloadFileError(const Item &item, const QString &localPath)
{
    finishDownload(item, localPath, false, false);
}

std::optional<fileListBase::QueueAct> fileListBase::popQueueAct(const QString &path)
{
    const QString name = popAct(path);
    // Each act's name is compared in turn; an empty or unknown name gives no act.
    for (QueueAct act : {kActDownload, kActMove, kActUpload, kActUploadTemp, kActDelete, kActServerCopy,
                         kActDownloadToWaitUpload, kActUploadLastAndDelete, kActDownloadAndOpen})
        if (!name.isEmpty() && actName(act) == name)
            return act;
    return std::nullopt;
}

void fileListBase::finishDownload(const Item &item, const QString &localPath, bool ok, bool prepared)
{
    // A download with no recorded act takes none of the special paths below and is reported to
    // this list.
    const std::optional<QueueAct> act = popQueueAct(localPath);
    if (!ok) {
        // A failed queued download is reported to the list running the queue; a failed wait-upload
        // also clears that list's lastDownload, so the upload entry after it is only counted off.
        if ((act == kActDownload || act == kActDownloadToWaitUpload) && downloadDest) {
            if (act == kActDownloadToWaitUpload)
                downloadDest->lastDownload.clear(); // its upload half has nothing to send
            downloadDest->executeOneError(item);
            return;
        }
        if (act == kActDownloadToWaitUpload)
            lastDownload.clear();
        // A failed tap fetch unlocks the UI before it is listed as a failure.
        if (act == kActDownloadAndOpen)
            UIUnlock();
        executeOneError(item);
        return;
    }
    if (act == kActDownload && downloadDest) {
        // The cache is made only when the worker has not made it already.
        if (!prepared) {
            fileInfoCell copy;
            copy.initWithPath(localPath);
            copy.makeCache();
        }
        downloadDest->executeOneOk(item);
        return;
    }
    // A tap's fetch opens the file and unlocks the UI without any queue report.
    if (act == kActDownloadAndOpen) {
        auto opened = std::make_shared<fileInfoCell>();
        opened->initWithPath(localPath);
        opened->makeCache();
        // The list's own viewers: a server browser's openFile would fetch the file again.
        fileListBase::openFile(opened);
        UIUnlock();
        return;
    }
    if (act == kActDownloadToWaitUpload) {
        // The path is stored where the next UploadLastAndDelete entry will read it.
        fileListBase *waiting = downloadDest ? downloadDest.data() : this;
        waiting->lastDownload = localPath;
        waiting->executeOneOk(item);
        return;
    }
    executeOneOk(item);
}

void fileListBase::uploadFileOk(const Item &localItem, const QString &serverPath)
{
    // The act is found by the local path it was saved under; temp files and wait-upload copies are
    // deleted after the upload, on success here and on failure below.
    const std::optional<QueueAct> act = popQueueAct(localItem->fullPath);
    if (!serverPath.isEmpty())
        saveUpload(serverPath);
    if (act == kActUploadLastAndDelete || act == kActUploadTemp)
        localItem->deleteThis();
    executeOneOk(localItem);
}

void fileListBase::uploadFileError(const Item &localItem)
{
    const std::optional<QueueAct> act = popQueueAct(localItem->fullPath);
    if (act == kActUploadLastAndDelete || act == kActUploadTemp)
        localItem->deleteThis();
    executeOneError(localItem);
}

void fileListBase::deleteFileOk(const Item &item)
{
    executeOneOk(item);
}

void fileListBase::deleteFileError(const Item &item)
{
    executeOneError(item);
}

void fileListBase::serverCopyOk(const Item &item, const QString &serverPath)
{
    if (!serverPath.isEmpty())
        saveUpload(serverPath);
    executeOneOk(item);
}

void fileListBase::serverCopyError(const Item &item)
{
    executeOneError(item);
}

// ---------------------------------------------------------------- errors

void fileListBase::showErrorsList()
{
    auto *errors = new fileServerErrorsList();
    // The nib depends on tablet or phone, and the screen gets this list as con before it is shown
    // modally in its own navigation controller.
    errors->setNibName(Idiom::isTablet() ? fileServerErrorsList::kNibTablet : fileServerErrorsList::kNibPhone);
    errors->con = this;
    presentModalViewController(new NavigationController(errors), true);
}
