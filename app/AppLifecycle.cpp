/*
 * Watches the delegate's window for show, hide and state changes, and turns each change into a
 * background or foreground call on the delegate. Nothing is called unless the state actually
 * flips.
 */
#include "app/AppLifecycle.h"

#include "app/LanternAppDelegate.h"
#include "platform/ui/Window.h"

#include <QEvent>

AppLifecycle::AppLifecycle(LanternAppDelegate *delegate, QObject *parent) : QObject(parent), m_delegate(delegate)
{
    // The filter is installed only when a window exists, so update() can rely on the window being
    // there.
    if (m_delegate->window)
        m_delegate->window->installEventFilter(this);
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::update()
{
    QWidget *window = m_delegate->window.get();
    const bool background = !window->isVisible() || window->isMinimized();
    // Minimising and then hiding sends two events but makes only one background call, because a
    // repeat of the same state returns here.
    if (background == m_background)
        return;
    m_background = background;
    if (background) {
        m_delegate->applicationDidEnterBackground();
        return;
    }
    m_delegate->applicationWillEnterForeground();
    m_delegate->applicationDidBecomeActive();
}
