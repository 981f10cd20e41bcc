#pragma once

#include <QWidget>

namespace platform {

// A progress bar showing a fraction from 0 to 1.
class ProgressView : public QWidget
{
    Q_OBJECT
public:
    enum Style { Default = 0, Bar = 1 };

    explicit ProgressView(int style = Default, QWidget *parent = nullptr);

    float progress() const { return m_progress; }
    void setProgress(float progress);
    int progressViewStyle() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_style;
    float m_progress = 0;
};

} // namespace platform
