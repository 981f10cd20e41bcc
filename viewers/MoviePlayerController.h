#pragma once

#include "ui/CustomizeViewController.h"

#include <QString>

#include <atomic>
#include <thread>

class ProPlayerView;
class QTimer;

// The system movie player's stand-in: it plays what the desktop plays natively (MP4, M4V and
// MOV with H.264 or HEVC video and AAC sound) in a plain full-window player on the video engine,
// and closes at the end. It tells its observer the length once known and every jump in time,
// the last one being where the user left.
class MoviePlayerController : public CustomizeViewController
{
    Q_OBJECT
public:
    static constexpr double kSkipSeconds = 10.0;
    static constexpr int kEndPollMs = 250;

    // True for a native kind whose first picture decodes (the system player's thumbnail test).
    static bool canPlay(const QString &path);

    MoviePlayerController(const QString &path, double start, QWidget *parent = nullptr);
    ~MoviePlayerController() override;

    ProPlayerView *engine() const { return m_engine; }
    bool isClosed() const { return m_closed; }
    void playAndPause();
    void skip(double seconds);
    // Tells the last place and closes.
    void finish();

    void CVCuser_onButton(const QString &identifier) override;
    void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y) override;

signals:
    void durationAvailable(double seconds);
    void timeDidJump(double seconds);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QString m_path;
    double m_start = 0;
    ProPlayerView *m_engine = nullptr;
    QTimer *m_endTimer = nullptr;
    bool m_loaded = false;
    bool m_closed = false;
    std::thread m_closer; // stops the engine off the main thread; joined at destruction
};
