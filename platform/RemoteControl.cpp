/*
 * Publishes the player over MPRIS 2 on the session bus: one bus object carries a root adaptor with
 * fixed identity properties and a player adaptor that reads title, times and status back from
 * RemoteControl. Bus method calls on the player adaptor become RemoteControl's received,
 * seekRequested and positionRequested signals. setNowPlaying and setPlaying store the state and,
 * while receiving, send PropertiesChanged for the property they touched. beginReceiving builds and
 * registers the object and name, endReceiving tears them down, and the destructor calls
 * endReceiving.
 */
#include "platform/RemoteControl.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <cmath>

const QString RemoteControl::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.marlow");
const QString RemoteControl::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");
const QString kIdentity = QStringLiteral("Marlow");
const QString kDesktopEntry = QStringLiteral("marlow");
const QString kInstanceSuffix = QStringLiteral(".instance%1");
const QString kTrackId = QStringLiteral("/org/mpris/MediaPlayer2/marlow/track/current");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");
const QString kStopped = QStringLiteral("Stopped");
constexpr double kMicroseconds = 1e6;

// Rounds to the nearest microsecond, as MPRIS times are integers: 2.5 s gives 2500000.
qlonglong toMicroseconds(double seconds) { return qlonglong(std::llround(seconds * kMicroseconds)); }

} // namespace

// org.mpris.MediaPlayer2: who the player is. It cannot be raised or quit from the panel.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return kIdentity; }
    QString desktopEntry() const { return kDesktopEntry; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }
public slots:
    // No-ops, matching CanRaise and CanQuit being false.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the buttons, the current track and its time.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ can)
    Q_PROPERTY(bool CanGoPrevious READ can)
    Q_PROPERTY(bool CanPlay READ can)
    Q_PROPERTY(bool CanPause READ can)
    Q_PROPERTY(bool CanSeek READ can)
    Q_PROPERTY(bool CanControl READ can)
public:
    MprisPlayerAdaptor(QObject *parent, RemoteControl *control) : QDBusAbstractAdaptor(parent), m_control(control) {}

    QString playbackStatus() const
    {
        if (m_control->playing())
            return kPlaying;
        // Not playing but with a length means a loaded track that is paused; with length 0 nothing
        // is loaded, so Stopped.
        return m_control->length() > 0 ? kPaused : kStopped;
    }
    // Rate, MinimumRate and MaximumRate all read this, so the rate is pinned at 1.0 and the
    // setters drop what the bus writes.
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return 1.0; }
    void setVolume(double) {}
    bool can() const { return true; }
    // Position is never announced; the bus reads it on demand through the source set by
    // setPositionSource, 0 when none is set.
    qlonglong position() const { return toMicroseconds(m_control->position()); }
    QVariantMap metadata() const
    {
        QVariantMap m;
        // A track with a title but zero length still counts; with neither, only the NoTrack id is
        // sent.
        const bool track = m_control->length() > 0 || !m_control->title().isEmpty();
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track ? kTrackId : kNoTrack)));
        if (!track)
            return m;
        m.insert(QStringLiteral("mpris:length"), toMicroseconds(m_control->length()));
        m.insert(QStringLiteral("xesam:title"), m_control->title());
        // xesam:artist is a list of strings in MPRIS, hence the one-element list.
        if (!m_control->artist().isEmpty())
            m.insert(QStringLiteral("xesam:artist"), QStringList{m_control->artist()});
        if (!m_control->album().isEmpty())
            m.insert(QStringLiteral("xesam:album"), m_control->album());
        return m;
    }

public slots:
    void Next() { emit m_control->received(RemoteControl::NextTrack); }
    void Previous() { emit m_control->received(RemoteControl::PreviousTrack); }
    void Pause() { emit m_control->received(RemoteControl::Pause); }
    void PlayPause() { emit m_control->received(RemoteControl::TogglePlayPause); }
    void Stop() { emit m_control->received(RemoteControl::Stop); }
    void Play() { emit m_control->received(RemoteControl::Play); }
    // Offsets arrive in microseconds: -5000000 becomes a seek of -5.0 seconds.
    void Seek(qlonglong offset) { emit m_control->seekRequested(double(offset) / kMicroseconds); }
    void SetPosition(const QDBusObjectPath &track, qlonglong position)
    {
        // A position for a track that is no longer current is ignored, as the interface asks.
        if (track.path() == kTrackId && position >= 0)
            emit m_control->positionRequested(double(position) / kMicroseconds);
    }
    void OpenUri(const QString &) {}

signals:
    void Seeked(qlonglong position);

private:
    RemoteControl *m_control;
};

RemoteControl::RemoteControl(QObject *parent) : QObject(parent) {}

RemoteControl::~RemoteControl()
{
    endReceiving();
}

bool RemoteControl::beginReceiving()
{
    // A second call while published keeps the existing registration and reports success.
    if (m_receiving)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The adaptors are children of m_published, itself a child of this, so deleting m_published
    // removes both; ExportAdaptors exposes their properties and slots at kObjectPath.
    m_published = new QObject(this);
    new MprisRootAdaptor(m_published);
    new MprisPlayerAdaptor(m_published, this);
    if (!bus.registerObject(kObjectPath, m_published, QDBusConnection::ExportAdaptors)) {
        delete m_published;
        m_published = nullptr;
        return false;
    }
    QString name = kServiceName;
    // When another process holds the name, the pid is appended: pid 4242 gives
    // org.mpris.MediaPlayer2.marlow.instance4242.
    if (!bus.registerService(name)) {
        name += kInstanceSuffix.arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            // Undoes the object registration so a failure leaves nothing on the bus.
            bus.unregisterObject(kObjectPath);
            delete m_published;
            m_published = nullptr;
            return false;
        }
    }
    m_service = name;
    m_receiving = true;
    return true;
}

void RemoteControl::endReceiving()
{
    if (!m_receiving)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_service);
    bus.unregisterObject(kObjectPath);
    delete m_published;
    m_published = nullptr;
    // Keeps serviceName() empty once not receiving.
    m_service.clear();
    m_receiving = false;
}

void RemoteControl::setNowPlaying(const QString &title, const QString &artist, const QString &album,
                                  double lengthSeconds)
{
    m_title = title;
    m_artist = artist;
    m_album = album;
    m_length = lengthSeconds;
    // Announced on every call, even with unchanged values, while setPlaying announces only a
    // change.
    announce(QStringLiteral("Metadata"));
}

void RemoteControl::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    announce(QStringLiteral("PlaybackStatus"));
}

void RemoteControl::announce(const QString &property)
{
    if (!m_receiving || !m_published)
        return;
    // The adaptor was created in beginReceiving as a child of m_published, so it is looked up
    // there instead of kept in a field.
    auto *player = m_published->findChild<MprisPlayerAdaptor *>();
    if (!player)
        return;
    // Read through Qt's property system by name, so property must be a Q_PROPERTY of
    // MprisPlayerAdaptor such as Metadata or PlaybackStatus; an unknown name gives an invalid
    // QVariant.
    const QVariant value = player->property(property.toLatin1().constData());
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface, kPropertiesChanged);
    // PropertiesChanged carries the interface name, a map of changed values and a list of
    // invalidated names, left empty since the value itself is sent.
    signal << kPlayerInterface << QVariantMap{{property, value}} << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

#include "RemoteControl.moc"
