/*
 * Keeps one instance per home folder through a QLocalServer named from a hash of the home path. A
 * later process calls sendToRunning, which writes its file list as newline-separated UTF-8 ending
 * in an empty line, then waits for the acknowledgement. The listening process gathers each
 * connection's bytes until that blank line, emits filesReceived, then answers so the sender knows
 * the files were taken.
 */
#include "app/SingleInstance.h"

#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace {
constexpr char kNamePrefix[] = "marlow-";
constexpr int kNameHashLength = 16;
constexpr char kAcknowledge[] = "ok\n";
constexpr char kSeparator = '\n';
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
}

QString SingleInstance::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(Paths::home().toUtf8(), QCryptographicHash::Sha256).toHex();
    // The name is the prefix plus the first 16 hex digits of the SHA-256 of the home path, so each
    // home folder gets its own socket name.
    return QString::fromLatin1(kNamePrefix) + QString::fromLatin1(hash.left(kNameHashLength));
}

bool SingleInstance::sendToRunning(const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kWaitMs))
        return false;
    // Two separators end the list: files a and b go out as a, newline, b, newline, newline. An
    // empty list sends only the two newlines, and the receiver then emits an empty list.
    socket.write(files.join(QChar(kSeparator)).toUtf8() + kSeparator + kSeparator);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The running one answers once the files are in its storage.
    while (socket.bytesAvailable() < qint64(sizeof(kAcknowledge) - 1)) {
        // Waits until all three acknowledgement bytes have arrived, with each wait bounded by
        // kWaitMs.
        if (!socket.waitForReadyRead(kWaitMs))
            return false;
    }
    return socket.readAll() == kAcknowledge;
}

bool SingleInstance::listen()
{
    // A name left by a Marlow that ended without closing it is taken over.
    if (m_server.listen(serverName()))
        return true;
    QLocalServer::removeServer(serverName());
    if (m_server.listen(serverName()))
        return true;
    systemLog(QStringLiteral("single instance: %1").arg(m_server.errorString()));
    return false;
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Each socket is parented to this object so any still open go with it, and it deletes
        // itself once the peer disconnects.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // peek leaves the bytes in the socket, so a list that arrives in pieces builds up
            // across readyRead calls until the closing blank line is there.
            const QByteArray received = socket->peek(socket->bytesAvailable());
            // The list ends with an empty line.
            if (!received.endsWith(QByteArray(2, kSeparator)))
                return;
            // The bytes are taken out only once the whole list is handled, so a later list on the
            // same socket starts empty.
            socket->readAll();
            QStringList files;
            for (const QByteArray &line : received.split(kSeparator))
                if (!line.isEmpty())
                    files.append(QString::fromUtf8(line));
            emit filesReceived(files);
            socket->write(kAcknowledge);
            socket->flush();
        });
    }
}
