/*
 * Draws a ring of twelve spokes whose opacity fades around the circle. A timer advances the step
 * every 80 ms and repaints, so the brightest spoke seems to turn. startAnimating and stopAnimating
 * start and stop the timer, and the widget is shown or hidden with them when hidesWhenStopped is
 * set.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>

namespace platform {

namespace {
constexpr int kSpokes = 12;
constexpr int kTickMs = 80;
constexpr int kSmallSize = 20;
constexpr int kLargeSize = 37;
} // namespace

ActivityIndicator::ActivityIndicator(int style, QWidget *parent) : QWidget(parent), m_style(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // WhiteLarge is 37 pixels square; every other style is 20.
    resize(style == WhiteLarge ? kLargeSize : kSmallSize, style == WhiteLarge ? kLargeSize : kSmallSize);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ActivityIndicator::setActivityIndicatorViewStyle(int style)
{
    m_style = style;
    update();
}

void ActivityIndicator::startAnimating()
{
    m_timer.start();
    setVisible(true);
}

void ActivityIndicator::stopAnimating()
{
    m_timer.stop();
    if (m_hidesWhenStopped)
        setVisible(false);
    update();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // Turning it on while stopped hides the widget at once; turning it off does not show it.
    if (hides && !isAnimating())
        setVisible(false);
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = m_style == Gray ? QColor(Qt::darkGray) : QColor(Qt::white);
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = base;
        // The spoke at the step gets alpha 0.25, and the one before it the most, 0.25 + 0.75 ×
        // 11/12 ≈ 0.94.
        c.setAlphaF(0.25 + 0.75 * ((i + kSpokes - m_step) % kSpokes) / double(kSpokes));
        p.setPen(QPen(c, side / 10, Qt::SolidLine, Qt::RoundCap));
        // Spokes run from a quarter to 0.4 of the side out from the centre; for example, side 20
        // draws from 5 to 8 with a 2-pixel pen.
        p.drawLine(QPointF(0, side / 4), QPointF(0, side / 2 - side / 10));
        p.rotate(360.0 / kSpokes);
    }
}

} // namespace platform
