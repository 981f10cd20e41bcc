#pragma once

#include <QObject>

class LanternAppDelegate;

// The desktop's foreground and background for the delegate: the window minimised or hidden is
// the background; shown again, the foreground and an activation.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit AppLifecycle(LanternAppDelegate *delegate, QObject *parent = nullptr);

    bool inBackground() const { return m_background; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    LanternAppDelegate *m_delegate;
    bool m_background = false;
};
