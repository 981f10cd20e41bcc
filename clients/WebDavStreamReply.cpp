/*
 * A single HTTP/1.1 request on its own QTcpSocket or QSslSocket, shown to callers as a
 * QNetworkReply. The constructor queues start(), which connects. Once connected (or encrypted),
 * sendHead writes the request head, and sendBody streams the body in blocks while the socket's
 * queue is small. Received bytes gather in m_in: readHead parses the status and headers once, then
 * readBody moves body bytes into m_out, framed by Content-Length, by chunks or by the end of the
 * connection. Callers read m_out through readData or takeBody. Every path ends in finish(), which
 * runs once, turns a status of 400 or more into an error and emits finished.
 */
#include "clients/WebDavStreamReply.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>

namespace {
// Ports used when the URL names none; sendHead also uses them to drop a default port from the Host
// line.
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
const QByteArray kCrlf = QByteArrayLiteral("\r\n");

QByteArray methodOf(QNetworkAccessManager::Operation operation)
{
    // Only PUT is written as such; every other operation, HEAD included, goes out as GET.
    return operation == QNetworkAccessManager::PutOperation ? QByteArrayLiteral("PUT") : QByteArrayLiteral("GET");
}

// The error QNetworkAccessManager gives for an answer's status.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    // Example: 404 gives ContentNotFoundError, 502 falls to InternalServerError, 418 to
    // UnknownContentError, and any 2xx or 3xx to NoError.
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 409: return QNetworkReply::ContentConflictError;
    default: break;
    }
    if (status >= 500)
        return QNetworkReply::InternalServerError;
    return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
}
} // namespace

// m_bodyLeft is bodySize only when there is a body; without one it is 0, so a PUT then sends
// "Content-Length: 0" and no body.
WebDavStreamReply::WebDavStreamReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                                     QIODevice *body, qint64 bodySize, QObject *parent)
    : QNetworkReply(parent), m_body(body), m_bodyLeft(body ? bodySize : 0)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered, so reads go straight to readData over m_out and the data is not copied into a
    // second buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_timeout.setSingleShot(true);
    // touch() restarts this timer at each step, so it fires only after transferTimeout passes with
    // no activity.
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(TimeoutError, tr("Transfer timed out")); });
    m_blockPatience.setSingleShot(true);
    // A block that is late lowers the receive mark back to 1 byte, so a slow sender is read as its
    // bytes arrive.
    connect(&m_blockPatience, &QTimer::timeout, this, [this] { setLowWater(1); });
    // Connected by the caller first, as with QNetworkAccessManager's replies.
    QMetaObject::invokeMethod(this, &WebDavStreamReply::start, Qt::QueuedConnection);
}

WebDavStreamReply::~WebDavStreamReply()
{
    // The socket is a child and is destroyed after this body runs, so it is detached first and
    // cannot signal a half-destroyed reply.
    if (m_socket)
        m_socket->disconnect(this);
}

void WebDavStreamReply::touch()
{
    // A transfer timeout of 0 or less leaves the timer off.
    if (request().transferTimeout() > 0)
        m_timeout.start(request().transferTimeout());
}

void WebDavStreamReply::start()
{
    // An abort() that comes before this queued call has already finished the reply.
    if (m_done)
        return;
    const QUrl target = url();
    const bool tls = target.scheme() == QLatin1String("https");
    if (!tls && target.scheme() != QLatin1String("http"))
        return finish(ProtocolUnknownError, tr("Protocol \"%1\" is unknown").arg(target.scheme()));
    if (tls) {
        auto *socket = new QSslSocket(this);
        socket->setSslConfiguration(request().sslConfiguration());
        m_socket = socket;
        // Under TLS the head goes out only after the handshake, not on the TCP connect.
        connect(socket, &QSslSocket::encrypted, this, &WebDavStreamReply::sendHead);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &WebDavStreamReply::sendHead);
    }
    // Bounds how much the socket buffers ahead of onReadyRead, and how much sendBody keeps queued.
    m_socket->setReadBufferSize(kSocketQueue);
    connect(m_socket, &QTcpSocket::readyRead, this, &WebDavStreamReply::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &WebDavStreamReply::sendBody);
    connect(m_socket, &QTcpSocket::disconnected, this, &WebDavStreamReply::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &WebDavStreamReply::onSocketError);
    // Arms the timeout for the connect and handshake.
    touch();
    const quint16 port = quint16(target.port(tls ? kHttpsPort : kHttpPort));
    if (tls)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(target.host(), port);
    else
        m_socket->connectToHost(target.host(), port);
}

void WebDavStreamReply::sendHead()
{
    const QUrl target = url();
    const bool tls = target.scheme() == QLatin1String("https");
    QByteArray head = methodOf(operation()) + ' ' + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.path().isEmpty())
        head += '/';
    // Stripped of everything but the authority, the URL encodes as "//host:port"; mid(2) drops the
    // two slashes.
    head += " HTTP/1.1\r\nHost: " + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemovePath |
                                                     QUrl::RemoveQuery | QUrl::RemoveFragment)
                                        .mid(2);
    // A port given as its default is cut from the Host line ("h:443" becomes "h"); a URL with no
    // port encodes none, and port() is then -1.
    if (target.port() == (tls ? kHttpsPort : kHttpPort)) {
        const qsizetype colon = head.lastIndexOf(':');
        head.truncate(colon);
    }
    head += kCrlf;
    const QList<QByteArray> names = request().rawHeaderList();
    for (const QByteArray &name : names) {
        const QByteArray lower = name.toLower();
        // The reply writes these three itself; a caller's copy would duplicate or contradict them.
        if (lower == "content-length" || lower == "connection" || lower == "host")
            continue;
        head += name + ": " + request().rawHeader(name) + kCrlf;
    }
    if (operation() == QNetworkAccessManager::PutOperation)
        head += "Content-Length: " + QByteArray::number(m_bodyLeft) + kCrlf;
    // One request per connection; this also lets a body without a length end when the connection
    // closes.
    head += "Connection: close\r\n\r\n";
    touch();
    m_socket->write(head);
    emit requestSent();
    // Writes the first blocks now; each bytesWritten signal then calls sendBody for more.
    sendBody();
}

void WebDavStreamReply::sendBody()
{
    touch();
    // Once the answer's head has arrived, as with an early refusal, the rest of the body is not
    // sent.
    if (m_done || !m_body || m_headDone)
        return;
    // Keep a few blocks queued in the socket: the kernel always has bytes to send, and
    // memory stays bounded however large the file.
    while (m_bodyLeft > 0 && m_socket->bytesToWrite() < kSocketQueue) {
        // An empty read before bodySize bytes have gone means a read error or a file that has
        // shrunk, and the reply fails.
        const QByteArray block = m_body->read(std::min(kBlock, m_bodyLeft));
        if (block.isEmpty())
            return finish(ProtocolFailure, tr("The file could not be read: %1").arg(m_body->errorString()));
        m_bodyLeft -= block.size();
        m_socket->write(block);
    }
}

void WebDavStreamReply::onReadyRead()
{
    touch();
    if (m_done)
        return;
    // Bytes are appended here; readHead and readBody consume them from the front of m_in.
    m_in += m_socket->readAll();
    if (!m_headDone && !readHead())
        return;
    readBody();
}

// The status line and headers; interim (1xx) answers are skipped. False until complete.
bool WebDavStreamReply::readHead()
{
    for (;;) {
        // Without the blank line, the head is not complete yet and the bytes wait in m_in.
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHead)
                finish(ProtocolFailure, tr("The server's answer has no end of head"));
            return false;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        // Drops the head and its blank line (4 bytes); any body bytes stay in m_in.
        m_in.remove(0, end + 4);
        // Example: "HTTP/1.1 207 Multi-Status" gives the code 207 and the reason phrase
        // "Multi-Status".
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok) {
            finish(ProtocolFailure, tr("The server's answer is not HTTP"));
            return false;
        }
        // An interim answer such as 100 Continue is dropped, and the loop looks for the next head
        // in what remains.
        if (code >= 100 && code < 200)
            continue;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a header name before a colon are ignored.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Repeated headers (several challenges) are joined, as the manager joins them.
            setRawHeader(name, hasRawHeader(name) ? rawHeader(name) + ", " + value : value);
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                     QString::fromLatin1(status.mid(2).join(' ')));
        m_headDone = true;
        m_chunked = rawHeader("Transfer-Encoding").toLower().contains("chunked");
        // HEAD, 204 and 304 have no body; otherwise m_left is set only from Content-Length, and a
        // negative value means the length is unknown.
        if (operation() == QNetworkAccessManager::HeadOperation || code == 204 || code == 304)
            m_left = 0;
        else if (!m_chunked && hasRawHeader("Content-Length"))
            m_left = rawHeader("Content-Length").trimmed().toLongLong();
        emit metaDataChanged();
        return true;
    }
}

void WebDavStreamReply::readBody()
{
    if (m_done)
        return;
    if (!m_chunked) {
        QByteArray bytes;
        // Example: with m_left 10 and 15 bytes buffered, 10 are delivered, 5 are dropped, m_left
        // becomes 0 and the reply finishes.
        if (m_left < 0 || m_in.size() <= m_left) {
            bytes.swap(m_in);
        } else {
            bytes = m_in.left(m_left);
            m_in.clear();
        }
        // A length of 0 stays 0, and the reply finishes without a body.
        if (m_left > 0)
            m_left -= bytes.size();
        deliver(bytes);
        if (m_left == 0)
            finish();
        else
            wakeForBlocks();
        return;
    }
    // Chunked: size line, data, CRLF; a size of 0 ends the body (trailers are dropped).
    QByteArray bytes;
    // m_chunkLeft above 0 means inside a chunk's data, -2 means the CRLF after it is due, and 0
    // means a size line is due. Example: "5\r\nhello\r\n0\r\n\r\n" delivers "hello" and finishes.
    for (;;) {
        if (m_chunkLeft > 0) {
            const qsizetype take = qsizetype(std::min<qint64>(m_chunkLeft, m_in.size()));
            bytes += m_in.left(take);
            m_in.remove(0, take);
            m_chunkLeft -= take;
            if (m_chunkLeft > 0)
                break;
            m_chunkLeft = -2; // the CRLF after the data
        }
        if (m_chunkLeft == -2) {
            if (m_in.size() < 2)
                break;
            m_in.remove(0, 2);
            m_chunkLeft = 0;
        }
        const qsizetype line = m_in.indexOf(kCrlf);
        if (line < 0)
            break;
        bool ok = false;
        // Extensions after ";" are dropped and the size is hexadecimal: "1A;x=y" gives 26.
        const qint64 size = m_in.left(line).split(';').value(0).trimmed().toLongLong(&ok, 16);
        m_in.remove(0, line + 2);
        if (!ok || size < 0) {
            // What was decoded before the bad line is still delivered.
            deliver(bytes);
            return finish(ProtocolFailure, tr("The server's answer has a broken chunk"));
        }
        if (size == 0) {
            deliver(bytes);
            return finish();
        }
        m_chunkLeft = size;
    }
    // An incomplete chunk or size line stays in m_in for the next read.
    deliver(bytes);
}

// A body of known length over plain TCP: the socket reports only when a block has arrived (or
// the rest, or the end of the connection), instead of for every few KiB the sender pushes;
// the wake-ups, not the bytes, were most of the receiving. A sender slower than a block per
// kBlockPatienceMs is read as it comes, so a slow link neither stalls nor times out. Not under
// TLS, where what is left to decrypt and what is left in the socket need not match.
void WebDavStreamReply::wakeForBlocks()
{
    if (m_left <= 0 || qobject_cast<QSslSocket *>(m_socket))
        return;
    // The mark is the smaller of kReadBlock and the bytes still due, so the last wake-up does not
    // wait for bytes that will never come.
    setLowWater(int(std::min<qint64>(kReadBlock, m_left)));
    m_blockPatience.start(kBlockPatienceMs);
}

void WebDavStreamReply::setLowWater(int bytes)
{
    if (bytes == m_lowWater)
        return;
    const qintptr fd = m_socket ? m_socket->socketDescriptor() : -1;
    // m_lowWater changes only when setsockopt succeeds, so a failed call is tried again next time.
    if (fd >= 0 && setsockopt(int(fd), SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
        m_lowWater = bytes;
}

void WebDavStreamReply::deliver(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // The prefix already read is dropped only here, so each readData call only moves a position.
    if (m_outRead > 0) {
        m_out.remove(0, qsizetype(m_outRead));
        m_outRead = 0;
    }
    m_out += bytes;
    emit readyRead();
}

qint64 WebDavStreamReply::bytesAvailable() const
{
    // The unread part of m_out plus anything held by the QIODevice base.
    return m_out.size() - m_outRead + QNetworkReply::bytesAvailable();
}

QByteArray WebDavStreamReply::takeBody()
{
    QByteArray bytes;
    // When nothing has been read yet, the whole buffer is handed over by swap without a copy.
    if (m_outRead == 0)
        bytes.swap(m_out);
    else
        bytes = m_out.mid(m_outRead);
    m_out.clear();
    m_outRead = 0;
    return bytes;
}

qint64 WebDavStreamReply::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_out.size() - m_outRead;
    // -1 marks the end only once the reply is finished; 0 means more may still come.
    if (left <= 0)
        return m_done ? -1 : 0;
    // Read by position: removing from the front each time would move the rest again and again.
    const qint64 n = std::min(maxSize, left);
    std::memcpy(data, m_out.constData() + m_outRead, size_t(n));
    m_outRead += n;
    if (m_outRead == m_out.size()) {
        m_out.clear();
        m_outRead = 0;
    }
    return n;
}

void WebDavStreamReply::onDisconnected()
{
    if (m_done)
        return;
    // Bytes still in the socket are parsed before the close is judged.
    m_in += m_socket->readAll();
    if (!m_headDone && !readHead())
        return m_done ? void() : finish(RemoteHostClosedError, tr("Connection closed"));
    readBody();
    if (m_done)
        return;
    // Without a length the body ends with the connection; with one, it came short.
    if (!m_chunked && m_left < 0)
        finish();
    else
        finish(RemoteHostClosedError, tr("Connection closed before the end of the answer"));
}

void WebDavStreamReply::onSocketError()
{
    if (m_done)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // A peer that closes is handled like a normal close, where a body that ends with the
    // connection counts as complete.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return onDisconnected();
    NetworkError code = UnknownNetworkError;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: code = ConnectionRefusedError; break;
    case QAbstractSocket::HostNotFoundError: code = HostNotFoundError; break;
    case QAbstractSocket::SocketTimeoutError: code = TimeoutError; break;
    case QAbstractSocket::SslHandshakeFailedError: code = SslHandshakeFailedError; break;
    default: break;
    }
    // A server that answers before reading the whole body (a refusal) may close meanwhile:
    // its answer counts.
    m_in += m_socket->readAll();
    if (!m_headDone)
        readHead();
    if (m_done)
        return;
    if (m_headDone) {
        readBody();
        if (m_done)
            return;
        // For a PUT, a head received before the socket failed counts as the answer; finish() still
        // turns a status of 400 or more into an error.
        if (operation() == QNetworkAccessManager::PutOperation)
            return finish();
    }
    finish(code, m_socket->errorString());
}

void WebDavStreamReply::finish(NetworkError error, const QString &text)
{
    // Runs once; any later call, from a socket signal or the timer, is ignored.
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    m_blockPatience.stop();
    if (m_socket) {
        // Detached before abort(), so the signals from the abort do not call back into this reply.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transfer that ends cleanly with a status of 400 or more still fails, e.g. 404 becomes
    // ContentNotFoundError with its reason phrase.
    if (error == NoError && status >= 400) {
        error = errorOfStatus(status);
        setError(error, tr("Error transferring %1 - server replied: %2")
                            .arg(url().toString(), attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        emit errorOccurred(error);
    } else if (error != NoError) {
        setError(error, text);
        emit errorOccurred(error);
    }
    setFinished(true);
    emit finished();
}

void WebDavStreamReply::abort()
{
    // After the reply has finished, abort() does nothing.
    if (m_done)
        return;
    finish(OperationCanceledError, tr("Operation canceled"));
}
