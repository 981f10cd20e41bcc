#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;

namespace platform {

class ViewController;

// The application's window: the device's screen in points (320 x 480 for a phone, 768 x 1024
// for a tablet, by the idiom setting), resizable, and rotated by swapping width and height.
class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr);

    ViewController *rootViewController() const;
    // Takes the screen (see ViewController on ownership) and shows it over the whole window.
    void setRootViewController(ViewController *controller);
    void makeKeyAndVisible();
    int orientation() const { return m_orientation; }
    // The application's window is never smaller than the phone's width either way up: below it
    // the screens cannot lay out.
    static constexpr QSize kMinimumSize{320, 320};
    // Keeps the window's size and place under the setting key across runs, and its minimum size
    // (the application's window; other windows keep nothing). Without a kept one, the window
    // fits its screen.
    void keepGeometry(const QString &key);
    // Turns the window to the orientation when the shown screen allows it; returns whether it did.
    bool rotateTo(int orientation);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void saveGeometrySoon();
    QPointer<ViewController> m_root;
    QString m_geometryKey;
    QTimer *m_saveTimer = nullptr;
    int m_orientation;
};

} // namespace platform
