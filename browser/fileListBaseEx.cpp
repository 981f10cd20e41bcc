#include "browser/fileListBaseEx.h"

#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "viewers/MoviePlayerController.h"
#include "viewers/ProPlayerController.h"

#include <QDir>

const QString fileListBaseEx::kFolderPassword = QStringLiteral("folderPassword");
const QString fileListBaseEx::kUnzip = QStringLiteral("unzip");
const QString fileListBaseEx::kCancel = QStringLiteral("cancel");

namespace {
const QString kUnzipTitle = QStringLiteral("Unzip");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kPasswordTitle = QStringLiteral("Please enter password");
const QString kWrongPassword = QStringLiteral("Password error!");
const QString kZip = QStringLiteral("zip");
const QString kPositionStarted = QStringLiteral("1");
const QString kAllKinds = QStringLiteral("all");
// Entries a local list never shows: the thumbnail caches and the catalog's folder.
const QStringList kHiddenEntries = {QString::fromLatin1(kThumbnailFolderName),
                                    QString::fromLatin1(kCatalogFolderName)};
// The system player resumes only a place this far before the end.
constexpr double kResumeTail = 10.0;
const char kLengthFormat[] = "%f";
const char kPositionFormat[] = "%ld";

fileListBaseEx::PlayerRegistry &playerRegistry()
{
    static fileListBaseEx::PlayerRegistry registry;
    return registry;
}
} // namespace

void fileListBaseEx::setPlayerRegistry(PlayerRegistry registry)
{
    playerRegistry() = std::move(registry);
}

fileListBaseEx::fileListBaseEx(QWidget *parent) : fileListBase(parent) {}

int fileListBaseEx::openFile(const Item &item)
{
    if (item->type == fileInfoCell::kTypeFolder && item->fullPath != kParentName && !item->password.isEmpty()) {
        enterLockedFolder(item);
        return 1;
    }
    if (fileListBase::openFile(item))
        return 1;
    if (item->type == fileInfoCell::kTypeAudio) {
        item->used(folderPassword);
        item->contentPos = kPositionStarted;
        item->contentLen = kPositionStarted;
        item->savePos();
        viewerMissing(QStringLiteral("music player"), item);
        return 1;
    }
    if (item->type == fileInfoCell::kTypeVideo) {
        item->used(folderPassword);
        openVideo(item);
        return 1;
    }
    if (item->externsion.toLower() == kZip) {
        CVCMenuReset();
        CVCMenuAdd(kUnzip, localizedString(kUnzipTitle), QVariant());
        CVCMenuAdd(kCancel, localizedString(kCancelTitle), QVariant());
        CVCMenuShow(item->fullName, -1);
        return 1;
    }
    return 0;
}

void fileListBaseEx::openVideo(const Item &item)
{
    if (MoviePlayerController::canPlay(item->fullPath)) {
        playNatively(item);
        return;
    }
    auto *player = new ProPlayerController();
    player->setM_pathAndFile(item);
    auto *stack = new platform::NavigationController(player);
    if (playerRegistry())
        playerRegistry()(player);
    presentModalViewController(stack, true);
}

void fileListBaseEx::playNatively(const Item &item)
{
    releaseMoviePlayer();
    const double position = item->contentPos.toDouble();
    const double length = item->contentLen.toDouble();
    const double start = position > 0 && length - position > kResumeTail ? position : 0;
    auto *player = new MoviePlayerController(item->fullPath, start);
    m_moviePlayer = player;
    m_movieItem = item;
    connect(player, &MoviePlayerController::durationAvailable, this, [item](double seconds) {
        item->contentLen = QString::asprintf(kLengthFormat, seconds);
        item->savePos();
    });
    connect(player, &MoviePlayerController::timeDidJump, this, [item](double seconds) {
        if (seconds <= 0)
            return;
        item->contentPos = QString::asprintf(kPositionFormat, long(seconds));
        item->savePos();
    });
    presentModalViewController(new platform::NavigationController(player), true);
}

void fileListBaseEx::releaseMoviePlayer()
{
    if (!m_movieItem)
        return;
    if (m_moviePlayer)
        disconnect(m_moviePlayer, nullptr, this, nullptr);
    m_moviePlayer = nullptr;
    // The picture where the user stopped becomes the file's thumbnail.
    m_movieItem->makeCache();
    m_movieItem.reset();
}

void fileListBaseEx::viewWillAppear(bool animated)
{
    releaseMoviePlayer();
    fileListBase::viewWillAppear(animated);
}

void fileListBaseEx::enterLockedFolder(const Item &item)
{
    m_pendingFolders = {item};
    CVCGetStr(kFolderPassword, localizedString(kPasswordTitle), QVariant());
}

void fileListBaseEx::CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &)
{
    if (identifier != kFolderPassword || m_pendingFolders.isEmpty())
        return;
    const Item folder = m_pendingFolders.takeFirst();
    if (str != folder->password) {
        CVCShowMsg(QString(), localizedString(kWrongPassword));
        return;
    }
    user_openFolder(folder);
}

void fileListBaseEx::CVCuser_onMenu(const QString &identifier, const QVariant &data)
{
    if (identifier == kUnzip)
        unzipFile(m_curFile);
    else
        fileListBase::CVCuser_onMenu(identifier, data);
}

int fileListBaseEx::listLocalFolder(bool parentAtTop)
{
    m_fileList.clear();
    m_title.clear();
    QString folder = getCurPath();
    if (folder.endsWith('/') && folder.size() > 1)
        folder.chop(1);
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    QList<Item> items;
    if (!m_folderList.isEmpty() || parentAtTop) {
        auto parent = std::make_shared<fileInfoCell>();
        parent->fullPath = parent->fullName = parent->filename = kParentName;
        parent->type = fileInfoCell::kTypeFolder;
        parent->size = -1;
        items.append(parent);
    }
    const QString kind = fileTypeList.value(typeSelected, kAllKinds);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    items.reserve(names.size() + 1);
    for (const QString &name : names) {
        if (kHiddenEntries.contains(name))
            continue;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(folder + '/' + name);
        if (kind != kAllKinds && item->type != kind)
            continue;
        // The record gives folders their password (selection rules) and files their last use (rows).
        item->load();
        items.append(item);
    }
    setGroups(items);
    return 1;
}
