#pragma once

#include "ui/CustomizeView.h"
#include "ui/CustomizeViewDelegate.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OpenAlDevice;
class OpenAlStream;
struct AVPacket;
namespace platform {
class ImageView;
class ViewController;
}

// The video player engine: demultiplexes and decodes a file with FFmpeg, plays its sound through
// one OpenAL streaming source (the master clock) and shows each video frame, scaled down to
// 24-bit RGB, in its image view `v`. Two threads of its own: the decoder (decode) and the video
// thread (videoPlay). Time reports go to the delegate as the command kUpdateTime.
// Every operation but close and the threads' entries runs on the main thread; close may run on
// any thread, and the main thread never waits for the video thread except while it stops.
class ProPlayerView : public CustomizeView
{
    Q_OBJECT
public:
    static constexpr CustomizeCommand kUpdateTime = CustomizeCommand::UpdateTime; // the time report
    static constexpr int kTabletWidthCap = 480;
    static constexpr int kPhoneWidthCap = 360;

    // One step of the video thread's synchronisation: whether to draw, and after how long.
    struct SyncStep
    {
        bool draw = true;
        double sleep = 0;
    };

    explicit ProPlayerView(QWidget *parent = nullptr);
    ~ProPlayerView() override;

    platform::ImageView *v = nullptr;
    std::atomic<int> videoStream{-1};
    std::atomic<int> audioStream{-1};
    int outputWidth = 0;
    int outputHeight = 0;
    std::atomic<double> timeLen{0};
    std::atomic<int> soundChannels{2};
    std::atomic<int> soundSample{0};
    std::atomic<double> soundTimeTemp2{0};
    std::atomic<bool> pause_start{false};
    std::atomic<bool> pause_t{false};
    std::atomic<double> pause_time{0};
    std::atomic<double> videoTime{0};
    double lastUpdateTime = 0; // main thread only
    std::atomic<bool> dQuit{false};
    std::atomic<bool> vQuit{false};
    std::atomic<bool> dRun{false};
    std::atomic<bool> vRun{false};
    int screenMode = 0;
    std::atomic<double> volume{1.0};
    std::atomic<double> lastJumpTime{-1.0};
    int jumpFrame = 0;  // video thread only
    int jumpDrawOn = 0; // video thread only
    int jumpDraw = 0;   // video thread only

    // Opens the file, prepares decoders and output, seeks to the start when it should and starts
    // both threads; false (with its log line) when the file cannot be played.
    bool load(const QString &path, double start);
    double getTimeCount() const { return timeLen.load(); }
    double getCurTime() const;
    void gotoTime(double time);
    void pause();
    void play();
    // Resumes when paused (true), otherwise asks for a pause (false).
    bool playAndPause();
    void setVolume(double level);
    // The current frame as outputWidth x outputHeight RGB; null before the first frame.
    QImage currentImage();
    void setScreenMode(int mode);
    // Stops both threads and the sound, then releases every decoding object. Blocks until done.
    void close();
    // close() on a thread of its own (the video thread waits for the main thread), then the
    // screen is dismissed on the main thread; stopped, when given, is set once closed. The
    // caller joins the thread.
    std::thread closeThenDismiss(platform::ViewController *screen, std::atomic<bool> *stopped = nullptr);
    void redrawScreen();
    void updateTime(const QString &time);

    // The decoder has read the whole input and the sound has run out (end of playback).
    bool atEnd() const;
    // The gain of the source now playing; 0 without one.
    double sourceGain() const;
    bool isSeekPending() const { return m_seekPending.load(); }
    long framesDecoded() const { return m_framesDecoded.load(); }
    long framesShown() const { return m_framesShown.load(); }
    // The media time of the frame drawn last, and how far it stood from the clock when drawn.
    double shownTime() const { return m_shownTime.load(); }
    double shownDrift() const { return m_shownDrift.load(); }

    // The rules, as pure functions.
    static SyncStep syncDecision(double videoTime, double clock, int &jumpDrawOn, int &jumpDraw);
    static bool startJumpWanted(double timeLen, double start);
    static QSize outputSize(int width, int height, int idiom);
    // 1 (backward) when the whole-second difference target - clock is negative, else 0.
    static int seekFlags(double target, double clock);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Decoding;

    bool openStreams(const QString &path);
    void layoutPicture();
    void decode();
    void videoPlay();
    // Decoder thread steps.
    bool performPause();
    void performSeek();
    bool waitForRoom();
    void decodeAudio(AVPacket *packet, std::vector<uint8_t> &buffer);
    bool passesJumpFilter(const AVPacket *packet);
    void noteLanding(const AVPacket *packet);
    void queueSound(const uint8_t *samples, int bytes, bool timed, double time);
    void replaceSource();
    // Video thread steps.
    bool skipsLatePacket(const AVPacket *packet);
    void showDecodedFrames(AVPacket *packet);
    void drawAndWait();
    // The clock.
    void anchorClock(double mediaTime);
    void stopClock();
    bool clockRuns() const;
    // Scales the shown frame into the picture, and gives its media time when it has one; false
    // when there is no frame yet.
    bool convertFrame(QImage &picture, double *time = nullptr);

    std::shared_ptr<OpenAlDevice> mDevice; // the process's output, while this engine lives
    std::unique_ptr<Decoding> m_dec; // everything FFmpeg; only between load and close

    mutable std::mutex m_sourceLock; // guards outSource between the decoder thread and setVolume
    std::unique_ptr<OpenAlStream> outSource;

    mutable std::mutex m_clockLock; // the two anchors change together
    std::atomic<double> soundBufferStartTime{0};
    std::atomic<double> soundPlayStartTime{0};

    std::mutex m_stateLock; // a pause is requested, performed or withdrawn one at a time
    std::mutex m_pictureLock; // the shown frame: decoding into it and converting it never overlap

    std::atomic<bool> m_seekPending{false};
    std::atomic<long long> m_seekTarget{0}; // microseconds
    std::atomic<int> m_seekFlags{0};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<bool> m_videoDrained{false}; // the decoder gave out the pictures it held at the end
    std::atomic<long> m_framesDecoded{0};
    std::atomic<long> m_framesShown{0};
    std::atomic<double> m_shownTime{0};
    std::atomic<double> m_shownDrift{0};
    // Decoder thread only: a seek succeeded and no packet of its stream has been read since.
    bool m_landingPending = false;
    // Video thread only: videoTime is the time of a picture decoded since the last key packet
    // was let through, so it can tell whether the video is late.
    bool m_timeFresh = false;
    QImage m_picture; // main thread only: the drawn frame's buffer, reused from frame to frame

    std::mutex m_wakeLock; // the paused decoder waits on m_wake until a resume or jump
    std::condition_variable m_wake;
    std::mutex m_drawLock;
    std::condition_variable m_drawDone;
    bool m_drawPending = false;

    std::thread m_decodeThread;
    std::thread m_videoThread;
};
