/*
 * Maps pointer x positions to values over a track inset by half a thumb at each end, so the
 * thumb's centre spans the usable width. A press starts tracking and emits touchDown. Moves and
 * the release update the value through track, which emits valueChanged only when the value
 * differs, and the release ends with touchUp. setValue and the range setters clamp without
 * emitting.
 */
#include "platform/ui/Slider.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {
constexpr double kThumbSize = 22;
constexpr double kTrackHeight = 4;
const QColor kFilled(0, 127, 234);
const QColor kEmpty(190, 190, 190);
} // namespace

Slider::Slider(QWidget *parent) : QWidget(parent)
{
    resize(118, 23);
}

void Slider::setValue(float value)
{
    // std::max keeps clamp's lo <= hi rule when the maximum is below the minimum; the value then
    // sits at the minimum.
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    update();
}

void Slider::setMinimumValue(float value)
{
    m_minimum = value;
    setValue(m_value);
}

void Slider::setMaximumValue(float value)
{
    m_maximum = value;
    setValue(m_value);
}

float Slider::valueAt(double x) const
{
    const double usable = std::max(1.0, width() - kThumbSize);
    // With width 118 the usable span is 96, so x = 59 gives (59 - 11) / 96 = 0.5, halfway through
    // the range.
    const double fraction = std::clamp((x - kThumbSize / 2) / usable, 0.0, 1.0);
    return float(m_minimum + fraction * (m_maximum - m_minimum));
}

void Slider::track(double x)
{
    const float v = valueAt(x);
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(m_value);
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    m_tracking = true;
    emit touchDown();
    track(event->position().x());
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        track(event->position().x());
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking)
        return;
    track(event->position().x());
    m_tracking = false;
    emit touchUp();
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double range = m_maximum - m_minimum;
    // A zero or inverted range draws the thumb at the left end instead of dividing by zero.
    const double fraction = range > 0 ? (m_value - m_minimum) / range : 0;
    const double usable = std::max(1.0, width() - kThumbSize);
    const double cx = kThumbSize / 2 + fraction * usable;
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kEmpty);
    p.drawRoundedRect(QRectF(kThumbSize / 2, cy - kTrackHeight / 2, usable, kTrackHeight), 2, 2);
    p.setBrush(kFilled);
    p.drawRoundedRect(QRectF(kThumbSize / 2, cy - kTrackHeight / 2, cx - kThumbSize / 2, kTrackHeight), 2, 2);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx, cy), kThumbSize / 2 - 1, kThumbSize / 2 - 1);
}

} // namespace platform
