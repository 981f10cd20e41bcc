/*
 * Draws text wrapped to the label's width, keeps as many lines as both the height and
 * numberOfLines allow, and elides the last one kept. heightForWidth measures with the same
 * wrapping, so the height a layout reserves matches what is drawn. Setters store a value and
 * repaint.
 */
#include "platform/ui/Label.h"

#include <QPainter>
#include <QTextLayout>

namespace platform {

Label::Label(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Label::setText(const QString &text)
{
    m_text = text;
    update();
}

void Label::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void Label::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // An alignment with no vertical part is centred vertically, so painting always has a vertical
    // rule to follow.
    if (!(m_alignment & Qt::AlignVertical_Mask))
        m_alignment |= Qt::AlignVCenter;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means no limit.
    m_numberOfLines = std::max(0, lines);
    update();
}

void Label::setLineBreakMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

QStringList Label::wrappedLines(int width) const
{
    QStringList lines;
    // Each paragraph between newlines is laid out on its own, so an explicit break always starts a
    // new line.
    for (const QString &paragraph : m_text.split('\n')) {
        QTextLayout layout(paragraph, font());
        // A word longer than the label (an address) breaks where it must.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Every line gets the full width; the text of each one is copied out as it is made.
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines;
}

int Label::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    int count = int(wrappedLines(width).size());
    if (m_numberOfLines > 0)
        count = std::min(count, m_numberOfLines);
    // Always at least one line tall, even with no text; three wrapped lines at spacing 18 with
    // numberOfLines 2 give 36.
    return std::max(1, count) * std::max(1, fm.lineSpacing());
}

QSize Label::sizeHint() const
{
    const QFontMetrics fm(font());
    // The hint is one unwrapped line, as wide as the whole text.
    return QSize(fm.horizontalAdvance(m_text), fm.height());
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_backgroundColor.alpha() > 0)
        p.fillRect(rect(), m_backgroundColor);
    if (m_text.isEmpty())
        return;
    p.setPen(m_textColor);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lineHeight = std::max(1, fm.lineSpacing());
    // A height of 50 with spacing 18 fits 2 lines; at least 1 is kept even when the label is
    // shorter than a line.
    int fitting = std::max(1, height() / lineHeight);
    if (m_numberOfLines > 0)
        fitting = std::min(fitting, m_numberOfLines);

    // Break the text into lines of the label's width, then keep those that fit.
    QStringList lines = wrappedLines(width());
    if (lines.size() > fitting) {
        // The lines that do not fit are joined into the last one, which is elided.
        QString rest = lines.mid(fitting - 1).join(QString());
        lines = lines.mid(0, fitting - 1);
        lines << fm.elidedText(rest, m_elide, width());
    } else if (fitting == 1 && !lines.isEmpty()) {
        // On a single line, the whole text, not just its first wrapped piece, is elided.
        lines = {fm.elidedText(m_text, m_elide, width())};
    }

    const int total = int(lines.size()) * lineHeight;
    int y = 0;
    // The block of lines is placed as a whole: centred, at the bottom, or otherwise from the top.
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        // Each line is trimmed so the spaces left at a wrap do not shift its alignment.
        p.drawText(QRect(0, y, width(), lineHeight), int(horizontal | Qt::AlignVCenter), line.trimmed());
        y += lineHeight;
    }
}

} // namespace platform
