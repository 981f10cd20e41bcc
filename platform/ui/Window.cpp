#include "platform/ui/Window.h"

#include "platform/ui/Idiom.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
bool isLandscape(int orientation)
{
    return orientation == ViewController::LandscapeLeft || orientation == ViewController::LandscapeRight;
}
} // namespace

Window::Window(QWidget *parent) : QWidget(parent), m_orientation(ViewController::Portrait)
{
    resize(Idiom::screenSize());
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
    if (old && isVisible())
        old->beginAppearance(false, false);
    m_root = controller;
    if (controller) {
        if (controller->parentWidget() != this)
            controller->setParent(this);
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
    if (m_root && !m_root->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    if (isLandscape(orientation) != isLandscape(m_orientation))
        resize(height(), width());
    m_orientation = orientation;
    return true;
}

void Window::resizeEvent(QResizeEvent *)
{
    if (m_root)
        m_root->setGeometry(rect());
}

void Window::showEvent(QShowEvent *)
{
    if (m_root) {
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
