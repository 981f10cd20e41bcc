#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace platform {

// A text label. With numberOfLines 0 it wraps to as many lines as fit; text that still does not
// fit is cut with an ellipsis where lineBreakMode says. Touches pass through to the view below.
class Label : public QWidget
{
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    Qt::TextElideMode lineBreakMode() const { return m_elide; }
    void setLineBreakMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    // The height its text takes when wrapped to this width (numberOfLines counted).
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList wrappedLines(int width) const;

    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_backgroundColor = Qt::transparent;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_numberOfLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

} // namespace platform
