/*
 * A top-level window that holds one root screen at its full size and sends it appearance calls
 * when the window is shown or hidden, or when the root is replaced. Rotating between portrait and
 * landscape swaps width and height, but only if the root allows it. keepGeometry restores the
 * window's geometry from Settings under a key. The geometry is saved back as base64 text 500 ms
 * after the last move or resize, and at quit if a save is still pending.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Idiom.h"
#include "platform/ui/ViewController.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace platform {

namespace {
constexpr int kSaveDelayMs = 500; // a drag of the window's edge saves once, at its end
constexpr int kFrameAllowance = 48; // a title bar's height, roughly, before the frame is known
constexpr char kOffscreenPlatform[] = "offscreen";

bool isLandscape(int orientation)
{
    return orientation == ViewController::LandscapeLeft || orientation == ViewController::LandscapeRight;
}
} // namespace

Window::Window(QWidget *parent) : QWidget(parent), m_orientation(ViewController::Portrait)
{
    // Starts at the idiom's screen size, which keepGeometry may later restore or shrink.
    resize(Idiom::screenSize());
    // Shows black wherever the root screen does not paint.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

ViewController *Window::rootViewController() const
{
    return m_root;
}

void Window::setRootViewController(ViewController *controller)
{
    if (m_root == controller)
        return;
    ViewController *old = m_root;
    // The swap pairs its calls across both screens: the old root begins disappearing, the new one
    // begins appearing, and then both end. While the window is hidden no appearance calls are
    // made, and showEvent supplies them later.
    if (old && isVisible())
        old->beginAppearance(false, false);
    m_root = controller;
    if (controller) {
        // The old root is only hidden and stays the window's child; it is not deleted.
        if (controller->parentWidget() != this)
            controller->setParent(this);
        // The view is loaded before the first appearance call.
        controller->view();
        controller->setGeometry(rect());
        if (isVisible())
            controller->beginAppearance(true, false);
        controller->show();
    }
    if (old) {
        old->hide();
        if (isVisible())
            old->endAppearance(false, false);
    }
    if (controller && isVisible())
        controller->endAppearance(true, false);
}

void Window::makeKeyAndVisible()
{
    show();
    raise();
    activateWindow();
}

bool Window::rotateTo(int orientation)
{
    // The root can veto an orientation. A refused one leaves both the size and m_orientation
    // unchanged.
    if (m_root && !m_root->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    // Example: a 768x1024 portrait window turned to LandscapeLeft becomes 1024x768. Going from
    // LandscapeLeft to LandscapeRight keeps the size.
    if (isLandscape(orientation) != isLandscape(m_orientation))
        resize(height(), width());
    m_orientation = orientation;
    return true;
}

void Window::keepGeometry(const QString &key)
{
    m_geometryKey = key;
    setMinimumSize(kMinimumSize);
    // A missing or unreadable stored value keeps the default size and leads to the fit below.
    const QByteArray kept = QByteArray::fromBase64(Settings::value(key).toLatin1());
    if (kept.isEmpty() || !restoreGeometry(kept)) {
        // A tablet's 1024 points are taller than many desktop screens: fit the one we open on,
        // leaving room for the frame the window manager adds. Offscreen there is no screen.
        QScreen *screen = QGuiApplication::platformName() == QLatin1String(kOffscreenPlatform)
                              ? nullptr
                              : QGuiApplication::primaryScreen();
        if (screen) {
            // Example: an available area of 1440x900 gives room 1440x852, so a 768x1024 window
            // becomes 768x852, then is grown to at least kMinimumSize.
            const QSize room = screen->availableGeometry().size() - QSize(0, kFrameAllowance);
            if (!room.isEmpty())
                resize(size().boundedTo(room).expandedTo(kMinimumSize));
        }
    }
    // The timer and its connections are made only once. Calling keepGeometry again just changes
    // the key and the minimum size.
    if (!m_saveTimer) {
        m_saveTimer = new QTimer(this);
        m_saveTimer->setSingleShot(true);
        // Single-shot and restarted on each move or resize, so a burst of events saves once, 500
        // ms after the last one.
        m_saveTimer->setInterval(kSaveDelayMs);
        connect(m_saveTimer, &QTimer::timeout, this, [this] {
            Settings::setValue(m_geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
        });
        // Ctrl+Q ends the loop before a pending save would run.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_saveTimer->isActive()) {
                m_saveTimer->stop();
                Settings::setValue(m_geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
            }
        });
    }
}

void Window::saveGeometrySoon()
{
    // Nothing is saved before keepGeometry sets up the timer, nor while the window is hidden.
    if (m_saveTimer && isVisible())
        m_saveTimer->start();
}

void Window::resizeEvent(QResizeEvent *)
{
    // The root always fills the window.
    if (m_root)
        m_root->setGeometry(rect());
    saveGeometrySoon();
}

void Window::moveEvent(QMoveEvent *)
{
    saveGeometrySoon();
}

void Window::showEvent(QShowEvent *)
{
    if (m_root) {
        // Showing or hiding delivers the full begin/end pair at once. m_appeared makes it a no-op
        // for a root already in that state.
        m_root->beginAppearance(true, false);
        m_root->endAppearance(true, false);
    }
}

void Window::hideEvent(QHideEvent *)
{
    if (m_root) {
        m_root->beginAppearance(false, false);
        m_root->endAppearance(false, false);
    }
}

} // namespace platform
