#pragma once

#include <QWidget>

namespace platform {

// A horizontal slider over a float range. A touch reports touchDown, each move valueChanged,
// and the end of the touch touchUp; setValue does not report.
class Slider : public QWidget
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);

    float value() const { return m_value; }
    void setValue(float value);
    float minimumValue() const { return m_minimum; }
    void setMinimumValue(float value);
    float maximumValue() const { return m_maximum; }
    void setMaximumValue(float value);
    bool isTracking() const { return m_tracking; }

signals:
    void touchDown();
    void valueChanged(float value);
    void touchUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    float valueAt(double x) const;
    void track(double x);

    float m_value = 0;
    float m_minimum = 0;
    float m_maximum = 1;
    bool m_tracking = false;
};

} // namespace platform
