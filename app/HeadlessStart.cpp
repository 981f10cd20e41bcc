/*
 * Stands in for the Wi-Fi page when there is no window, and the delegate's notifications arrive
 * here as WifiPage calls. The address goes to standard output, with a text QR code on standard
 * error, and finished() carries the exit code. stop() zeroes the delegate's run flag again every
 * 100 ms until netClosed() resets m_stopping.
 */
#include "app/HeadlessStart.h"

#include "app/LanternAppDelegate.h"
#include "platform/Localizer.h"
#include "platform/QrCode.h"
#include "platform/SystemLog.h"

#include <QFileInfo>
#include <QTimer>

#include <stdio.h>

namespace {

constexpr char kNoWifiText[] = "Can’t find Wi-Fi network, please check whether your network set-up is right.";
constexpr int kExitNoNetwork = 1;
// The server thread sets its run flag once it listens; a stop asked for before then is
// repeated until the server reports that it stopped.
constexpr int kStopRepeatMs = 100;

} // namespace

HeadlessStart::HeadlessStart(LanternAppDelegate *delegate, QObject *parent)
    : QObject(parent), m_delegate(delegate)
{
}

void HeadlessStart::netTurnOn()
{
    m_delegate->turnServerOn();
    // -1 marks switching until netFinded or netNotFind answers.
    m_netOn = -1;
}

void HeadlessStart::stop()
{
    // A second stop while one is under way would start a second repeating timer.
    if (m_stopping)
        return;
    m_stopping = true;
    m_netOn = -1;
    clearRunFlag();
}

void HeadlessStart::clearRunFlag()
{
    // Once netClosed has cleared m_stopping, the repetition ends here.
    if (!m_stopping)
        return;
    m_delegate->m_netStatus_t = 0;
    QTimer::singleShot(kStopRepeatMs, this, &HeadlessStart::clearRunFlag);
}

void HeadlessStart::netFinded(const QString &address)
{
    m_netOn = 1;
    m_ipString = address;
    // The address line alone on its line, at once: scripts wait for it.
    fprintf(stdout, "%s\n", address.toUtf8().constData());
    fflush(stdout);
    const QString code = QrCode::encode(address).toText();
    // An empty code leaves standard error untouched.
    if (!code.isEmpty()) {
        fprintf(stderr, "%s", code.toUtf8().constData());
        fflush(stderr);
    }
    emit listening(address);
}

void HeadlessStart::netNotFind()
{
    m_netOn = 0;
    m_ipString.clear();
    // Finding no network while stopping counts as a normal end: the exit code is 0 and no message
    // is printed.
    if (m_stopping) {
        emit finished(0);
        return;
    }
    fprintf(stderr, "%s\n", localizedString(QString::fromUtf8(kNoWifiText)).toUtf8().constData());
    emit finished(kExitNoNetwork);
}

void HeadlessStart::netClosed()
{
    m_netOn = 0;
    m_ipString.clear();
    m_stopping = false;
    emit finished(0);
}

void HeadlessStart::onDownloadStart(const QString &name)
{
    systemLog(QStringLiteral("download start: %1").arg(QFileInfo(name).fileName()));
}

void HeadlessStart::onUploadStart(const QString &name)
{
    systemLog(QStringLiteral("upload start: %1").arg(QFileInfo(name).fileName()));
}

void HeadlessStart::onDownloadUpdate(double /*ratio*/)
{
}

void HeadlessStart::onUploadUpdate(qint64 /*bytes*/)
{
}

void HeadlessStart::onDownloadDone()
{
}

void HeadlessStart::onUploadDone()
{
    systemLog(QStringLiteral("upload done"));
}
