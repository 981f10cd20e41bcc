#pragma once

#include <QAbstractButton>

namespace platform {

// An on/off switch. valueChanged reports the user's taps only; setOn does not report.
class Switch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize kNaturalSize{79, 27};

    explicit Switch(QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    QSize sizeHint() const override { return kNaturalSize; }

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
