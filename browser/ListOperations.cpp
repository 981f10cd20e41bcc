// The user's file operations on a list: the clipboard and paste, delete, rename, ZIP and unzip,
// sending by mail, new text, and pictures and movies picked from the Pictures folder.
#include "browser/fileListBase.h"

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/SystemLog.h"
#include "platform/ZipArchive.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using namespace platform;

// Copy and move are the two clipboard kinds in m_copyType; onPaste queues a move for kCopyTypeMove
// and a download for any other kind.
const QString fileListBase::kCopyTypeCopy = QStringLiteral("copy");
const QString fileListBase::kCopyTypeMove = QStringLiteral("move");
const QString fileListBase::kDeleteCommand = QStringLiteral("delete");
const QString fileListBase::kSendCommand = QStringLiteral("send");
const QString fileListBase::kZipCommand = QStringLiteral("zip");
const QString fileListBase::kCancelCommand = QStringLiteral("cancel");
const QString fileListBase::kRenameBar = QStringLiteral("renameBar");
const QString fileListBase::kRenameField = QStringLiteral("renameField");
const QString fileListBase::kRenameDone = QStringLiteral("renameDone");
const QString fileListBase::kRenameCancel = QStringLiteral("renameCancel");
const QString fileListBase::kMailProgram = QStringLiteral("xdg-email");

namespace {
const QString kDeleteQuestion = QStringLiteral("Do you want to delete the selected items?");
const QString kDeleteTitle = QStringLiteral("Delete");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kSendTitle = QStringLiteral("Send");
const QString kZipTitle = QStringLiteral("Zip");
const QString kRenameTitle = QStringLiteral("Rename");
const QString kDoneTitle = QStringLiteral("Done");
const QString kNewName = QStringLiteral("New Name");
// "%@" in these keys is replaced after translation, by withArgument or by replace.
const QString kReservedCharacters =
    QStringLiteral("The following characters are reserved and cannot be used in a file name: %@");
const QString kReservedName = QStringLiteral("This file name is not available for use, please try another name.");
const QString kMailText = QStringLiteral("File from Marlow for iOS.");
const QString kNoMailProgram = QStringLiteral("No mail program is available to send files.");
const QString kNoSpaceToUnzip = QStringLiteral("There is not enough free space to unzip this archive.");
const QString kExpandsTo = QStringLiteral("This archive expands to %@.");
const QString kNotAnArchive = QStringLiteral("This file is not a ZIP archive, or it is damaged.");
const QString kUnzipFailed = QStringLiteral("The archive could not be unpacked.");
const QString kStoppedAt = QStringLiteral("It stopped at %@.");
const QString kSkippedEntries =
    QStringLiteral("Items left out of the archive (%@), as they would reach outside its folder:");
const QString kMoreSkipped = QStringLiteral("and %@ more");
const QString kRenameFailed = QStringLiteral("The item could not be renamed.");
const QString kZipFailed = QStringLiteral("The archive could not be made.");
const QString kNotRead = QStringLiteral("%@ could not be read.");
constexpr int kSkippedShown = 5;    // names listed in the message; the rest are counted
constexpr int kShownNameLength = 60; // a longer name is shortened in its middle
const QString kPictureName = QStringLiteral("IMG");
const QString kMovieName = QStringLiteral("Video");
const QString kPickerFilter = QStringLiteral("Images and movies");
const QString kZipPattern = QStringLiteral("%1%2.zip");
const QString kJpgPattern = QStringLiteral("%1%2.jpg");
const QString kMovPattern = QStringLiteral("%1%2.mov");
const QString kAllKinds = QStringLiteral("all");
// Picked pictures are stored as JPEG at quality 60.
const char kJpegFormat[] = "jpg";
constexpr int kJpegQuality = 60;
constexpr int kRenameFieldHeight = 30;
constexpr int kRenameBarReserve = 235; // the two buttons and the title beside the field
// The picker offers these patterns; storePicked keeps only files that typeFromName reports as
// image or video.
const QStringList kPickedPatterns = {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.bmp", "*.heic", "*.webp", "*.mov",
                                     "*.mp4", "*.m4v", "*.3gp", "*.avi", "*.mkv"};
const QString kRenameLog = QStringLiteral("rename failed: %1 -> %2");
const QString kZipLog = QStringLiteral("zip failed: %1");
const QString kUnzipLog = QStringLiteral("unzip failed: %1");
const QString kMailLog = QStringLiteral("xdg-email: %1");
const QString kPickedLog = QStringLiteral("picked media not stored: %1");

QString withArgument(const QString &key, const QString &argument)
{
    // Localizes first and then replaces every "%@", so a translation may put the argument
    // anywhere.
    return localizedString(key).replace(QStringLiteral("%@"), argument);
}

// A name from an archive as a message may show it: on one line and of a readable length.
QString shownName(QString name)
{
    // Control characters become "?". Example: a 100-character name keeps its first 30 and last 30
    // characters around an ellipsis, 61 in all.
    for (QChar &c : name)
        if (EntryName::isControl(c.unicode()))
            c = u'?';
    if (name.size() > kShownNameLength) {
        const qsizetype half = kShownNameLength / 2;
        name = name.left(half) + QChar(0x2026) + name.right(half);
    }
    return name;
}

// The message for an unpacking that did not go as the archive asked, "" when it did.
QString unzipMessage(ZipArchive::UnzipResult result, const ZipArchive::UnzipReport &report)
{
    switch (result) {
    case ZipArchive::UnzipResult::Ok: {
        // Example: 8 skipped names give the count line, five names and "and 3 more".
        if (report.skipped.isEmpty())
            return QString();
        QStringList lines{withArgument(kSkippedEntries, QString::number(report.skipped.size()))};
        for (const QString &name : report.skipped.mid(0, kSkippedShown))
            lines << shownName(name);
        if (report.skipped.size() > kSkippedShown)
            lines << withArgument(kMoreSkipped, QString::number(report.skipped.size() - kSkippedShown));
        return lines.join(u'\n');
    }
    case ZipArchive::UnzipResult::NoSpace:
        return localizedString(kNoSpaceToUnzip);
    case ZipArchive::UnzipResult::CannotOpen:
        return localizedString(kNotAnArchive);
    case ZipArchive::UnzipResult::Failed:
        return report.failedEntry.isEmpty()
                   ? localizedString(kUnzipFailed)
                   : localizedString(kUnzipFailed) + u'\n' + withArgument(kStoppedAt, shownName(report.failedEntry));
    case ZipArchive::UnzipResult::OverLimit:
        // OverLimit yields no text here, as unzipFile already showed the storage limit.
        break; // told with the disk's limit
    }
    return QString();
}

// The last component of a folder path, "/" closing it or not.
QString folderName(QString folder)
{
    // Example: "/a/b//" gives "b"; the loop stops at one character, so "/" gives "".
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder.mid(folder.lastIndexOf('/') + 1);
}

} // namespace

// ---------------------------------------------------------------- clipboard

fileListBase *fileListBase::clipboardList()
{
    fileInfo *catalog = fileInfo::instance();
    // The clipboard's items live in the list that last copied or cut, which the catalog names; it
    // is null with no catalog or when that object is not a list.
    return catalog ? qobject_cast<fileListBase *>(catalog->m_copyCon.data()) : nullptr;
}

bool fileListBase::clipboardHasItems() const
{
    const fileListBase *source = clipboardList();
    return source && !source->m_copyList.isEmpty();
}

void fileListBase::takeSelection(const QString &type)
{
    // An empty selection leaves the clipboard as it was.
    const QList<Item> selected = getSelectedFiles();
    if (selected.isEmpty())
        return;
    // A later copy or cut from any list replaces the clipboard.
    if (fileListBase *previous = clipboardList(); previous && previous != this) {
        previous->m_copyList.clear();
        previous->m_copyType = QStringLiteral("");
    }
    m_copyList = selected;
    m_copyType = type;
    if (fileInfo *catalog = fileInfo::instance())
        catalog->m_copyCon = this;
    toNormalMode();
}

void fileListBase::onCopy()
{
    takeSelection(kCopyTypeCopy);
}

void fileListBase::onCut()
{
    takeSelection(kCopyTypeMove);
}

void fileListBase::onPaste()
{
    fileListBase *source = clipboardList();
    if (!source || source->m_copyList.isEmpty())
        return;
    // A move empties the clipboard before the queue runs, so a second paste does nothing; a copy
    // stays for repeated pastes.
    const bool move = source->m_copyType == kCopyTypeMove;
    for (const Item &item : std::as_const(source->m_copyList))
        queueEntry(source, move ? kActMove : kActDownload, item, getCurPath());
    if (move)
        emptyCutClipboard(source);
    executeStart();
}

void fileListBase::emptyCutClipboard(fileListBase *source)
{
    // Clears the catalog's pointer too, so clipboardList returns null afterwards.
    source->m_copyList.clear();
    source->m_copyType = QStringLiteral("");
    if (fileInfo *catalog = fileInfo::instance())
        catalog->m_copyCon = nullptr;
    updateButton();
}

// ---------------------------------------------------------------- delete

void fileListBase::onDelete()
{
    // Deleting asks first; the menu's kDeleteCommand reaches deleteSelected through
    // CVCuser_onMenu.
    if (getSelectedFiles().isEmpty())
        return;
    CVCMenuReset();
    CVCMenuAdd(kDeleteCommand, localizedString(kDeleteTitle), QVariant());
    CVCMenuAdd(kCancelCommand, localizedString(kCancelTitle), QVariant());
    if (Idiom::isTablet())
        CVCMenuShowFromBarButtonItem(m_deleteItem, localizedString(kDeleteQuestion), 0);
    else
        CVCMenuShow(localizedString(kDeleteQuestion), 0);
}

void fileListBase::deleteSelected()
{
    const QList<Item> selected = getSelectedFiles();
    // A local list (empty server) deletes at once and lists again; a server list queues one delete
    // per item and starts the queue.
    if (server.isEmpty()) {
        for (const Item &item : selected)
            user_delete(item);
        toNormalMode();
        listStart();
        return;
    }
    for (const Item &item : selected)
        queueEntry(this, kActDelete, item, QString());
    toNormalMode();
    executeStart();
}

void fileListBase::onAction()
{
    CVCMenuReset();
    CVCMenuAdd(kSendCommand, localizedString(kSendTitle), QVariant());
    CVCMenuAdd(kZipCommand, localizedString(kZipTitle), QVariant());
    CVCMenuAdd(kCancelCommand, localizedString(kCancelTitle), QVariant());
    // -1 marks no entry as destructive.
    CVCMenuShow(QString(), -1);
}

void fileListBase::CVCuser_onMenu(const QString &identifier, const QVariant &data)
{
    // Cancel matches no command here, so it does nothing.
    Q_UNUSED(data);
    if (identifier == kDeleteCommand)
        deleteSelected();
    else if (identifier == kSendCommand)
        onSend();
    else if (identifier == kZipCommand)
        onZip();
}

// ---------------------------------------------------------------- rename

void fileListBase::onRename()
{
    if (getSelectedFiles().isEmpty())
        return;
    // The rename field is emptied and focused for a fresh name.
    rename_t = 1;
    updateButton();
    if (m_renameField) {
        m_renameField->clear();
        m_renameField->becomeFirstResponder();
    }
}

void fileListBase::buildRenameBar()
{
    m_renameBar = new Toolbar(view());
    m_renameBar->setObjectName(kRenameBar);
    m_renameBar->setBarStyle(1);
    auto *cancel = BarButtonItem::withTitle(localizedString(kCancelTitle), BarButtonItem::Bordered,
                                            [this](BarButtonItem *) { renameCancel(); }, m_renameBar);
    cancel->setObjectName(kRenameCancel);
    auto *title = new Label();
    title->setText(localizedString(kRenameTitle));
    title->setTextColor(Qt::white);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->resize(title->sizeHint().width() + 8, kRenameFieldHeight);
    m_renameField = new TextField();
    m_renameField->setObjectName(kRenameField);
    m_renameField->setPlaceholderText(localizedString(kNewName));
    m_renameField->setBorderStyle(TextField::BorderRoundedRect);
    m_renameField->setReturnKeyType(TextField::ReturnDone);
    m_renameField->resize(120, kRenameFieldHeight);
    auto *done = BarButtonItem::withTitle(localizedString(kDoneTitle), BarButtonItem::DoneStyle,
                                          [this](BarButtonItem *) { renameDone(); }, m_renameBar);
    done->setObjectName(kRenameDone);
    const auto flexible = [this] { return BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}, m_renameBar); };
    // Order on the bar: cancel, space, title, field, space, done; the two flexible spaces center
    // the title and field.
    m_renameBar->setItems({cancel, flexible(), BarButtonItem::withCustomView(title, m_renameBar),
                           BarButtonItem::withCustomView(m_renameField, m_renameBar), flexible(), done});
    // Built hidden; updateRenameBar shows it while rename_t is set.
    m_renameBar->hide();
}

void fileListBase::updateRenameBar()
{
    if (!m_renameBar)
        return;
    if (rename_t) {
        // The rename bar replaces the selection bar and is raised above it.
        if (m_selectBar)
            m_selectBar->hide();
        m_renameBar->show();
        m_renameBar->raise();
    } else {
        m_renameBar->hide();
    }
}

void fileListBase::layoutRenameBar(const QRect &area)
{
    if (!m_renameBar)
        return;
    m_renameBar->setGeometry(area);
    // Example: an area 400 wide gives the field 165; an area 300 wide would give 65, so it gets
    // the minimum of 80.
    m_renameField->resize(std::max(80, area.width() - kRenameBarReserve), kRenameFieldHeight);
    // The toolbar places its items again when the field's width changes.
    m_renameBar->setItems(m_renameBar->items());
}

bool fileListBase::textFieldShouldReturn(TextField *field)
{
    Q_UNUSED(field);
    // The Return key acts as Done.
    renameDone();
    return true;
}

void fileListBase::renameCancel()
{
    closeRename();
}

void fileListBase::closeRename()
{
    rename_t = 0;
    if (m_renameField)
        m_renameField->resignFirstResponder();
    updateRenameBar();
    toNormalMode();
}

void fileListBase::renameDone()
{
    const QString text = m_renameField ? m_renameField->text() : QString();
    // Empty text closes the bar with nothing renamed.
    if (text.isEmpty()) {
        closeRename();
        return;
    }
    for (const QChar c : std::as_const(filterSymbol)) {
        if (text.contains(c)) {
            // Any reserved character refuses the name, and the message lists all of filterSymbol.
            CVCShowMsg(QString(), localizedString(kReservedCharacters).replace(QStringLiteral("%@"), filterSymbol));
            return;
        }
    }
    // Beyond the list's own rules, whatever cannot be one entry (controls, "..", Marlow's own
    // names) is refused the same way.
    if (filterName.contains(u',' + text.toLower() + u',') || EntryName::check(text) != EntryName::Fault::None) {
        CVCShowMsg(QString(), localizedString(kReservedName));
        return;
    }
    bool failed = false;
    // Every selected item gets the same base name plus its own extension. Example: "a.txt" and
    // "b.jpg" renamed "x" become "x.txt" and "x.jpg", each through user_getFilename.
    for (const Item &item : getSelectedFiles()) {
        const QString &extension = item->externsion;
        QString target = item->path + text;
        if (!extension.isEmpty())
            target += u'.' + extension;
        target = user_getFilename(target);
        const QString before = item->fullPath;
        if (!item->tryMoveTo(target)) {
            systemLog(kRenameLog.arg(before, target));
            failed = true;
        }
    }
    closeRename();
    // Each failure is logged, but one message covers them all.
    if (failed) {
        CVCShowMsg(QString(), localizedString(kRenameFailed));
        listStart(); // the rows show what the disk holds
    }
}

// ---------------------------------------------------------------- ZIP

void fileListBase::onZip()
{
    QList<Item> selected = getSelectedFiles();
    if (selected.isEmpty())
        return;
    // A folder anywhere in the selection cancels the archive.
    for (const Item &item : selected)
        if (item->type == fileInfoCell::kTypeFolder)
            return; // offered only for files
    const QString folder = inFolder(getCurPath(), QString());
    // The archive is named after the folder it lies in: with folder "/x/Docs/" the pattern gives
    // "/x/Docs/Docs.zip" before user_getFilename.
    const QString archive = user_getFilename(kZipPattern.arg(folder, folderName(folder)));
    ZipArchive::Files files;
    for (const Item &item : selected)
        files.append({item->fullPath, item->fullName});
    // The interface stays locked while the worker zips; the reply on the main thread unlocks it
    // only if the list still exists.
    UILock();
    QPointer<fileListBase> self(this);
    m_operationWorker.post([self, archive, files] {
        QString unread;
        const bool ok = ZipArchive::zip(archive, files, ZipArchive::kDefaultLevel, &unread);
        performOnMainThread([self, archive, ok, unread] {
            if (!self)
                return;
            self->UIUnlock();
            self->toNormalMode();
            if (!ok) {
                systemLog(kZipLog.arg(archive));
                const QString made = localizedString(kZipFailed);
                // When a file could not be read, the message adds its name without its folder.
                self->CVCShowMsg(QString(), unread.isEmpty() ? made
                                                             : made + u'\n' + withArgument(kNotRead, shownName(QFileInfo(unread).fileName())));
            }
            self->listAndShow(archive);
        });
    });
}

void fileListBase::unzipFile(const Item &archive)
{
    if (!archive)
        return;
    // An archive named only ".zip" has no name of its own: its folder takes the extension's, so
    // that it lies inside the folder shown like any other.
    const QString name = archive->filename.isEmpty() ? archive->externsion : archive->filename;
    const QString target = user_getFilename(inFolder(getCurPath(), name));
    const QString source = archive->fullPath;
    // The disk's limit holds for what an archive expands to as for a paste.
    const qint64 room = storageRoom();
    UILock();
    QPointer<fileListBase> self(this);
    m_operationWorker.post([self, source, target, room] {
        ZipArchive::UnzipReport report;
        const ZipArchive::UnzipResult result =
            ZipArchive::unzip(source, target, &report, room < 0 ? ZipArchive::kNoLimit : room);
        performOnMainThread([self, source, target, result, report] {
            if (!self)
                return;
            self->UIUnlock();
            if (result != ZipArchive::UnzipResult::Ok)
                systemLog(kUnzipLog.arg(source));
            // Going over the limit reports the size the archive would expand to, through the
            // storage-limit message.
            if (result == ZipArchive::UnzipResult::OverLimit)
                self->showStorageLimit(withArgument(kExpandsTo, sizeText(qint64(report.expandedBytes))));
            const QString message = unzipMessage(result, report);
            if (!message.isEmpty())
                self->CVCShowMsg(QString(), message);
            // Only a full unpacking lists again and shows the new folder; operationFinished is
            // emitted here on every result.
            if (result == ZipArchive::UnzipResult::Ok)
                self->listAndShow(target);
            emit self->operationFinished();
        });
    });
}

void fileListBase::listAndShow(const QString &fullPath)
{
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = connect(this, &fileListBase::listFinished, this, [this, fullPath, shown] {
        disconnect(*shown);
        findAndShow(fullPath);
        emit operationFinished();
    });
    // Listing with the "all" filter keeps the new item from being hidden by the selected kind.
    filterByType(kAllKinds); // lists again
}

// ---------------------------------------------------------------- mail

void fileListBase::onSend()
{
    const QList<Item> selected = getSelectedFiles();
    if (selected.isEmpty())
        return;
    // Folders cannot be attached, so a folder in the selection cancels sending.
    for (const Item &item : selected)
        if (item->type == fileInfoCell::kTypeFolder)
            return;
    const QString text = localizedString(kMailText);
    // Subject and body both carry the same localized text, and each selected file adds one
    // "--attach" pair.
    QStringList arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), text, QStringLiteral("--body"), text};
    for (const Item &item : selected)
        arguments << QStringLiteral("--attach") << item->fullPath;
    toNormalMode();
    auto *mail = new QProcess(this);
    mail->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QPointer<fileListBase> self(this);
    // A failed start or an abnormal or nonzero exit is logged and reported, and the message
    // appears only while the list exists.
    const auto noMail = [self, mail](const QString &why) {
        systemLog(kMailLog.arg(why));
        if (self)
            self->CVCShowMsg(QString(), localizedString(kNoMailProgram));
    };
    connect(mail, &QProcess::errorOccurred, this, [mail, noMail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            noMail(mail->errorString());
            // A process that never started emits no finished signal, so it is released here.
            mail->deleteLater();
        }
    });
    connect(mail, &QProcess::finished, this, [mail, noMail](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            noMail(QStringLiteral("exit %1").arg(code));
        mail->deleteLater();
    });
    mail->start(kMailProgram, arguments);
}

// ---------------------------------------------------------------- new files

void fileListBase::onAddCamera()
{
    // A desktop has no camera: the picker of the Pictures folder stands in for it.
    onAddPhoto();
}

void fileListBase::onAddPhoto()
{
    // Nothing opens when storageAllows refuses.
    if (!storageAllows(0, true))
        return;
    // An open picker is raised instead of opening a second one.
    if (m_picker) {
        m_picker->raise();
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto *picker = new QFileDialog(this, QString(), pictures);
    picker->setObjectName(QStringLiteral("imagePicker"));
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setFileMode(QFileDialog::ExistingFiles);
    picker->setNameFilter(QStringLiteral("%1 (%2)").arg(localizedString(kPickerFilter), kPickedPatterns.join(' ')));
    // The dialog deletes itself on close.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QFileDialog::filesSelected, this,
            [this](const QStringList &files) { imagePickerController(files); });
    m_picker = picker;
    picker->open();
}

QString fileListBase::storePicked(const QString &path, const std::function<QString(const QString &kind)> &target)
{
    const QString kind = fileInfoCell::typeFromName(path);
    QString stored;
    // Pictures are decoded and written again as JPEG through QSaveFile, so a failed write leaves
    // no partial file; movies are copied as they are.
    if (kind == fileInfoCell::kTypeImage) {
        const QImage image = Images::readFile(path);
        stored = target(kind);
        QSaveFile out(stored);
        QImageWriter writer(&out, kJpegFormat);
        writer.setQuality(kJpegQuality);
        if (image.isNull() || !out.open(QIODevice::WriteOnly) || !writer.write(image) || !out.commit())
            stored.clear();
    } else if (kind == fileInfoCell::kTypeVideo) {
        stored = target(kind);
        fileInfoCell movie;
        movie.fullPath = path;
        if (!movie.copyTo(stored))
            stored.clear();
    }
    // Any other kind, or any failure, gives an empty path and a log line.
    if (stored.isEmpty())
        systemLog(kPickedLog.arg(path));
    return stored;
}

void fileListBase::imagePickerController(const QStringList &picked)
{
    QString last;
    const QString folder = inFolder(getCurPath(), QString());
    for (const QString &path : picked) {
        // New files are named IMG.jpg or Video.mov in the current folder, each through
        // user_getFilename.
        const QString stored = storePicked(path, [&](const QString &kind) {
            return user_getFilename(kind == fileInfoCell::kTypeImage
                                        ? kJpgPattern.arg(folder, localizedString(kPictureName))
                                        : kMovPattern.arg(folder, localizedString(kMovieName)));
        });
        if (stored.isEmpty())
            continue;
        fileInfoCell item;
        // Each stored file gets its catalog entry and cache before the list is shown.
        item.initWithPath(stored);
        item.makeCache();
        last = stored;
    }
    // Only the last stored file is shown after listing; if nothing was stored, no listing runs.
    if (!last.isEmpty())
        listAndShow(last);
}
