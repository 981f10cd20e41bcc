/*
 * Paints a queue run's title-bar strip: the background image, or a dark rounded gradient plate
 * when that image is null, then in busy mode a bar for bytes done and the bold text from text()
 * beside a spinner child. Each setter stores its value and calls update(), so every paint reads
 * the latest state; setMode also shows and starts, or stops and hides, the spinner.
 */
#include "browser/TransferProgressView.h"

#include "platform/Images.h"
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>

const QString TransferProgressView::kWaitIcon = QStringLiteral("waitICO");

namespace {
const QString kBackground = QStringLiteral("speedBack.png");
const QString kCountedTitle = QStringLiteral("(1/%1)%2");
const QString kPercent = QStringLiteral("  %1%");
constexpr int kWidth = 200;
constexpr int kHeight = 32;
constexpr int kSpinnerSide = 20;
constexpr int kMargin = 6;
constexpr int kBarHeight = 3;
constexpr double kRadius = 6;
const QColor kFallbackTop(70, 84, 104);
const QColor kFallbackBottom(38, 46, 60);
const QColor kBarColor(120, 200, 255);
} // namespace

TransferProgressView::TransferProgressView(QWidget *parent) : QWidget(parent)
{
    resize(kWidth, kHeight);
    m_spinner = new platform::ActivityIndicator(platform::ActivityIndicator::White, this);
    m_spinner->setObjectName(kWaitIcon);
    m_spinner->hide();
}

void TransferProgressView::setCount(int count)
{
    // A count below 0 becomes 0, so remove() at 0 leaves 0.
    m_count = std::max(0, count);
    update();
}

void TransferProgressView::add()
{
    setCount(m_count + 1);
}

void TransferProgressView::remove()
{
    setCount(m_count - 1);
}

void TransferProgressView::setMode(int mode)
{
    m_mode = mode;
    if (mode == kBusy) {
        m_spinner->show();
        m_spinner->startAnimating();
    } else {
        m_spinner->stopAnimating();
        m_spinner->hide();
    }
    update();
}

void TransferProgressView::setTitle(const QString &title)
{
    m_title = title;
    // A new title starts without the last item's percentage.
    m_done = m_total = 0;
    update();
}

void TransferProgressView::setBytes(qint64 done, qint64 total)
{
    m_done = done;
    m_total = total;
    update();
}

QString TransferProgressView::text() const
{
    // Count 3 with title a.txt gives "(1/3)a.txt"; a count of 0 or 1 gives the title alone.
    QString shown = m_count < 2 ? m_title : kCountedTitle.arg(m_count).arg(m_title);
    // The percent is a whole number and is skipped for a total of 0 or less: 512 of 2048 bytes
    // adds "  25%".
    if (m_total > 0)
        shown += kPercent.arg(int(m_done * 100 / m_total));
    return shown;
}

void TransferProgressView::resizeEvent(QResizeEvent *)
{
    // The spinner sits at the left and is centered: at height 32 its top is (32-20)/2 = 6.
    m_spinner->setGeometry(kMargin, (height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide);
}

void TransferProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QImage back = Images::resourceImage(kBackground);
    if (!back.isNull()) {
        painter.drawImage(rect(), back);
    } else {
        // Without the artwork: a dark rounded plate of the same size.
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, kFallbackTop);
        fill.setColorAt(1, kFallbackBottom);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter.fillPath(plate, fill);
    }
    // Idle shows the background alone.
    if (m_mode != kBusy)
        return;
    if (m_total > 0) {
        const int inner = width() - 2 * kMargin;
        // Worked in doubles; at width 200 the bar can be 188 wide, so 50 of 100 bytes gives 94,
        // clamped to 0..188.
        const int done = int(double(inner) * double(m_done) / double(m_total));
        painter.fillRect(kMargin, height() - kBarHeight - 2, std::clamp(done, 0, inner), kBarHeight, kBarColor);
    }
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Text starts 4 px after the spinner, at x 30, and is shortened in the middle to fit.
    const QRect area = rect().adjusted(kMargin + kSpinnerSide + 4, 0, -kMargin, 0);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}
