#pragma once

#include <QTimer>
#include <QWidget>

namespace platform {

// A spinning activity indicator, drawn as a ring of spokes turning while it animates.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    enum Style { WhiteLarge = 0, White = 1, Gray = 2 };

    explicit ActivityIndicator(int style = White, QWidget *parent = nullptr);

    int activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(int style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_style;
    int m_step = 0;
    bool m_hidesWhenStopped = true;
    QTimer m_timer;
};

} // namespace platform
