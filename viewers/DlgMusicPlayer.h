#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

class AudioFilePlayer;
class QTimer;
class RemoteControl;
namespace platform {
class Button;
class ImageView;
class Label;
class Slider;
}

// The music player: the audio files of one folder as a play list, with play/pause, back and
// next (both wrap), position and volume sliders, the remaining time, "n/m", a loop mode (off,
// all, one) and an order mode (in order, shuffle). Loop, order and volume live in
// "musicPlayer.cfg"; a track longer than 7 minutes keeps its place in its catalog record every
// 10 s of play and resumes there. The file's tags and cover are shown; the desktop's media keys
// and players panel drive it while it is on screen. Leaving the screen stops the sound; hiding
// or minimising the window does not.
//
// Made without a view (the arrival sound) it only plays: every control update does nothing.
class DlgMusicPlayer : public platform::ViewController
{
    Q_OBJECT
public:
    static const QString kNib;            // "MusicPlayer"
    static const QString kSettingsFile;   // "musicPlayer.cfg"
    static const QString kVolumeKey;      // "volume"
    static const QString kLoopKey;        // "loop"
    static const QString kOrderKey;       // "order"
    static const QString kCountFormat;    // "%d/%d"
    static const QString kDecodeErrorLog; // "ERROR IN DECODE: %@\n"
    static const QString kUnsuccessfulLog; // "Playback finished unsuccessfully"
    static constexpr double kResumeLength = 420;   // seconds: longer tracks keep their place
    static constexpr double kResumeTail = 10;      // a place this near the end is not resumed
    static constexpr double kSaveInterval = 10;    // seconds of play between two saves
    static constexpr double kUpdateSeconds = 0.01; // the update timer
    enum LoopType { LoopOff = 0, LoopAll = 1, LoopOne = 2 };
    enum OrderType { InOrder = 0, Shuffle = 1 };

    explicit DlgMusicPlayer(QWidget *parent = nullptr);
    ~DlgMusicPlayer() override; // stops the sound

    QPointer<AudioFilePlayer> moviePlayer;
    QString m_path = QStringLiteral("");
    QString m_file = QStringLiteral("");
    QStringList m_fileList;
    int bgTaskId = 0; // 0: no task (the platform's invalid value)
    platform::Button *_playButton = nullptr;
    platform::Button *_ffwButton = nullptr;
    platform::Button *_rewButton = nullptr;
    platform::Slider *_progressBar = nullptr;
    platform::Slider *_volumeSlider = nullptr;
    platform::Label *_currentTime = nullptr;
    platform::Label *m_timeCount = nullptr;
    platform::Label *m_countTitle = nullptr;
    platform::Button *m_loop = nullptr;
    platform::Button *m_order = nullptr;
    int m_loopType = LoopOff;
    int m_orderType = InOrder;
    double curMusicCountTime = 0;
    QImage _playBtnBG;
    QImage _pauseBtnBG;
    QPointer<QTimer> _updateTimer;
    double lastSave = 0;
    // Tags of the current track.
    platform::ImageView *m_cover = nullptr;
    platform::Label *m_songTitle = nullptr;
    platform::Label *m_artist = nullptr;
    platform::Label *m_album = nullptr;

    void playButtonPressed();
    void next();
    void back();
    void onLoop();
    void onOrder();
    void volumeSliderMoved();
    void progressSliderMoved();
    void progressSliderDown();
    void progressSliderUp();
    void loadMusic(const QString &name);
    void play();
    void pause();
    void updateUI();
    void updateCurrentTime();
    void saveInfo();
    void loadInfo();
    void audioPlayerDidFinishPlaying(bool successfully);
    void playerDecodeErrorDidOccur(const QString &error);
    void remoteControlReceivedWithEvent(int subtype);
    bool canBecomeFirstResponder() const { return true; }

    bool isPlaying() const;
    double currentTime() const;
    RemoteControl *remoteControl() const { return m_remote; }
    // The settings file of the home folder in use.
    static QString settingsPath();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

private:
    int indexOfCurrent() const;
    void showCount(int index);
    void showTags(const QString &path);
    void savePosition(double time);
    void startTimer();
    void stopTimer();
    void closeScreen();
    void layoutControls();
    platform::Button *makeButton(const QString &picture, void (DlgMusicPlayer::*action)());

    RemoteControl *m_remote = nullptr;
    bool m_wasPlayingBeforeSlider = false;
};
