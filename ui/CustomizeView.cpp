/*
 * The container view paints a fill colour and then the background picture, reruns the layout pass
 * on every resize, and sends item events and pointer input to a delegate. effectiveDelegate walks
 * outward through nested views until it finds one with a delegate. A nested view therefore reports
 * to the outer view's delegate while naming itself as the sender.
 */
#include "ui/CustomizeView.h"

#include "platform/ui/TextField.h"
#include "ui/CustomizeViewDelegate.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The desktop has one pointer, so every touch is touch number 0.
constexpr int kTouchNumber = 0;
} // namespace

CustomizeView::CustomizeView(QWidget *parent) : QWidget(parent) {}

void CustomizeView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

CustomizeViewDelegate *CustomizeView::effectiveDelegate() const
{
    if (delegate)
        return delegate;
    // dynamic_cast is used because m_outer is a CustomizeContainer, which is not a QObject. An
    // outer container that is not a CustomizeView ends the search.
    if (auto *outer = dynamic_cast<CustomizeView *>(m_outer))
        return outer->effectiveDelegate();
    return nullptr;
}

void CustomizeView::sendCommand(CustomizeCommand command, const QString &obj)
{
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnCommand(this, command, obj);
}

void CustomizeView::notifyButton(CustomizeObj *obj)
{
    // When no view in the chain has a delegate, the event goes to the outer container's own
    // handler, which may be a container of another kind.
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnButton(this, obj);
    else if (m_outer)
        m_outer->notifyButton(obj);
}

void CustomizeView::notifyValueChange(CustomizeObj *obj)
{
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnValueChange(this, obj);
    else if (m_outer)
        m_outer->notifyValueChange(obj);
}

int CustomizeView::notifyResize(CustomizeObj *obj, const QRectF &mainRect)
{
    CustomizeViewDelegate *d = effectiveDelegate();
    // The result is 0 when no delegate listens.
    return d ? d->CustomizeViewOnResize(this, obj, mainRect) : 0;
}

void CustomizeView::notifyTextFieldDone(platform::TextField *field)
{
    // Done only drops the keyboard. Start, end and edit keep the empty base handlers.
    field->resignFirstResponder();
}

QWidget *CustomizeView::containerWidget() const
{
    return const_cast<CustomizeView *>(this);
}

void CustomizeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The transparent default skips the fill so the parent shows through. The picture is always
    // drawn over the fill.
    if (m_backgroundColor.alpha() > 0)
        p.fillRect(rect(), m_backgroundColor);
    drawBackground(p, rect());
}

void CustomizeView::resizeEvent(QResizeEvent *)
{
    layoutItems();
}

void CustomizeView::mousePressEvent(QMouseEvent *event)
{
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnTouchesBegan(this, kTouchNumber, event->position().x(), event->position().y());
    // Accepting the press keeps it from reaching parent widgets and makes this view receive the
    // matching moves and release.
    event->accept();
}

void CustomizeView::mouseMoveEvent(QMouseEvent *event)
{
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnTouchesMoved(this, kTouchNumber, event->position().x(), event->position().y());
}

void CustomizeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (CustomizeViewDelegate *d = effectiveDelegate())
        d->CustomizeViewOnTouchesEnded(this, kTouchNumber, event->position().x(), event->position().y());
}
