/*
 * Drives the first tab on top of fileListBaseEx. viewDidLoad builds a background, a header with
 * sound and about buttons and a hidden note panel, then turns the server back on if the delegate
 * says it was on. The left bar button asks the delegate to switch the server and shows a spinner.
 * netFinded, netNotFind and netClosed later set m_netOn, the address title, the note text, the QR
 * code and the idle timer. Transfer callbacks swap the bar's title view for a two-line status view
 * until a done callback calls UIRelist. user_list fills the table with recent catalog records.
 */
#include "app/StartController.h"

#include "app/LanternAppDelegate.h"
#include "app/softShowControllerEx.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/IdleTimer.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/PropertyList.h"
#include "platform/QrCode.h"
#include "platform/SystemLog.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace platform;

const QString StartController::kWifiNote = QStringLiteral("wifiNote");
const QString StartController::kWifiText = QStringLiteral("wifiText");
const QString StartController::kWifiCode = QStringLiteral("wifiCode");
const QString StartController::kSpeedTitle = QStringLiteral("speedTitle");
const QString StartController::kSpeedValue = QStringLiteral("speedValue");
const QString StartController::kSound = QStringLiteral("sound");
const QString StartController::kAbout = QStringLiteral("about");
const QString StartController::kSwitchOn = QStringLiteral("wifiON");
const QString StartController::kSwitchOff = QStringLiteral("wifiOFF");
const QString StartController::kSoundKey = QStringLiteral("sound");

namespace {
const QString kIdentifier = QStringLiteral("StartController");
const QString kHome = QStringLiteral("Home");
const QString kTabPicture = QStringLiteral("Lantern.png");
const QString kWifiTitle = QStringLiteral("Wi-Fi");
const QString kClearIdentifier = QStringLiteral("clear");
const QString kClearTitle = QStringLiteral("Clear");
const QString kRecentTitle = QStringLiteral("Recent File List");
const QString kOnPicture = QStringLiteral("wifiON.png");
const QString kOffPicture = QStringLiteral("wifiOFF.png");
const QString kNotePicture = QStringLiteral("wifiNote.png");
const QString kSpeedPicture = QStringLiteral("speedBack.png");
const QString kBackgroundTablet = QStringLiteral("backround01ipad.png");
const QString kBackgroundPhone = QStringLiteral("backroundiPhone.png");
const QString kSoundOnPicture = QStringLiteral("soundOn.png");
const QString kSoundOffPicture = QStringLiteral("soundOff.png");
const QString kAboutPicture = QStringLiteral("info.png");
const QString kEnterAddress =
    QStringLiteral("Please enter the above address in the browser in other computer or mobile device.");
const QString kNoWifi = QStringLiteral("Can’t find Wi-Fi network, please check whether your network set-up is right.");
const QString kBytes = QStringLiteral("bytes");
const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");
const QString kKeyTwitterShowed = QStringLiteral("twitterShowed");
const QString kShownOnce = QStringLiteral("1");
const QString kLogAppear = QStringLiteral("start viewDidappear");
// The follow prompt: its pages are ours.
const QString kLanguageProbeKey = QStringLiteral("softInfo.xml");
const QString kChineseLanguageProbe = QStringLiteral("softInfoCN.xml");
const QString kFollowTitleCN = QStringLiteral("关注我的微博?");
const QString kFollowTitle = QStringLiteral("Follow me on Twitter");
const QString kNo = QStringLiteral("No");
const QString kYes = QStringLiteral("Yes");
const QString kTencent = QStringLiteral("腾讯微薄");
const QString kSina = QStringLiteral("新浪微薄");
const QString kTwitterPage = QStringLiteral("https://twitter.com/marlowfiles");
const QString kTencentPage = QStringLiteral("https://t.qq.com/marlowfiles");
const QString kSinaPage = QStringLiteral("https://weibo.com/marlowfiles");

constexpr double kNoteSpeed = 0.9;
constexpr double kNoteHideSpeed = 0.5;
constexpr int kNavigationBarStyle = 2;
constexpr int kHeaderHeight = 64;
constexpr int kSpinnerSide = 20;
constexpr int kTitleFontSize = 17;
constexpr int kSpeedFontSize = 10;
constexpr int kNoteFontSize = 12;
constexpr int kStatusWidth = 160;
constexpr int kStatusHeight = 36;
constexpr int kHeaderButtonSide = 40;
constexpr int kNoteMargin = 10;
constexpr int kCodeSide = 150;
constexpr int kCodeModulePixels = 4; // a code of 25 modules and its margin fit the side
constexpr int kNoteTextHeight = 54;
constexpr double kBackgroundShare = 0.3; // of the page's height, across the top
// These are decimal units: uploadText divides by 1000 and 1000000, not by powers of two.
constexpr double kMegabyte = 1000000;
constexpr double kKilobyte = 1000;

// Returns the delegate passed to the constructor, or the shared instance when none was passed.
// Both can be null, so every caller checks the result.
LanternAppDelegate *delegateOf(LanternAppDelegate *given)
{
    return given ? given : LanternAppDelegate::instance();
}
} // namespace

StartController::StartController(LanternAppDelegate *delegate, QWidget *parent)
    : fileListBaseEx(parent), m_delegate(delegate)
{
    identifier = kIdentifier;
    // setStartList sets this to 1. viewDidAppear relists only when it is 1 and the catalog's used
    // flag is also 1.
    start_list = 0;
    donotuse = 1;
    setTitle(localizedString(kHome));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
}

// ---------------------------------------------------------------- view

void StartController::viewDidLoad()
{
    fileListBaseEx::viewDidLoad();
    // Picks the tablet or phone picture. It is lowered under the other children, and the table is
    // made transparent so the picture shows through.
    m_background = new ImageView(Images::resourceImage(Idiom::isTablet() ? kBackgroundTablet : kBackgroundPhone), view());
    m_background->setContentMode(ImageView::ScaleAspectFill);
    m_background->lower();
    tableView()->setBackgroundColor(Qt::transparent);
    // The header and note must exist before UIRelist and layoutPage. UIRelist refreshes the sound
    // button through m_header, and layoutPage returns early without it.
    buildHeader();
    buildNote();
    // The page starts as off. If the server was on, netTurnOn then shows the spinner until the
    // server reports.
    m_netOn = 0;
    m_ipString = QStringLiteral("");
    CVCsetRightSystemTextButton(kClearIdentifier, localizedString(kClearTitle));
    UIRelist();
    layoutPage();
    LanternAppDelegate *app = delegateOf(m_delegate);
    if (app && app->serverWasOn())
        netTurnOn();
    listStart();
}

void StartController::buildHeader()
{
    m_header = new CustomizeView(view());
    m_header->delegate = this;
    // Both buttons are created at the origin and layoutPage places them. The sound picture starts
    // as off, and updateSoundButton sets it from the delegate.
    m_header->addImageButton(kSound, QRectF(0, 0, kHeaderButtonSide, kHeaderButtonSide), kSoundOffPicture);
    m_header->addImageButton(kAbout, QRectF(0, 0, kHeaderButtonSide, kHeaderButtonSide), kAboutPicture);
    updateSoundButton();
}

void StartController::buildNote()
{
    // The note panel lives in m_customizeView. Its frames and its children's frames are given real
    // sizes in layoutPage.
    CustomizeObj *note = m_customizeView->addCustomizeView(kWifiNote, QRectF(0, 0, 10, 10));
    CustomizeView *panel = note->customizeView();
    panel->setOuterContainer(m_customizeView);
    panel->addImageView(QStringLiteral("wifiNoteBack"), QRectF(0, 0, 10, 10), kNotePicture);
    panel->lastSizeByPer(1, 1);
    CustomizeObj *text = panel->addLabel(kWifiText, QRectF(0, 0, 10, 10), QString());
    if (auto *label = qobject_cast<Label *>(text->obj)) {
        label->setTextAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        QFont font = label->font();
        font.setPixelSize(kNoteFontSize);
        label->setFont(font);
    }
    CustomizeObj *code = panel->addImageView(kWifiCode, QRectF(0, 0, kCodeSide, kCodeSide), QString());
    if (auto *view = qobject_cast<ImageView *>(code->obj))
        view->setContentMode(ImageView::Center); // module for pixel: sharp for the camera
    note->alphaToHide(0); // hidden at first; at alpha 0 it lets touches through
}

ImageView *StartController::codeView() const
{
    // Walks from the note to its panel to the code item. It returns null if any step is missing,
    // and callers then skip the QR code.
    CustomizeObj *note = m_customizeView ? m_customizeView->getItemByIdentifier(kWifiNote) : nullptr;
    CustomizeObj *code = note && note->customizeView() ? note->customizeView()->getItemByIdentifier(kWifiCode) : nullptr;
    return code ? qobject_cast<ImageView *>(code->obj) : nullptr;
}

QRect StartController::listRect() const
{
    QRect area = rect();
    // The table starts below the 64-pixel header.
    area.setTop(area.top() + kHeaderHeight);
    return area;
}

void StartController::resizeEvent(QResizeEvent *event)
{
    fileListBaseEx::resizeEvent(event);
    layoutPage();
}

void StartController::layoutPage()
{
    if (!m_header)
        return;
    const QRect page = rect();
    // The background covers 30% of the height but never less than the header. An 800-high page
    // gives 240, while a 150-high page gives 45, raised to 64.
    m_background->setGeometry(0, 0, page.width(), std::max(kHeaderHeight, int(page.height() * kBackgroundShare)));
    m_header->setGeometry(0, 0, page.width(), kHeaderHeight);
    // The buttons are centered in the header, (64 - 40) / 2 = 12 from the top. About sits 10
    // pixels from the right edge and sound another 50 to its left, so a 320-wide page gives x 270
    // and 220.
    const int top = (kHeaderHeight - kHeaderButtonSide) / 2;
    m_header->frameToRectByIdentifier(kAbout, QRectF(page.width() - kNoteMargin - kHeaderButtonSide, top,
                                                     kHeaderButtonSide, kHeaderButtonSide), 0);
    m_header->frameToRectByIdentifier(kSound, QRectF(page.width() - 2 * (kNoteMargin + kHeaderButtonSide), top,
                                                     kHeaderButtonSide, kHeaderButtonSide), 0);
    // Raised so the header stays above the table and the background.
    m_header->raise();
    CustomizeObj *note = m_customizeView->getItemByIdentifier(kWifiNote);
    if (!note)
        return;
    // The note is at most 340 wide (two code sides plus 40) and narrows to the page width less 20,
    // so a 320-wide page gives 300. Its height is 54 + 150 + 30 = 234.
    const int noteWidth = std::min(page.width() - 2 * kNoteMargin, 2 * kCodeSide + 4 * kNoteMargin);
    const int noteHeight = kNoteTextHeight + kCodeSide + 3 * kNoteMargin;
    // Centered across the page, just below the header.
    note->frameToRect(QRectF((page.width() - noteWidth) / 2, kHeaderHeight, noteWidth, noteHeight), 0);
    CustomizeView *panel = note->customizeView();
    panel->frameToRectByIdentifier(QStringLiteral("wifiNoteBack"), QRectF(0, 0, noteWidth, noteHeight), 0);
    panel->frameToRectByIdentifier(kWifiText, QRectF(kNoteMargin, kNoteMargin, noteWidth - 2 * kNoteMargin,
                                                     kNoteTextHeight), 0);
    // The code sits under the text and is centered in the panel. At width 300 it lands at x 75 and
    // y 74.
    panel->frameToRectByIdentifier(kWifiCode, QRectF((noteWidth - kCodeSide) / 2.0, kNoteTextHeight + 2 * kNoteMargin,
                                                     kCodeSide, kCodeSide), 0);
    // Raised so the note covers the list below it.
    note->obj->raise();
}

void StartController::viewWillAppear(bool animated)
{
    fileListBaseEx::viewWillAppear(animated);
    if (navigationController())
        navigationController()->navigationBar()->setBarStyle(kNavigationBarStyle);
}

void StartController::viewDidAppear(bool animated)
{
    fileListBaseEx::viewDidAppear(animated);
    systemLog(kLogAppear);
    LanternAppDelegate *app = delegateOf(m_delegate);
    fileInfo *catalog = app ? app->database.get() : fileInfo::instance();
    // The follow prompt shows only after more than 110 runs and only while the catalog key is
    // empty. The key is set before the prompt shows, so later appearances skip it.
    if (app && catalog && app->runCount > kFollowPromptAfterRuns && catalog->getValue(kKeyTwitterShowed).isEmpty()) {
        catalog->setKey(kKeyTwitterShowed, kShownOnce);
        showTwitter();
    }
    // A relist requested through setStartList runs here only when the catalog's used flag is also
    // 1. Both flags are reset before listStart.
    if (catalog && catalog->used == 1 && start_list == 1) {
        start_list = 0;
        catalog->used = 0;
        listStart();
    }
    if (navigationController())
        navigationController()->setNavigationBarHidden(false);
    // This page's own controller shows its bar, while the delegate's nav controller hides its bar.
    if (app && app->nav)
        app->nav->setNavigationBarHidden(true);
}

bool StartController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // Portrait orientations only, upright or upside down.
    return orientation == Portrait || orientation == PortraitUpsideDown;
}

// ---------------------------------------------------------------- server state

void StartController::UIRelist()
{
    // -1 means switching: a spinning indicator takes the place of the left button. In the other
    // states the button's identifier records the current state.
    if (m_netOn == -1) {
        auto *spinner = new ActivityIndicator(ActivityIndicator::White);
        spinner->resize(kSpinnerSide, kSpinnerSide);
        spinner->startAnimating();
        CVCsetLeftCustView(QStringLiteral(""), spinner);
    } else {
        CVCsetLeftCustImage(m_netOn == 1 ? kSwitchOn : kSwitchOff, m_netOn == 1 ? kOnPicture : kOffPicture);
    }
    navigationItem()->setTitle(kWifiTitle);
    // While on, the title is the address in a bold white label, elided in the middle when too
    // long. In other states the plain Wi-Fi title comes back. Each call makes a new title view,
    // and that drops any transfer status view.
    if (m_netOn == 1) {
        auto *label = new Label();
        label->setText(m_ipString);
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(kTitleFontSize);
        label->setFont(font);
        label->setTextColor(Qt::white);
        label->setBackgroundColor(Qt::transparent);
        label->setTextAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        label->setLineBreakMode(Qt::ElideMiddle);
        // As wide as the bar allows: the bar bounds a title view to the room between its buttons.
        label->resize(QWIDGETSIZE_MAX, NavigationBar::kHeight);
        m_titleLabel = label;
        navigationItem()->setTitleView(label);
    } else {
        navigationItem()->setTitleView(nullptr);
    }
    // Also refreshes the sound picture, since CustomizeViewOnButton relies on UIRelist after
    // toggling it.
    updateSoundButton();
}

void StartController::netTurnOn()
{
    switchServer(true);
}

void StartController::netTurnOff()
{
    switchServer(false);
}

void StartController::switchServer(bool on)
{
    LanternAppDelegate *app = delegateOf(m_delegate);
    if (!app)
        return;
    if (on)
        app->turnServerOn();
    else
        app->turnServerOff();
    // The spinner shows until netFinded, netNotFind or netClosed sets 0 or 1.
    m_netOn = -1; // switching until the server reports
    UIRelist();
}

void StartController::netFinded(const QString &address)
{
    m_netOn = 1;
    m_ipString = address;
    UIRelist();
    m_customizeView->getItemByIdentifier(kWifiNote)->customizeView()->setContentByIdentifier(
        kWifiText, localizedString(kEnterAddress));
    if (ImageView *code = codeView()) {
        // The code encodes the same address as the title, with each module drawn as a 4x4 pixel
        // block.
        code->setImage(QrCode::encode(address).toImage(kCodeModulePixels));
        code->show();
    }
    // Fades the note in. Touching its panel fades it out again through
    // CustomizeViewOnTouchesBegan.
    m_customizeView->alphaToShowByIdentifier(kWifiNote, kNoteSpeed);
    layoutPage();
    // The idle timer stays disabled while the server is serving. netClosed enables it again.
    IdleTimer::setDisabled(true);
}

void StartController::netNotFind()
{
    m_netOn = 0;
    m_ipString = QStringLiteral("");
    UIRelist();
    m_customizeView->getItemByIdentifier(kWifiNote)->customizeView()->setContentByIdentifier(
        kWifiText, localizedString(kNoWifi));
    // Without a network only the explanation shows; the code is hidden.
    if (ImageView *code = codeView())
        code->hide();
    m_customizeView->alphaToShowByIdentifier(kWifiNote, kNoteSpeed);
    layoutPage();
}

void StartController::netClosed()
{
    m_netOn = 0;
    m_ipString = QStringLiteral("");
    UIRelist();
    m_customizeView->alphaToHideByIdentifier(kWifiNote, kNoteSpeed);
    // Counterpart of the disabling in netFinded.
    IdleTimer::setDisabled(false);
}

// ---------------------------------------------------------------- transfers

void StartController::showTransfer(const QString &name)
{
    // Builds a new 160x36 status view for each transfer, with the file name in bold above and the
    // progress below, each half the height. It stays the title view until a done callback's
    // UIRelist puts the address label back.
    auto *status = new CustomizeView();
    status->resize(kStatusWidth, kStatusHeight);
    status->addImageView(QStringLiteral("speedBack"), QRectF(0, 0, kStatusWidth, kStatusHeight), kSpeedPicture);
    const auto addText = [status](const QString &identifier, double top, bool bold) {
        // Labels are inset 4 pixels on each side, which makes them 152 wide and 18 tall.
        CustomizeObj *item = status->addLabel(identifier, QRectF(4, top, kStatusWidth - 8, kStatusHeight / 2.0), QString());
        if (auto *label = qobject_cast<Label *>(item->obj)) {
            QFont font = label->font();
            font.setBold(bold);
            font.setPixelSize(kSpeedFontSize);
            label->setFont(font);
            label->setTextColor(Qt::white);
            label->setTextAlignment(Qt::AlignCenter);
            label->setLineBreakMode(Qt::ElideMiddle);
        }
    };
    addText(kSpeedTitle, 1, true);
    addText(kSpeedValue, kStatusHeight / 2.0 - 1, false);
    // Only the last path component of the name is shown.
    status->setContentByIdentifier(kSpeedTitle, QFileInfo(name).fileName());
    status->setContentByIdentifier(kSpeedValue, QStringLiteral(""));
    m_wifiStatus = status;
    navigationItem()->setTitleView(status);
    // Tells listeners that the status texts changed, both here and on every update.
    emit transferChanged();
}

void StartController::onDownloadStart(const QString &name)
{
    showTransfer(name);
}

void StartController::onUploadStart(const QString &name)
{
    showTransfer(name);
}

QString StartController::downloadText(double ratio)
{
    // Two decimals of the percentage, so a ratio of 0.256 shows as 25.60%.
    return QString::asprintf("%.2f%%", ratio * 100);
}

QString StartController::uploadText(qint64 bytes)
{
    // Above 1,000,000 bytes the text is in MB, up to 1000 it is plain bytes, and KB in between. So
    // 2,500,000 shows 2.50 MB, 1000 shows 1000 bytes and 1500 shows 1.50 KB.
    if (bytes > kMegabyte)
        return QString::asprintf("%.2f MB", double(bytes) / kMegabyte);
    if (bytes <= kKilobyte)
        return QString::asprintf("%.0f ", double(bytes)) + localizedString(kBytes);
    return QString::asprintf("%.2f KB", double(bytes) / kKilobyte);
}

void StartController::onDownloadUpdate(double ratio)
{
    // m_wifiStatus is a QPointer and becomes null once the status view is deleted. An update with
    // no status view only emits the signal.
    if (m_wifiStatus)
        m_wifiStatus->setContentByIdentifier(kSpeedValue, downloadText(ratio));
    emit transferChanged();
}

void StartController::onUploadUpdate(qint64 bytes)
{
    if (m_wifiStatus)
        m_wifiStatus->setContentByIdentifier(kSpeedValue, uploadText(bytes));
    emit transferChanged();
}

void StartController::onDownloadDone()
{
    // Gives the bar back its normal title, which drops the status view.
    UIRelist();
}

void StartController::onUploadDone()
{
    UIRelist();
}

// ---------------------------------------------------------------- list and buttons

int StartController::user_list()
{
    // The base list runs first. Then m_fileList and m_title are replaced by a single section
    // holding what listLast returns for kRecentCount.
    fileListBaseEx::user_list();
    QList<Item> recent;
    if (fileInfo *catalog = fileInfo::instance())
        catalog->listLast(kRecentCount, recent);
    for (const Item &item : std::as_const(recent)) {
        // The record keeps the path and the catalog fields; the rest comes from the disk.
        const double lastUse = item->lastUse;
        // lastUse is saved around fillInfo and put back, so the catalog's value is the one kept.
        item->fillInfo();
        item->lastUse = lastUse;
    }
    m_fileList = {recent};
    m_title = {localizedString(kRecentTitle)};
    return 1;
}

void StartController::toNormalMode()
{
    // This page never enters edit mode: no tools, no toolbar.
    edit_t = 0;
    // Every tool item pointer is cleared along with the empty toolbar, so no tool acts on this
    // page.
    m_addFolderItem = m_addTextItem = m_addCameraItem = m_addPhotoItem = m_pasteItem = nullptr;
    m_deleteItem = m_sendItem = m_cutItem = m_copyItem = m_renameItem = m_zipItem = m_actItem = nullptr;
    setToolbarItems({});
    if (navigationController())
        navigationController()->setToolbarHidden(true);
}

void StartController::CVCuser_onButton(const QString &identifier)
{
    didReceiveMemoryWarning();
    if (identifier == kClearIdentifier) {
        // Clear asks the catalog to run clearToDoNotList, then lists again.
        if (fileInfo *catalog = fileInfo::instance())
            catalog->clearToDoNotList();
        listStart();
    } else if (identifier == kSwitchOff) {
        netTurnOn();
    } else if (identifier == kSwitchOn) {
        netTurnOff();
    }
}

void StartController::updateSoundButton()
{
    LanternAppDelegate *app = delegateOf(m_delegate);
    CustomizeObj *sound = m_header ? m_header->getItemByIdentifier(kSound) : nullptr;
    if (!sound)
        return;
    if (auto *button = qobject_cast<Button *>(sound->obj))
        button->setImage(Images::resourceImage(app && app->m_sound_t == 1 ? kSoundOnPicture : kSoundOffPicture));
}

void StartController::CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj)
{
    Q_UNUSED(view);
    if (!obj)
        return;
    if (obj->identifier == kAbout) {
        onAbout();
        return;
    }
    if (obj->identifier != kSound)
        return;
    LanternAppDelegate *app = delegateOf(m_delegate);
    if (!app)
        return;
    // Flips 0 to 1 and any other value to 0. Then on or off is written under kSoundKey into the
    // settings file, keeping the file's other keys.
    app->m_sound_t = app->m_sound_t == 0 ? 1 : 0;
    QVariantMap settings = PropertyList::readDictionary(app->settingsPath);
    settings.insert(kSoundKey, app->m_sound_t == 1 ? kOn : kOff);
    PropertyList::writeDictionary(app->settingsPath, settings);
    // Redraws the bar and, through it, the sound picture.
    UIRelist();
}

void StartController::CustomizeViewOnTouchesBegan(CustomizeView *view, int, double, double)
{
    CustomizeObj *note = m_customizeView ? m_customizeView->getItemByIdentifier(kWifiNote) : nullptr;
    // Only touches on the note's own panel hide it; touches elsewhere leave it alone.
    if (note && view == note->customizeView())
        m_customizeView->alphaToHideByIdentifier(kWifiNote, kNoteHideSpeed);
}

void StartController::onAbout()
{
    // The about page is shown modally inside its own navigation controller, which gives it a bar
    // for its Done button.
    auto *about = new softShowControllerEx();
    about->showsDoneButton = true;
    auto *stack = new NavigationController(about);
    presentModalViewController(stack, true);
}

void StartController::showTwitter()
{
    // The language is judged by what the probe key localizes to. Only the Chinese strings turn it
    // into the CN file name, and only then are the two Chinese services offered.
    const bool chinese = localizedString(kLanguageProbeKey) == kChineseLanguageProbe;
    QStringList buttons;
    QStringList pages;
    QString title;
    if (chinese) {
        title = kFollowTitleCN;
        buttons = {kTencent, kSina};
        pages = {kTencentPage, kSinaPage};
    } else {
        title = localizedString(kFollowTitle);
        buttons = {localizedString(kYes)};
        pages = {kTwitterPage};
    }
    // No is the cancel button. The other buttons match the order of pages.
    auto *box = new MessageBox(this, title, QString(), localizedString(kNo), buttons);
    followPrompt = box;
    connect(box, &MessageBox::clickedButtonAtIndex, this, [box, pages](int index) {
        if (index == box->cancelButtonIndex())
            return;
        // Turns a button index into a page index by skipping the cancel index. With cancel at 0,
        // index 1 opens pages[0]. With cancel after the others, indices map directly.
        const int page = index > box->cancelButtonIndex() ? index - 1 : index;
        if (page >= 0 && page < pages.size())
            QDesktopServices::openUrl(QUrl(pages[page]));
    });
    box->show();
}
