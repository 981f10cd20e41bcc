/*
 * Fills the widget's rectangle with its background colour, and skips painting entirely while that
 * colour is fully transparent.
 */
#include "platform/ui/View.h"

#include <QPainter>

namespace platform {

View::View(QWidget *parent) : QWidget(parent) {}

void View::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void View::paintEvent(QPaintEvent *)
{
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_backgroundColor);
}

} // namespace platform
