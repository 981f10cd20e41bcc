/*
 * Adapts CustomizeContainer to a table cell: each container notification and each mouse press,
 * move and release goes to the optional delegate, and is dropped while none is set. Layout and
 * painting first run the TableViewCell behaviour and then the container's, so items are placed
 * within the cell's current size and the background picture is drawn over whatever the base cell
 * painted. A mouse is reported as touch group kTouchNumber, with positions taken from the event in
 * cell coordinates.
 */
#include "ui/CustomizeCell.h"

#include "ui/CustomizeCellDelegate.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The single mouse pointer is passed to the delegate as touch group 0.
constexpr int kTouchNumber = 0;
}

CustomizeCell::CustomizeCell(QWidget *parent) : platform::TableViewCell(Default, QString(), parent) {}

QWidget *CustomizeCell::containerWidget() const
{
    // The container interface asks for this from a const method, while the widget is needed as
    // non-const to parent and place controls, hence the cast.
    return const_cast<CustomizeCell *>(this);
}

void CustomizeCell::notifyButton(CustomizeObj *obj)
{
    if (delegate)
        delegate->CustomizeCellOnButton(this, obj);
}

void CustomizeCell::notifyValueChange(CustomizeObj *obj)
{
    if (delegate)
        delegate->CustomizeCellOnValueChange(this, obj);
}

int CustomizeCell::notifyResize(CustomizeObj *obj, const QRectF &mainRect)
{
    // With no delegate, 0 is returned, and layoutItems then lays the item out itself.
    return delegate ? delegate->CustomizeCellOnResize(this, obj, mainRect) : 0;
}

void CustomizeCell::notifyTextFieldStart(platform::TextField *field)
{
    if (delegate)
        delegate->CustomizeCellTextFieldStartEdit(this, field);
}

void CustomizeCell::notifyTextFieldEnd(platform::TextField *field)
{
    if (delegate)
        delegate->CustomizeCellTextFieldEndEdit(this, field);
}

void CustomizeCell::notifyTextFieldEdit(platform::TextField *field, const QString &text)
{
    if (delegate)
        delegate->CustomizeCellTextFieldOnEdit(this, field, text);
}

void CustomizeCell::notifyTextFieldDone(platform::TextField *field)
{
    // The delegate's keyboard-done callback takes only the cell, so the field is not passed on.
    Q_UNUSED(field);
    if (delegate)
        delegate->CustomizeCellTextFieldKeyboardDone(this);
}

void CustomizeCell::layoutSubviews()
{
    // The base cell lays itself out first, so the layoutRect that layoutItems reads reflects the
    // cell's new size.
    platform::TableViewCell::layoutSubviews();
    layoutItems();
}

void CustomizeCell::paintEvent(QPaintEvent *event)
{
    platform::TableViewCell::paintEvent(event);
    // The painter covers the whole cell, and the background is drawn after the base paint, so it
    // lies over it.
    QPainter p(this);
    drawBackground(p, rect());
}

void CustomizeCell::mousePressEvent(QMouseEvent *event)
{
    platform::TableViewCell::mousePressEvent(event);
    if (delegate)
        delegate->CustomizeCellOnTouchesBegan(this, kTouchNumber, event->position().x(), event->position().y());
}

void CustomizeCell::mouseMoveEvent(QMouseEvent *event)
{
    if (delegate)
        delegate->CustomizeCellOnTouchesMoved(this, kTouchNumber, event->position().x(), event->position().y());
}

void CustomizeCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (delegate)
        delegate->CustomizeCellOnTouchesEnded(this, kTouchNumber, event->position().x(), event->position().y());
    platform::TableViewCell::mouseReleaseEvent(event);
}
