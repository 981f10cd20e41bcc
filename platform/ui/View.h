#pragma once

#include <QColor>
#include <QWidget>

namespace platform {

// A plain view: a rectangle with an optional background colour, placed by frame.
class View : public QWidget
{
    Q_OBJECT
public:
    explicit View(QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
};

} // namespace platform
