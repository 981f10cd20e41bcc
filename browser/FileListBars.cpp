// The folder list's selection, its two modes and their bars: the toolbar of each mode, the
// select bar, the wait view and the failures overlay.
#include "browser/fileListBase.h"

#include "browser/ClickSound.h"
#include "browser/FileListRows.h"
#include "browser/fileListBaseDelegate.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/DurationText.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>

using namespace platform;
using namespace FileListRows;

namespace {
// Select bar count, filled as selected/total.
const QString kCountPattern = QStringLiteral("%1/%2");
const QString kSelectAllTitle = QStringLiteral("Select All");
const QString kClearTitle = QStringLiteral("Clear");
const QString kInverseTitle = QStringLiteral("Inverse");
const QString kAllImages = QStringLiteral("All Images");
const QString kAllDocs = QStringLiteral("All Docs");
const QString kAllVideos = QStringLiteral("All Videos");
const QString kAllAudios = QStringLiteral("All Audios");
// Title of the select-by-name button: the shared name prefix followed by *.*.
const QString kNamePattern = QStringLiteral("%1*.*");
// The %d is replaced by plain string substitution in showErrorBanner, not by printf.
const QString kFailedPattern = QStringLiteral("%d files upload/delete failed.");
const QString kBytes = QStringLiteral("bytes");
const QString kPaste = QStringLiteral("Paste");
const QString kSend = QStringLiteral("Send");
const QString kCut = QStringLiteral("Cut");
const QString kCopy = QStringLiteral("Copy");
const QString kRename = QStringLiteral("Rename");
const QString kZip = QStringLiteral("Zip");
const QString kNewFolderPicture = QStringLiteral("newFolder.png");
const QString kAlbumsPicture = QStringLiteral("albums.png");
// sizeText uses decimal units, 1000 rather than 1024.
constexpr double kMegabyte = 1000000;
constexpr double kKilobyte = 1000;
constexpr int kTabletSpacing = 20;
constexpr double kBannerAlpha = 0.9;
constexpr double kBannerFadeSeconds = 0.5;
} // namespace

// ---------------------------------------------------------------- selection

QList<fileListBase::Item> fileListBase::getSelectedFiles() const
{
    // Only sel_t == 1 counts as selected; items are collected across all shown groups in list
    // order.
    QList<Item> selected;
    for (const Group &group : m_shownList)
        for (const Item &item : group)
            if (item->sel_t == 1)
                selected.append(item);
    return selected;
}

int fileListBase::selectAFile(const Item &item, int select)
{
    // An item already in the requested state counts as accepted, even a parent entry or a locked
    // folder, so clearing never refuses items that were never selected.
    if (item->sel_t == select)
        return 1;
    // The parent entry and folders with a password or a locked subfolder refuse any change,
    // returning 0.
    if (isParent(item))
        return 0;
    if (item->type == fileInfoCell::kTypeFolder && (!item->password.isEmpty() || item->haveLockedSubfolder()))
        return 0;
    item->sel_t = select;
    return 1;
}

QString fileListBase::getSameType(const QList<Item> &items)
{
    // Fewer than two items give an empty type, so a single selection offers no select-by-type
    // button.
    if (items.size() < 2)
        return QStringLiteral("");
    for (const Item &item : items)
        if (item->type != items.first()->type)
            return QStringLiteral("");
    return items.first()->type;
}

QString fileListBase::getSameName(const QList<Item> &items)
{
    if (items.size() < 2)
        return QStringLiteral("");
    // Longest common prefix of all names, shortened item by item: "IMG_001.jpg" and "IMG_002.jpg"
    // give "IMG_00". Any name that shares no first character ends the search with an empty string.
    QString prefix = items.first()->filename;
    for (const Item &item : items) {
        qsizetype shared = 0;
        while (shared < prefix.size() && shared < item->filename.size() && prefix[shared] == item->filename[shared])
            ++shared;
        if (shared == 0)
            return QStringLiteral("");
        prefix.truncate(shared);
    }
    return prefix;
}

// Applies wanted to every shown item and returns how many refused the state it asked for.
int fileListBase::selectAllWith(const std::function<int(const Item &)> &wanted)
{
    int refused = 0;
    for (const Group &group : std::as_const(m_shownList))
        for (const Item &item : group)
            if (!selectAFile(item, wanted(item)))
                ++refused;
    return refused;
}

void fileListBase::selectCommand(const QString &identifier)
{
    // The selection is captured before any change, so select-by-type and select-by-name use the
    // selection the bar was built from.
    const QList<Item> selected = getSelectedFiles();
    int refused = 0;
    if (identifier == kSelectAll) {
        refused = selectAllWith([](const Item &) { return 1; });
    } else if (identifier == kClear) {
        refused = selectAllWith([](const Item &) { return 0; });
    } else if (identifier == kInverse) {
        // Selected items become unselected and the rest selected; the parent entry and locked
        // folders refuse, which sets off the click.
        refused = selectAllWith([](const Item &item) { return item->sel_t == 1 ? 0 : 1; });
    } else if (identifier == kSelectByType) {
        const QString kind = getSameType(selected);
        // An empty type or prefix, or an unknown identifier, returns before refreshing anything
        // and without the click.
        if (kind.isEmpty())
            return;
        refused = selectAllWith([&kind](const Item &item) { return item->type == kind ? 1 : 0; });
    } else if (identifier == kSelectByName) {
        const QString prefix = getSameName(selected);
        if (prefix.isEmpty())
            return;
        refused = selectAllWith([&prefix](const Item &item) { return item->filename.startsWith(prefix) ? 1 : 0; });
    } else {
        return;
    }
    // Marks, toolbar enabling and the select bar are refreshed after every change to the
    // selection.
    refreshMarks();
    updateButton();
    // One click per command, however many items refused.
    if (refused)
        playWavFile();
}

void fileListBase::playWavFile()
{
    ClickSound::play();
}

void fileListBase::refuse()
{
    playWavFile();
}

// ---------------------------------------------------------------- modes and bars

void fileListBase::toNormalMode()
{
    // Edit and rename flags and every selection are cleared before the toolbar is rebuilt, so
    // updateButton sees an empty selection.
    edit_t = 0;
    rename_t = 0;
    for (const Group &group : std::as_const(m_shownList))
        for (const Item &item : group)
            item->sel_t = 0;
    if (m_selectBar)
        m_selectBar->hide();
    CVCsetRightSystemButton(kEdit, BarButtonItem::Edit);
    buildNormalToolbar();
    layoutList();
    redraw();
    updateButton();
}

// Unlike toNormalMode, existing selections are left as they are.
void fileListBase::toEditMode()
{
    edit_t = 1;
    if (m_selectBar) {
        m_selectBar->show();
        m_selectBar->raise();
    }
    CVCsetRightSystemButton(kEdit, BarButtonItem::Done);
    buildEditToolbar();
    layoutList();
    redraw();
    updateButton();
}

// An empty item list hides the navigation toolbar; the toolbar field is taken from the navigation
// controller, or null without one.
void fileListBase::setToolbar(const QList<BarButtonItem *> &items)
{
    setToolbarItems(items);
    if (navigationController())
        navigationController()->setToolbarHidden(items.isEmpty());
    toolbar = navigationController() ? navigationController()->toolbar() : nullptr;
}

// Normal order: new folder, a fixed space on a tablet only, compose, a spacer 20 wide on a tablet,
// albums, flexible space, then Paste.
void fileListBase::buildNormalToolbar()
{
    const bool tablet = Idiom::isTablet();
    QList<BarButtonItem *> items;
    m_addFolderItem = BarButtonItem::withImage(Images::resourceImage(kNewFolderPicture), BarButtonItem::Plain,
                                               [this](BarButtonItem *) { onAddFolder(); });
    items << m_addFolderItem;
    if (tablet)
        items << BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, {});
    m_addTextItem = BarButtonItem::withSystemItem(BarButtonItem::Compose, [this](BarButtonItem *) { onAddText(); });
    items << m_addTextItem;
    // A desktop has no camera: the camera item is left out.
    m_addCameraItem = nullptr;
    auto *space = BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, {});
    if (tablet)
        space->setWidth(kTabletSpacing);
    items << space;
    m_addPhotoItem = BarButtonItem::withImage(Images::resourceImage(kAlbumsPicture), BarButtonItem::Plain,
                                              [this](BarButtonItem *) { onAddPhoto(); });
    items << m_addPhotoItem << BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {});
    m_pasteItem = BarButtonItem::withTitle(localizedString(kPaste), BarButtonItem::Bordered,
                                           [this](BarButtonItem *) { onPaste(); });
    items << m_pasteItem;
    // Edit-mode pointers are nulled so updateButton only touches items in the toolbar being shown.
    m_deleteItem = m_sendItem = m_cutItem = m_copyItem = m_renameItem = m_zipItem = m_actItem = nullptr;
    setToolbar(items);
}

void fileListBase::buildEditToolbar()
{
    // A lambda, so every slot gets its own new spacer rather than one item repeated.
    const auto flexible = [] { return BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}); };
    QList<BarButtonItem *> items;
    // Trash comes first in both layouts; the tablet adds Send and Zip, the phone ends with the
    // Action item instead.
    m_deleteItem = BarButtonItem::withSystemItem(BarButtonItem::Trash, [this](BarButtonItem *) { onDelete(); });
    m_cutItem = BarButtonItem::withTitle(localizedString(kCut), BarButtonItem::Bordered, [this](BarButtonItem *) { onCut(); });
    m_copyItem = BarButtonItem::withTitle(localizedString(kCopy), BarButtonItem::Bordered, [this](BarButtonItem *) { onCopy(); });
    m_renameItem = BarButtonItem::withTitle(localizedString(kRename), BarButtonItem::Bordered,
                                            [this](BarButtonItem *) { onRename(); });
    items << m_deleteItem << flexible();
    if (Idiom::isTablet()) {
        m_sendItem = BarButtonItem::withTitle(localizedString(kSend), BarButtonItem::Bordered, [this](BarButtonItem *) { onSend(); });
        m_zipItem = BarButtonItem::withTitle(localizedString(kZip), BarButtonItem::Bordered, [this](BarButtonItem *) { onZip(); });
        m_actItem = nullptr;
        items << m_sendItem << flexible() << m_cutItem << flexible() << m_copyItem << flexible() << m_renameItem
              << flexible() << m_zipItem;
    } else {
        // The phone reaches Send and Zip through the action menu.
        m_sendItem = m_zipItem = nullptr;
        m_actItem = BarButtonItem::withSystemItem(BarButtonItem::Action, [this](BarButtonItem *) { onAction(); });
        items << m_cutItem << flexible() << m_copyItem << flexible() << m_renameItem << flexible() << m_actItem;
    }
    // Normal-mode pointers are nulled for the same reason as in buildNormalToolbar.
    m_addFolderItem = m_addTextItem = m_addCameraItem = m_addPhotoItem = m_pasteItem = nullptr;
    setToolbar(items);
}

// Enabling rules: Paste follows the clipboard; Delete, Cut and Rename need a selection; Copy needs
// a selection and either an empty server or no folder among it; Send, Zip and Action need a
// selection without folders. One folder selected with a server set enables Delete but not Copy.
void fileListBase::updateButton()
{
    const QList<Item> selected = getSelectedFiles();
    const bool any = !selected.isEmpty();
    bool folder = false;
    for (const Item &item : selected)
        folder = folder || item->type == fileInfoCell::kTypeFolder;
    if (m_pasteItem)
        m_pasteItem->setEnabled(clipboardHasItems());
    // Covers whichever mode's items exist; the other mode's pointers are null and skipped.
    for (BarButtonItem *item : {m_deleteItem.data(), m_cutItem.data(), m_renameItem.data()})
        if (item)
            item->setEnabled(any);
    if (m_copyItem)
        m_copyItem->setEnabled(any && (server.isEmpty() || !folder));
    for (BarButtonItem *item : {m_sendItem.data(), m_zipItem.data(), m_actItem.data()})
        if (item)
            item->setEnabled(any && !folder);
    // Select bar and rename bar are rebuilt from the same selection on every update.
    rebuildSelectBar();
    updateRenameBar();
}

void fileListBase::rebuildSelectBar()
{
    if (!m_selectBar)
        return;
    // Rebuilt from scratch: count label and flexible space, then Select All when nothing is
    // selected, otherwise Clear, Inverse and, when they apply, by-type and by-name buttons.
    const QList<Item> selected = getSelectedFiles();
    QList<BarButtonItem *> items;
    auto *count = new Label();
    count->setText(kCountPattern.arg(selected.size()).arg(fileCount));
    count->setTextColor(Qt::white);
    // Eight pixels wider than its text and eight lower than the bar.
    count->resize(count->sizeHint().width() + 8, kSelectBarHeight - 8);
    items << BarButtonItem::withCustomView(count, m_selectBar)
          << BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, {}, m_selectBar);
    const auto command = [this](const QString &identifier, const QString &title) {
        auto *item = BarButtonItem::withTitle(title, BarButtonItem::Bordered,
                                              [this, identifier](BarButtonItem *) { selectCommand(identifier); },
                                              m_selectBar);
        item->setObjectName(identifier);
        return item;
    };
    if (selected.isEmpty()) {
        items << command(kSelectAll, localizedString(kSelectAllTitle));
    } else {
        items << command(kClear, localizedString(kClearTitle)) << command(kInverse, localizedString(kInverseTitle));
        // Only these four types get a select-by-type button; folders or other shared types get
        // none.
        static const QHash<QString, QString> typeTitles = {{fileInfoCell::kTypeImage, kAllImages},
                                                           {fileInfoCell::kTypeText, kAllDocs},
                                                           {fileInfoCell::kTypeVideo, kAllVideos},
                                                           {fileInfoCell::kTypeAudio, kAllAudios}};
        const QString kind = getSameType(selected);
        if (typeTitles.contains(kind))
            items << command(kSelectByType, localizedString(typeTitles.value(kind)));
        const QString prefix = getSameName(selected);
        if (!prefix.isEmpty())
            items << command(kSelectByName, kNamePattern.arg(prefix));
    }
    // This runs from inside an old item's own handler (selectCommand then updateButton), so the
    // old items are deleted later rather than at once.
    const QList<BarButtonItem *> old = m_selectBar->items();
    m_selectBar->setItems(items);
    for (BarButtonItem *item : old)
        item->deleteLater();
}

void fileListBase::UILock(bool)
{
    // Without a wait view nothing is locked, and the right button stays enabled; the animated
    // argument is ignored.
    if (!m_waitView)
        return;
    m_waitView->show();
    m_waitView->raise();
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(false);
}

void fileListBase::UILockAndLeftButton(bool animated)
{
    UILock(animated);
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(false);
}

// Both bar buttons are re-enabled even if only the right one was locked, and even without a wait
// view.
void fileListBase::UIUnlock(bool)
{
    if (m_waitView)
        m_waitView->hide();
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(true);
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(true);
}

void fileListBase::showErrorBanner(int count)
{
    if (!m_errorBanner)
        return;
    QString text = localizedString(kFailedPattern);
    // The title is found by object name; without it the banner still fades in with its old text.
    if (auto *title = m_errorBanner->findChild<Label *>(kErrorTitle)) {
        title->setText(text.replace(QStringLiteral("%d"), QString::number(count)));
        title->setGeometry(m_errorBanner->rect());
    }
    // Alpha is set to 0 at once so the fade always starts from invisible, even if the banner is
    // still showing.
    ViewAnimation::animateAlpha(m_errorBanner, 0, 0);
    m_errorBanner->show();
    m_errorBanner->raise();
    ViewAnimation::animateAlpha(m_errorBanner, kBannerAlpha, kBannerFadeSeconds);
}

QString fileListBase::formatTime(double seconds)
{
    return durationText(seconds);
}

QString fileListBase::sizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("");
    // Strict comparisons: 1,000,000 bytes gives "1000 KB" and 1,000 gives "1000 bytes"; 1,600,000
    // rounds to "2 MB". Negative sizes give an empty string.
    if (bytes > kMegabyte)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / kMegabyte, 'f', 0));
    if (bytes > kKilobyte)
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / kKilobyte, 'f', 0));
    return QStringLiteral("%1 %2").arg(QString::number(double(bytes), 'f', 0), localizedString(kBytes));
}

void fileListBase::addDelegate(fileListBaseDelegate *listener)
{
    // A delegate added twice is kept once; removeDelegate drops every occurrence.
    if (!delegates.contains(listener))
        delegates.append(listener);
}

void fileListBase::removeDelegate(fileListBaseDelegate *listener)
{
    delegates.removeAll(listener);
}

bool fileListBase::drawingThumbnails()
{
    // True while any thread of the thumbnail pool is running.
    return thumbnailPool().activeThreadCount() > 0;
}

void fileListBase::setListStyle(int style)
{
    listStyle = style;
    redraw();
}
