/*
 * Draws a rounded grey track centred vertically, then a rounded fill from the left whose width is
 * the track's width times the progress. setProgress clamps the progress to 0..1 before asking for
 * a repaint. The fill colour depends on the style.
 */
#include "platform/ui/ProgressView.h"

#include <QPainter>

namespace platform {

namespace {
constexpr int kBarHeight = 9;
const QColor kTrack(220, 222, 228);
const QColor kFill(41, 109, 214);
const QColor kBarFill(210, 210, 210);
} // namespace

ProgressView::ProgressView(int style, QWidget *parent) : QWidget(parent), m_style(style)
{
    resize(150, kBarHeight);
}

void ProgressView::setProgress(float progress)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    update();
}

void ProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A widget taller than 9 pixels keeps a 9-pixel bar centred in it; a shorter widget shrinks
    // the bar to fit.
    const int h = std::min(height(), kBarHeight);
    const QRectF track(0, (height() - h) / 2.0, width(), h);
    p.setPen(Qt::NoPen);
    p.setBrush(kTrack);
    p.drawRoundedRect(track, h / 2.0, h / 2.0);
    p.setBrush(m_style == Bar ? kBarFill : kFill);
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_progress, track.height())), h / 2.0, h / 2.0);
}

} // namespace platform
