/*
 * Shows one file full screen in a WebEngine view. Pages and PDFs load directly, office documents
 * are first converted to PDF by OfficeConverter, and other files are decoded as text and loaded
 * from a temporary UTF-8 copy. viewDidLoad sets up the view and calls startLoading. A finished
 * load, a render crash or a refused download then ends in onLoadFinished or showFailure;
 * onLoadFinished acts only while m_state is Loading, moves it to Loaded or Failed and enables
 * Back. Taps on the page, caught through the view's focus proxy, toggle the title bar and the
 * screen-lock button. Going back stores the scroll position in the file's catalog record, and the
 * next successful load scrolls back to it.
 */
#include "viewers/newWebDlg.h"

#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/OpenIn.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "viewers/OfficeConverter.h"
#include "viewers/ViewerScreen.h"
#include "viewers/textReaderController.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryFile>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

const QString newWebDlg::kNibPhone = QStringLiteral("CustomizeViewController");
const QString newWebDlg::kNibTablet = QStringLiteral("CustomizeViewControlleriPad");
const QString newWebDlg::kWeb = QStringLiteral("web");
const QString newWebDlg::kBack = QStringLiteral("Back");
const QString newWebDlg::kOpen = QStringLiteral("open");
const QString newWebDlg::kOpenAs = QStringLiteral("openAs");
const QString newWebDlg::kCancel = QStringLiteral("cancel");
const QString newWebDlg::kScreenLock = QStringLiteral("screenLock");
const QString newWebDlg::kWait = QStringLiteral("wait");
const QString newWebDlg::kWaitNote = QStringLiteral("waitNote");
const QString newWebDlg::kOpenAsTitle = QStringLiteral("Open As...");
const QString newWebDlg::kNoApplication = QStringLiteral("No other application available to open this file.");
const QString newWebDlg::kConverting = QStringLiteral("Converting the document...");
const QString newWebDlg::kCannotConvert = QStringLiteral("This document cannot be shown.");

namespace {
// Used by savePosition with asprintf, so an offset of 1234.5 is stored as "1234.500000".
const char kFloatFormat[] = "%f";
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kUnlockedPicture = QStringLiteral("screenUnlock.png");
const QString kLockedPicture = QStringLiteral("screenLock.png");
// Filled with the saved offset as a double, so a stored "1234.500000" runs window.scrollTo(0,
// 1234.5); after the page has loaded.
const QString kScrollScript = QStringLiteral("window.scrollTo(0, %1);");
// QTemporaryFile replaces the six X's with a unique part and keeps the .txt ending, so each copy
// gets its own name in the tmp folder.
const QString kTextCopyPattern = QStringLiteral("shown-XXXXXX.txt");
const QString kTextCopyLog = QStringLiteral("web viewer: text copy %1 not written: %2");
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QString kPdf = QStringLiteral("pdf");
// Endings handed to the engine as they are; loadDocument lowers the suffix first, so "HTML"
// matches too. Every other ending goes through text decoding.
const QStringList kWebExtensions{QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xml"), kPdf};
constexpr double kWaitSize = 40;
constexpr double kNoteHeight = 40;
// Measured as a Manhattan length, so a press that moves 5 right and 3 down (8) is still a tap, and
// 5 and 4 (9) is not.
constexpr int kTapMovement = 8; // pixels a press may move and still be a tap
} // namespace

newWebDlg::newWebDlg(QWidget *parent) : CustomizeViewController(parent) {}

newWebDlg::~newWebDlg() = default;

void newWebDlg::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    // Unlocked at start, with orientation 1 as the one a lock would keep until allowsOrientation
    // records a turn.
    screenLock = 0;
    screenLockV = 1;
    CVCsetLeftSystemTextButton(kBack, localizedString(kBack));
    // Back stays disabled until onLoadFinished runs, whether the document shows or fails.
    setBackEnabled(false);

    m_webShow = new QWebEngineView();
    QWebEngineSettings *settings = m_webShow->settings();
    // A local page runs its script for itself only: no other local file, no new window.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Plugins and the PDF viewer are on because PDFs, including converted office documents, are
    // shown by the engine's own viewer.
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    m_webShow->page()->setBackgroundColor(Qt::white);
    m_customizeView->addOtherView(kWeb, QRectF(0, 0, 1, 1), m_webShow);
    m_customizeView->lastSizeByPer(1, 1);
    // A document the engine cannot show leaves an empty page: the user is told instead.
    connect(m_webShow, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok)
            onLoadFinished(true);
        else
            showFailure(localizedString(kCannotConvert));
    });
    // A crash of the render process, at any time, replaces the page with the same note.
    connect(m_webShow, &QWebEngineView::renderProcessTerminated, this,
            [this] { showFailure(localizedString(kCannotConvert)); });
    // A type the engine does not show becomes a download, and the page stays empty.
    connect(m_webShow->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *download) {
                // The profile's signal covers downloads from every page that uses it; only this
                // view's own are cancelled and reported.
                if (download->page() != m_webShow->page())
                    return;
                download->cancel();
                showFailure(localizedString(kCannotConvert));
            });
    // Added at its shown place; viewDidAppear then moves it just past the right edge along with
    // the hidden bar.
    m_customizeView->addImageButton2(kScreenLock, lockFrame(true), kUnlockedPicture);
    startLoading();
}

void newWebDlg::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    ViewerScreen::showBars(navigationController(), animated);
}

void newWebDlg::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    // The stack tells of the appearance while its slide still runs; the slide ends here so
    // that the frame the hidden bars give is not overwritten by the slide's last step.
    platform::ViewAnimation::finish(this);
    // Kept in step with the hidden bar: handleSingleTap reads 0 here and shows both on the first
    // tap.
    bar_show = 0;
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    // lockFrame(false) puts x at the view's width, just past the right edge, with no animation
    // (duration 0).
    m_customizeView->frameToRectByIdentifier(kScreenLock, lockFrame(false), 0);
}

void newWebDlg::viewDidDisappear(bool animated)
{
    CustomizeViewController::viewDidDisappear(animated);
    // Stops a load still running when the screen leaves the stack.
    if (m_webShow)
        m_webShow->stop();
}

// ---------------------------------------------------------------- loading

void newWebDlg::startLoading()
{
    m_state = Loading;
    // The suffix as written decides whether a conversion is needed; office files take the
    // asynchronous path below, all others load at once.
    const QString extension = QFileInfo(m_pathAndFile).suffix();
    if (!OfficeConverter::isOfficeExtension(extension)) {
        loadDocument(m_pathAndFile);
        return;
    }
    const double w = m_customizeView->width(), h = m_customizeView->height();
    // Centred spinner: in a 320 by 480 view it gets (140, 220, 40, 40), and the note below starts
    // at y = (480 + 40) / 2 = 260, full width, 40 high.
    m_customizeView->addWaitView(kWait, QRectF((w - kWaitSize) / 2, (h - kWaitSize) / 2, kWaitSize, kWaitSize));
    m_customizeView->addLabel(kWaitNote, QRectF(0, (h + kWaitSize) / 2, w, kNoteHeight), localizedString(kConverting));
    if (auto *note = qobject_cast<QLabel *>(m_customizeView->getItemByIdentifier(kWaitNote)->obj.data()))
        note->setAlignment(Qt::AlignCenter);
    // Parented to this screen; m_converter is a QPointer, so it reads null once the converter is
    // deleted.
    m_converter = new OfficeConverter(this);
    connect(m_converter, &OfficeConverter::finished, this, &newWebDlg::officeDone);
    // The result arrives through finished in officeDone: a PDF path, or an empty string when
    // conversion failed.
    m_converter->convert(m_pathAndFile);
}

void newWebDlg::officeDone(const QString &pdf)
{
    // The spinner goes either way; on failure the "Converting" note stays, and showFailure
    // rewrites its text.
    m_customizeView->removeItemWithIdentifier(kWait);
    if (pdf.isEmpty()) {
        showFailure(localizedString(kCannotConvert));
        return;
    }
    m_customizeView->removeItemWithIdentifier(kWaitNote);
    // m_pathAndFile stays the office file, so the position record and "Open As..." still use the
    // original; only the view gets the PDF.
    m_pdf = pdf;
    loadDocument(pdf);
}

void newWebDlg::loadDocument(const QString &path)
{
    // Lowered so the comparison with kWebExtensions ignores case.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!kWebExtensions.contains(extension)) {
        // Source and other plain-text files: shown as text whatever their encoding, instead of
        // being offered as a download for a type the engine does not know.
        if (TextDecoding::tooLargeToRead(path)) {
            showFailure(localizedString(textReaderController::kTooLarge));
            return;
        }
        QString text;
        // If decoding or writing the copy fails, control falls through and the file itself is
        // handed to the engine.
        if (TextDecoding::detectingRead(path, &text)) {
            // From a file, not as content: the engine shows nothing, and says nothing, for
            // content past its limit of about 2 MB once encoded (600 KB of Chinese).
            if (writeTextCopy(text)) {
                // m_textCopy owns the file while it is shown; writing a new copy replaces the
                // pointer, and the old QTemporaryFile, by default, removes its file when
                // destroyed.
                m_webShow->load(QUrl::fromLocalFile(m_textCopy->fileName()));
                return;
            }
        }
    }
    m_webShow->load(QUrl::fromLocalFile(path));
}

bool newWebDlg::writeTextCopy(const QString &text)
{
    // QTemporaryFile cannot be created in a folder that does not exist, so the tmp folder is made
    // first.
    QDir().mkpath(Paths::tmp());
    m_textCopy = std::make_unique<QTemporaryFile>(Paths::tmp() + '/' + kTextCopyPattern);
    if (!m_textCopy->open())
        return false;
    // The mark tells the engine the text is UTF-8; without it a file is read as Latin-1.
    const QByteArray bytes = kUtf8Mark + text.toUtf8();
    // A short write or a failed flush counts as failure. The file is closed either way, and it is
    // still written out as the file loaded by name.
    const bool written = m_textCopy->write(bytes) == bytes.size() && m_textCopy->flush();
    m_textCopy->close();
    if (!written)
        systemLog(kTextCopyLog.arg(m_textCopy->fileName(), m_textCopy->errorString()));
    return written;
}

void newWebDlg::showFailure(const QString &message)
{
    m_customizeView->removeItemWithIdentifier(kWait);
    const double w = m_customizeView->width(), h = m_customizeView->height();
    // The note may already exist from a conversion; it is reused and its text replaced, or it is
    // made with the same geometry startLoading uses.
    if (!m_customizeView->getItemByIdentifier(kWaitNote))
        m_customizeView->addLabel(kWaitNote, QRectF(0, (h + kWaitSize) / 2, w, kNoteHeight), message);
    m_customizeView->setContentByIdentifier(kWaitNote, message);
    // The alignment and word wrap are set again because the note may be new here, and a long
    // message must wrap across the width.
    if (auto *note = qobject_cast<QLabel *>(m_customizeView->getItemByIdentifier(kWaitNote)->obj.data())) {
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
    }
    if (m_webShow)
        m_webShow->hide(); // an error page of the engine's own says less than the note
    // A crash after a good load lands here with m_state Loaded, so savePosition then stores
    // nothing.
    if (m_state == Loaded)
        m_state = Failed; // it showed nothing after all: no place to keep
    else
        onLoadFinished(false);
}

void newWebDlg::onLoadFinished(bool ok)
{
    // Only the first report per load counts: a loadFinished that follows a refused download, which
    // already failed, returns here.
    if (m_state != Loading)
        return;
    m_state = ok ? Loaded : Failed;
    setBackEnabled(true);
    if (ok) {
        CVCsetRightSystemButton(kOpen, platform::BarButtonItem::Action);
        fileInfoCell record;
        record.initWithPath(m_pathAndFile);
        record.load();
        // Both strings must be present, as savePosition writes them; the stored height is not
        // otherwise used, only the offset.
        if (!record.contentPos.isEmpty() && !record.contentLen.isEmpty())
            m_webShow->page()->runJavaScript(kScrollScript.arg(record.contentPos.toDouble()));
    } else {
        // "Open As..." still hands the file on when it cannot be shown here.
        CVCsetRightSystemButton(kOpen, platform::BarButtonItem::Action);
    }
    // The focus proxy is the engine's own widget, present once a page has loaded; the filter goes
    // on each new proxy once, and the QPointer clears if that widget is deleted.
    if (m_webShow->focusProxy() && m_tapSource != m_webShow->focusProxy()) {
        m_tapSource = m_webShow->focusProxy();
        m_tapSource->installEventFilter(this);
    }
    // Emitted at most once per load, because of the Loading guard above.
    emit loadFinished(ok);
}

void newWebDlg::setBackEnabled(bool enabled)
{
    // Does nothing when the navigation item has no left button.
    if (platform::BarButtonItem *back = navigationItem()->leftBarButtonItem())
        back->setEnabled(enabled);
}

// ---------------------------------------------------------------- position

double newWebDlg::scrollOffset() const
{
    // 0 when there is no view; the value is in page pixels, as the page reports it.
    return m_webShow ? m_webShow->page()->scrollPosition().y() : 0;
}

double newWebDlg::contentHeight() const
{
    return m_webShow ? m_webShow->page()->contentsSize().height() : 0;
}

void newWebDlg::savePosition()
{
    // Only after a successful load, so a failed or unfinished document never overwrites a position
    // saved earlier.
    if (m_state != Loaded)
        return;
    fileInfoCell record;
    record.initWithPath(m_pathAndFile);
    record.load();
    // The content height is stored with the offset; loading only checks that both are non-empty.
    record.contentLen = QString::asprintf(kFloatFormat, contentHeight());
    record.contentPos = QString::asprintf(kFloatFormat, scrollOffset());
    record.savePos();
}

void newWebDlg::onCancel()
{
    savePosition();
    // The position is saved before the pop, while the page still holds its scroll offset.
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------- bars, buttons and menu

QRectF newWebDlg::lockFrame(bool shown) const
{
    const double w = m_customizeView->width(), h = m_customizeView->height();
    // Shown, the button is centred at 95% of the width: in a 320 by 480 view x = 304 - 22 = 282
    // and y = (480 - 44) / 2 = 218. Hidden, x = 320, just off the right edge.
    const double x = shown ? w * kLockShownAt - kLockSize / 2.0 : w;
    return QRectF(x, (h - kLockSize) / 2, kLockSize, kLockSize);
}

void newWebDlg::handleSingleTap()
{
    // bar_show 0 means hidden, so a tap shows both; 1 hides them.
    const bool show = bar_show == 0;
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(!show, true);
    // The lock button slides with the bar over kBarSpeed, to the same place lockFrame gives on
    // resize.
    m_customizeView->frameToRectByIdentifier(kScreenLock, lockFrame(show), kBarSpeed);
    bar_show = show ? 1 : 0;
}

bool newWebDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tapSource) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press point is kept so the release can tell a tap from a scroll or drag.
            m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint moved = static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressedAt;
            if (moved.manhattanLength() <= kTapMovement)
                handleSingleTap();
        }
    }
    // The filter never swallows the event: the page also gets every press and release, so a tap
    // still reaches links.
    return CustomizeViewController::eventFilter(watched, event);
}

void newWebDlg::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kBack) {
        onCancel();
    } else if (identifier == kOpen) {
        // A second press of Open closes a sheet still showing instead of building another.
        if (m_actionSheet && m_actionSheet->isVisible()) {
            m_actionSheet->close();
            return;
        }
        CVCMenuReset();
        CVCMenuAdd(kOpenAs, localizedString(kOpenAsTitle), QVariant());
        CVCMenuAdd(kCancel, localizedString(kCancelTitle), QVariant());
        CVCMenuShow(QString(), -1);
    }
}

void newWebDlg::CVCuser_onMenu(const QString &identifier, const QVariant &data)
{
    Q_UNUSED(data);
    if (identifier != kOpenAs)
        return;
    // OpenIn::open returning false means no application took the file, and the user is told so.
    if (!OpenIn::open(m_pathAndFile))
        CVCShowMsg(QString(), localizedString(kNoApplication));
}

void newWebDlg::CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj)
{
    Q_UNUSED(view);
    if (!obj || obj->identifier != kScreenLock)
        return;
    // Toggles the lock; the button is rebuilt with the other picture at the place the bar state
    // gives it.
    screenLock = screenLock ? 0 : 1;
    m_customizeView->removeItemWithIdentifier(kScreenLock);
    m_customizeView->addImageButton2(kScreenLock, lockFrame(bar_show == 1),
                                     screenLock ? kLockedPicture : kUnlockedPicture);
}

int newWebDlg::CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect)
{
    Q_UNUSED(view);
    Q_UNUSED(mainRect);
    if (obj && obj->identifier == kScreenLock) {
        // Returns 1 for the lock button after placing it for the bar state, and 0 for every other
        // item.
        obj->frameToRect(lockFrame(bar_show == 1), 0);
        return 1;
    }
    return 0;
}

bool newWebDlg::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // Same lock rule as the text reader, kept in this screen's screenLock and screenLockV.
    return ViewerScreen::allowsOrientation(screenLock, screenLockV, orientation);
}
