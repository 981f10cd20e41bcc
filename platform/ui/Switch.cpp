/*
 * Paints a checkable button as a rounded track with ON or OFF text and a white knob at the
 * matching end. Clicks toggle it through QAbstractButton and re-emit the new state as
 * valueChanged. setOn changes the state without a click signal.
 */
#include "platform/ui/Switch.h"

#include <QPainter>

namespace platform {

namespace {
const QColor kOnColor(0, 127, 234);
const QColor kOffColor(238, 238, 238);
const QColor kBorder(170, 170, 170);
} // namespace

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    resize(kNaturalSize);
    connect(this, &QAbstractButton::clicked, this, [this](bool on) { emit valueChanged(on); });
}

void Switch::setOn(bool on)
{
    setChecked(on);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A widget larger than 79x27 draws at natural size at its left, centred vertically; a smaller
    // widget shrinks the track.
    const QSize s = kNaturalSize.boundedTo(size());
    const QRectF track(0.5, (height() - s.height()) / 2.0 + 0.5, s.width() - 1, s.height() - 1);
    const double radius = track.height() / 2;
    p.setPen(kBorder);
    p.setBrush(isOn() ? kOnColor : kOffColor);
    p.drawRoundedRect(track, radius, radius);
    p.setPen(isOn() ? Qt::white : Qt::gray);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // The text fills the side away from the knob: a strip as wide as the track's height is cut
    // from the right when on and from the left when off.
    const QRectF textRect = isOn() ? track.adjusted(0, 0, -track.height(), 0) : track.adjusted(track.height(), 0, 0, 0);
    p.drawText(textRect, Qt::AlignCenter, isOn() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    const double knob = track.height() - 2;
    const double x = isOn() ? track.right() - knob - 1 : track.left() + 1;
    p.setPen(kBorder);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

} // namespace platform
