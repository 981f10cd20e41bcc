/*
 * Makes opening an item in the local folder list depend on its kind. A locked folder goes through
 * a password prompt. Audio and video open player screens. A zip archive raises an unzip/cancel
 * menu. The base openFile gets the first chance at every item except a locked folder. Native video
 * playback keeps the player and its item in two members until the list reappears, when
 * releaseMoviePlayer drops the connections and rebuilds the item's cache. The prompt is shown
 * through showForm, and its Done and Cancel return through onEnterDone and onEnterCancel. Both of
 * those close a popover-held form via formEnded. listLocalFolder rebuilds the shown groups from
 * the current path.
 */
#include "browser/fileListBaseEx.h"

#include "browser/dlgGetPassword.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/FolderListing.h"
#include "platform/Localizer.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "viewers/DlgMusicPlayer.h"
#include "viewers/MoviePlayerController.h"
#include "viewers/ProPlayerController.h"

#include <QDir>

#include <algorithm>

const QString fileListBaseEx::kUnzip = QStringLiteral("unzip");
const QString fileListBaseEx::kCancel = QStringLiteral("cancel");

namespace {
const QString kUnzipTitle = QStringLiteral("Unzip");
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kZip = QStringLiteral("zip");
const QString kPositionStarted = QStringLiteral("1");
const QString kAllKinds = QStringLiteral("all");
constexpr QSize kPromptPopoverSize{320, 200};

// The system player resumes only a place this far before the end.
constexpr double kResumeTail = 10.0;
const char kLengthFormat[] = "%f";
const char kPositionFormat[] = "%ld";

// A function-local static exists on first use whatever order files are initialised in;
// setPlayerRegistry replaces it, and openVideo calls it only when one is set.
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
    // The parent row is excluded, so going up never asks for a password; the folder opens only
    // after the prompt's Done.
    if (item->type == fileInfoCell::kTypeFolder && item->fullPath != kParentName && !item->password.isEmpty()) {
        askPassword(dlgGetPassword::kOpenFolder, item, widgetForItem(item));
        return 1;
    }
    // A nonzero result from the base means it handled the item, so audio, video and zip are
    // reached here only when it returns 0.
    if (fileListBase::openFile(item))
        return 1;
    if (item->type == fileInfoCell::kTypeAudio) {
        item->used(folderPassword);
        // Both stored fields are overwritten and saved before the player opens, so any earlier
        // resume point for this file is discarded.
        item->contentPos = kPositionStarted;
        item->contentLen = kPositionStarted;
        item->savePos();
        openMusic(item);
        return 1;
    }
    if (item->type == fileInfoCell::kTypeVideo) {
        item->used(folderPassword);
        openVideo(item);
        return 1;
    }
    if (item->externsion.toLower() == kZip) {
        // The archive goes with the command; a listing meanwhile replaces the rows.
        CVCMenuReset();
        CVCMenuAdd(kUnzip, localizedString(kUnzipTitle), QVariant::fromValue(item));
        // Cancel carries an empty QVariant; CVCuser_onMenu does not match its identifier and
        // passes it to the base class.
        CVCMenuAdd(kCancel, localizedString(kCancelTitle), QVariant());
        CVCMenuShow(item->fullName, -1);
        return 1;
    }
    return 0;
}

void fileListBaseEx::openMusic(const Item &item)
{
    auto *player = new DlgMusicPlayer();
    player->setNibName(DlgMusicPlayer::kNib);
    player->m_path = item->path;
    player->m_file = item->fullName;
    // The playlist is every audio file of each group that contains the opened item, in group
    // order. Example: groups [a.mp3, b.txt, c.wav] and [d.mp3] with c.wav opened give [a.mp3,
    // c.wav].
    for (const Group &group : shownGroups()) {
        if (std::none_of(group.cbegin(), group.cend(), [&](const Item &i) { return i->fullPath == item->fullPath; }))
            continue;
        for (const Item &i : group)
            if (i->type == fileInfoCell::kTypeAudio)
                player->m_fileList << i->fullName;
    }
    // The opened file is itself audio, so the list is empty only when the item is in no shown
    // group.
    if (player->m_fileList.isEmpty())
        player->m_fileList << item->fullName;
    pushViewer(player);
}

void fileListBaseEx::openVideo(const Item &item)
{
    // Files the system player accepts go to playNatively; the rest open in ProPlayerController,
    // which the registry sees before it is presented.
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
    // A previous native player is released first, so its item gets its cache before the two
    // members are overwritten.
    releaseMoviePlayer();
    const double position = item->contentPos.toDouble();
    const double length = item->contentLen.toDouble();
    // Resumes only when a position is stored and more than kResumeTail seconds remain. Example:
    // position 100 and length 105 leave 5 seconds, so it starts at 0; with length 200 it starts at
    // 100. Text that does not convert reads as 0 and also starts at 0.
    const double start = position > 0 && length - position > kResumeTail ? position : 0;
    auto *player = new MoviePlayerController(item->fullPath, start);
    m_moviePlayer = player;
    m_movieItem = item;
    // Each lambda holds its own reference to the item, so the record still gets updates after
    // m_movieItem is reset; only the disconnect in releaseMoviePlayer stops them.
    connect(player, &MoviePlayerController::durationAvailable, this, [item](double seconds) {
        // The length is stored as text with six decimals, e.g. 125.5 becomes "125.500000".
        item->contentLen = QString::asprintf(kLengthFormat, seconds);
        item->savePos();
    });
    connect(player, &MoviePlayerController::timeDidJump, this, [item](double seconds) {
        // Jumps to zero or below are ignored, so the saved place is never overwritten with the
        // start.
        if (seconds <= 0)
            return;
        // The position is truncated to whole seconds, e.g. 61.9 is stored as "61".
        item->contentPos = QString::asprintf(kPositionFormat, long(seconds));
        item->savePos();
    });
    presentModalViewController(new platform::NavigationController(player), true);
}

void fileListBaseEx::releaseMoviePlayer()
{
    // Does nothing unless a native player was started; m_moviePlayer is a QPointer, so it is null
    // once that player has been deleted.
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
    // The player screen has closed by the time the list reappears, so this is where the played
    // item is let go.
    releaseMoviePlayer();
    fileListBase::viewWillAppear(animated);
}

void fileListBaseEx::askPassword(const QString &identifier_, const Item &folder, QWidget *anchor)
{
    // The identifier selects what onEnterDone does, and the folder travels as the prompt's data.
    auto *prompt = new dlgGetPassword(folder->password);
    prompt->identifier = identifier_;
    prompt->data = QVariant::fromValue(folder);
    prompt->delegate = this;
    showForm(prompt, anchor, kPromptPopoverSize);
}

void fileListBaseEx::showForm(DlgCommonEnter *form, QWidget *anchor, const QSize &popoverSize)
{
    auto *stack = new platform::NavigationController(form);
    // A popover is used only on a tablet with an anchor; it is held under the form's identifier,
    // and formEnded releases it.
    if (platform::Idiom::isTablet() && anchor) {
        stack->setContentSizeForViewInPopover(popoverSize);
        auto *popover = new platform::Popover(stack, this);
        CVCPopoverControllerHold(popover, form->identifier);
        popover->presentPopoverFromRect(anchor->rect(), anchor);
        return;
    }
    presentModalViewController(stack, true);
}

void fileListBaseEx::formEnded(DlgCommonEnter *form)
{
    // Only a form inside the currently held popover releases it; presented forms and forms of
    // another popover are left as they are.
    if (!CVCPopoverController)
        return;
    auto *stack = qobject_cast<platform::NavigationController *>(CVCPopoverController->contentViewController());
    if (stack && stack->viewControllers().contains(form))
        CVCPopoverControllerRelease(); // deletes the form later, after its Done has returned
}

int fileListBaseEx::onEnterDone(DlgCommonEnter *form)
{
    auto *prompt = qobject_cast<dlgGetPassword *>(form);
    // Other forms, other identifiers and a prompt without a folder return 0, leaving them
    // unhandled here.
    if (!prompt || prompt->identifier != dlgGetPassword::kOpenFolder || !prompt->folder())
        return 0;
    // The folder is taken before formEnded releases the popover that holds the prompt.
    const Item folder = prompt->folder();
    formEnded(form);
    user_openFolder(folder);
    return 1;
}

int fileListBaseEx::onEnterCancel(DlgCommonEnter *form)
{
    formEnded(form);
    return 1;
}

void fileListBaseEx::CVCuser_onMenu(const QString &identifier, const QVariant &data)
{
    // Only kUnzip is handled here; kCancel and every other command go to the base class.
    if (identifier == kUnzip)
        unzipFile(menuItem(data));
    else
        fileListBase::CVCuser_onMenu(identifier, data);
}

int fileListBaseEx::listLocalFolder(bool parentAtTop)
{
    m_fileList.clear();
    m_title.clear();
    QString folder = getCurPath();
    // A trailing slash is dropped except on the root: "/a/b/" becomes "/a/b", while "/" stays.
    if (folder.endsWith('/') && folder.size() > 1)
        folder.chop(1);
    QDir dir(folder);
    QList<Item> items;
    // The parent row is added when m_folderList is non-empty or parentAtTop is set; its size of -1
    // sets it apart from real entries.
    if (!m_folderList.isEmpty() || parentAtTop) {
        auto parent = std::make_shared<fileInfoCell>();
        parent->fullPath = parent->fullName = parent->filename = kParentName;
        parent->type = fileInfoCell::kTypeFolder;
        parent->size = -1;
        items.append(parent);
    }
    if (!dir.exists()) {
        // Still a way back up from a folder that has gone.
        setGroups(items);
        return 0;
    }
    // An out-of-range typeSelected falls back to "all", which keeps every entry.
    const QString kind = fileTypeList.value(typeSelected, kAllKinds);
    const QStringList names = FolderListing::names(folder);
    // One more slot for the parent row.
    items.reserve(names.size() + 1);
    for (const QString &name : names) {
        if (EntryName::isOwnEntry(name.toStdString(), false)) // Marlow's own data is never listed
            continue;
        auto item = std::make_shared<fileInfoCell>();
        item->initWithPath(folder + '/' + name);
        // The type is known only after initWithPath, and filtering before load spares the record
        // read for skipped entries.
        if (kind != kAllKinds && item->type != kind)
            continue;
        // The record gives folders their password (selection rules) and files their last use (rows).
        item->load();
        items.append(item);
    }
    setGroups(items);
    // Returns 1 after a listing and 0 when the folder is missing.
    return 1;
}
