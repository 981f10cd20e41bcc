#pragma once

#include "ui/CustomizeViewController.h"

#include <QString>

#include <atomic>
#include <thread>

class PlayerTransport;
class ProPlayerView;
namespace platform {
class Slider;
}

// The system movie player's stand-in: it plays what the desktop plays natively (MP4, M4V and
// MOV with H.264 or HEVC video and AAC sound) on the video engine, with the standard transport
// controls at the bottom (play/pause, elapsed time, a position slider, remaining time) and Done
// in the navigation bar. Keys: Space, Left/Right (10 s) and Escape (Done). At the end it stays
// open, paused at the full time. It tells its observer the length once known and every jump in
// time, the last one being where the user left (0 after the end).
class MoviePlayerController : public CustomizeViewController
{
    Q_OBJECT
public:
    static constexpr double kSkipSeconds = 10.0;
    // Items of the control bar.
    static const QString kControls;
    static const QString kPlay;
    static const QString kLeftText;
    static const QString kRightText;
    static const QString kSlider;

    // True for a native kind whose first picture decodes (the system player's thumbnail test).
    static bool canPlay(const QString &path);

    MoviePlayerController(const QString &path, double start, QWidget *parent = nullptr);
    ~MoviePlayerController() override;

    ProPlayerView *engine() const { return m_engine; }
    PlayerTransport *transport() const { return m_transport; }
    CustomizeView *controls() const { return m_controls; }
    platform::Slider *slider() const { return m_slider; }
    bool isClosed() const { return m_closed; }
    bool engineStopped() const { return m_engineStopped; }
    void playAndPause();
    void skip(double seconds);
    // Tells the last place and closes.
    void finish();

    void CVCuser_onButton(const QString &identifier) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    void CustomizeViewOnCommand(CustomizeView *view, CustomizeCommand command, const QString &obj) override;
    int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect) override;

signals:
    void durationAvailable(double seconds);
    void timeDidJump(double seconds);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildControls();
    void showTimes(double time);
    void jump(double time);
    void sliderDown();
    void sliderMoved();
    void sliderUp();

    QString m_path;
    double m_start = 0;
    ProPlayerView *m_engine = nullptr;
    PlayerTransport *m_transport = nullptr;
    CustomizeView *m_controls = nullptr;
    platform::Slider *m_slider = nullptr; // a child of the control bar
    bool m_loaded = false;
    bool m_closed = false;
    std::atomic<bool> m_engineStopped{false};
    std::thread m_closer; // stops the engine off the main thread; joined at destruction
};
