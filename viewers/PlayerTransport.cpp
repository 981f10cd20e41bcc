/*
 * Keeps a video screen's play state in step with its engine. start arms a timer that polls for the
 * end. togglePlay, play, pause and jumped move between playing and paused, and checkEnd pauses the
 * engine at the end and calls the screen's callback. Every change goes through setPlaying, which
 * swaps the play button's picture and holds or releases the idle timer. addTimeItems builds the
 * time labels and progress slider that a screen's bar lays out.
 */
#include "viewers/PlayerTransport.h"

#include "platform/IdleTimer.h"
#include "platform/Localizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "viewers/ProPlayerView.h"

#include <QFont>
#include <QTimer>

const QString PlayerTransport::kPausePicture = QStringLiteral("pause.png");
const QString PlayerTransport::kPlayPicture = QStringLiteral("播放.png");

namespace {
constexpr double kFromTheStart = 0.0;
constexpr int kTimeFontSize = 12;
const QString kSliderLabel = QStringLiteral("StandardSlider");
}

platform::Slider *PlayerTransport::addTimeItems(CustomizeView *bar, const QString &left, const QString &right,
                                                const QString &slider, const QString &text, const QSizeF &textSize)
{
    QFont bold;
    bold.setBold(true);
    bold.setPixelSize(kTimeFontSize);
    for (const QString &id : {left, right}) {
        CustomizeObj *label = bar->addLabel(id, QRectF(QPointF(0, 0), textSize), text);
        if (auto *widget = qobject_cast<platform::Label *>(label->obj.data())) {
            widget->setFont(bold);
            widget->setTextColor(Qt::white);
            // Each label aligns towards the slider: the left one right, the right one left; all
            // three start at the origin for the screen's resize handler to place.
            widget->setTextAlignment((id == left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
    }
    auto *progress = new platform::Slider(bar);
    progress->setMaximumValue(kSliderMax);
    progress->setAccessibleName(localizedString(kSliderLabel));
    bar->addOtherView(slider, QRectF(QPointF(0, 0), textSize), progress);
    return progress;
}

PlayerTransport::PlayerTransport(ProPlayerView *engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_endTimer(new QTimer(this))
{
    m_endTimer->setInterval(kEndPollMs);
    connect(m_endTimer, &QTimer::timeout, this, &PlayerTransport::checkEnd);
}

void PlayerTransport::setPlayButton(CustomizeView *container, const QString &identifier)
{
    m_buttonContainer = container;
    m_button = identifier;
}

void PlayerTransport::start()
{
    m_started = true;
    m_ended = false;
    setPlaying(true);
    m_endTimer->start();
}

void PlayerTransport::stop()
{
    m_started = false;
    m_endTimer->stop();
    setPlaying(false);
}

bool PlayerTransport::togglePlay()
{
    if (!m_started)
        return false;
    // After the end a press rewinds to zero and plays through jumped instead of toggling;
    // otherwise the engine's answer sets the state.
    if (m_ended) {
        m_engine->gotoTime(kFromTheStart);
        jumped();
        return true;
    }
    const bool resumed = m_engine->playAndPause();
    setPlaying(resumed);
    return resumed;
}

void PlayerTransport::pause()
{
    if (!m_started)
        return;
    // After the end checkEnd has already paused the engine, so only the state and picture change.
    if (!m_ended)
        m_engine->pause();
    setPlaying(false);
}

void PlayerTransport::play()
{
    // No resume past the end; only togglePlay restarts from the start.
    if (!m_started || m_ended)
        return;
    m_engine->play();
    setPlaying(true);
}

void PlayerTransport::jumped()
{
    if (!m_started)
        return;
    m_ended = false;
    setPlaying(true);
}

void PlayerTransport::setPlaying(bool playing)
{
    m_playing = playing;
    if (m_buttonContainer)
        m_buttonContainer->setContentByIdentifier(m_button, playing ? kPausePicture : kPlayPicture);
    // The idle timer is disabled while playing and enabled again on pause, end and stop.
    IdleTimer::setDisabled(playing);
}

void PlayerTransport::checkEnd()
{
    // Polled every kEndPollMs, so the end is noticed up to 250 ms late; paused, stopped or already
    // ended players are skipped.
    if (!m_started || m_ended || !m_playing || !m_engine->atEnd())
        return;
    // The clock would run on past the end; paused, it reads the last picture's time and a
    // press on play starts again.
    m_ended = true;
    m_engine->pause();
    setPlaying(false);
    if (m_onEnd)
        m_onEnd();
}
