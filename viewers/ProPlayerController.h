#pragma once

#include "ui/CustomizeViewController.h"
#include "viewers/PlayerScreen.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

class fileInfoCell;
class PlayerTransport;
class ProPlayerView;
class QTimer;
namespace platform {
class Slider;
}

// The full-window screen around the video engine: the picture, a top bar with elapsed and
// remaining time and a progress slider, a control panel (play, 10-second skips, volume), a
// screen lock, an index of nine thumbnails (files over 200 s) and Done. Saves the position and a
// thumbnail of the current frame in the file's record. Desktop keys: Space, Left/Right,
// Up/Down, F (or a double-click) and Escape; the mouse pointer hides after 3 s of stillness.
class ProPlayerController : public CustomizeViewController, public PlayerScreen
{
    Q_OBJECT
public:
    // Navigation-bar buttons.
    static const QString kDone;
    static const QString kSizeA;
    static const QString kSizeB;
    // Items.
    static const QString kLeftText;
    static const QString kRightText;
    static const QString kSlider;
    static const QString kPlayCon;
    static const QString kPlay;
    static const QString kBack;
    static const QString kNext;
    static const QString kVolume;
    static const QString kScreenLock;
    static const QString kScreenIndex;
    static const QString kIndex;
    static const QString kIndexButton; // "index%1"
    static const QString kIndexClose;
    static const QString kIndexNext;
    static constexpr int kIndexCount = 9;
    static constexpr double kIndexMinimumLength = 200.0;
    static constexpr double kSkipSeconds = 10.0;
    static constexpr int kMouseHideMs = 3000;

    explicit ProPlayerController(QWidget *parent = nullptr);
    ~ProPlayerController() override;

    std::shared_ptr<fileInfoCell> m_pathAndFile;
    QPointer<CustomizeView> toolbarTop;
    QPointer<platform::Slider> m_sliderCtl;
    QPointer<platform::Slider> m_sliderVolume;
    CustomizeView *playCon = nullptr;
    int bar_show = 0;
    int screenLock = 0;
    int screenLockV = 1;
    int indexShow = 0;
    float indexAddr = 10.0f;

    void setM_pathAndFile(const std::shared_ptr<fileInfoCell> &item) { m_pathAndFile = item; }
    ProPlayerView *engine() const;
    PlayerTransport *transport() const { return m_transport; }
    // Called by the application on background and foreground; a closed screen ignores both.
    void play() override;
    void pause() override;
    bool isClosed() const { return m_closed; }
    // The screen's close has finished stopping the engine.
    bool engineStopped() const { return m_engineStopped; }

    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    void CVCuser_onButton(const QString &identifier) override;
    void CustomizeViewOnCommand(CustomizeView *view, CustomizeCommand command, const QString &obj) override;
    void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y) override;
    int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    void progressSliderDown(QObject *sender);
    void progressSliderMoved(QObject *sender);
    void progressSliderUp(QObject *sender);

    // The desktop's keys and the full-window toggle.
    void toggleFullScreen();
    void leaveFullScreen();
    void changeVolume(double step);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBar();
    void buildPanel();
    void showBars(bool show);
    void layoutTopBar();
    void savePosition();
    void closePlayer();
    void pressPlay();
    void skip(double seconds);
    void showTimes(double time);
    void showEnd();
    void jump(double time);
    void openIndex();
    void fillIndex(bool create);
    void closeIndex();
    QRectF sideButtonRect(const QString &identifier, const QRectF &mainRect) const;
    QRectF indexRect(int i, const QRectF &mainRect) const;
    QRectF indexButtonRect(const QString &identifier, const QRectF &mainRect) const;

    ProPlayerView *m_engine = nullptr;
    PlayerTransport *m_transport = nullptr;
    bool m_loaded = false;
    bool m_closed = false;
    std::atomic<bool> m_engineStopped{false};
    std::thread m_closer; // stops the engine off the main thread; joined at destruction
    QTimer *m_mouseTimer = nullptr;
};
