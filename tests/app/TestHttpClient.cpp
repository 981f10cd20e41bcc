/*
 * Implements the blocking loopback client. get and post each build a whole HTTP/1.1 request as
 * bytes and pass it to raw. raw opens one socket per request and can bind it to a chosen source
 * address first. It sends everything, then reads until the body reaches Content-Length or the peer
 * closes. The header lines gathered while reading feed HttpAnswer::header, which raw itself uses
 * to find Content-Length. Any failure before the blank line that ends the headers leaves the
 * answer at status 0, with no headers and no body.
 */
#include "TestHttpClient.h"

#include "webserver/UniqueFd.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Separates the parts of every form post writes and is repeated in the Content-Type header, so
// field data must never contain it.
constexpr char kBoundary[] = "----marlowTestBoundary7MA4YWxkTrZu0gW";
// Bounds a single recv only; the answer itself is gathered into a QByteArray of any size.
constexpr int kReadChunk = 65536;

} // namespace

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    for (const QByteArray &line : headers) {
        // A colon at index 0 or no colon at all skips the line. Names compare without case, so
        // "content-length" matches "Content-Length".
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

HttpAnswer TestHttpClient::raw(const QByteArray &request)
{
    HttpAnswer answer;
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return answer;
    // Binding before connect makes the server see this address as the peer, e.g. 127.0.0.2. An
    // address inet_pton cannot parse, or a failed bind, returns the empty answer.
    if (m_source) {
        sockaddr_in source = {};
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, m_source, &source.sin_addr) != 1 ||
            bind(fd.get(), reinterpret_cast<sockaddr *>(&source), sizeof source) != 0)
            return answer;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return answer;
    for (qsizetype sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = send(fd.get(), request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may answer and close before taking the whole body
        sent += n;
    }
    QByteArray data;
    qsizetype headerEnd = -1;
    long long length = -1;
    char chunk[kReadChunk];
    for (;;) {
        // Stop once the body after the four-byte blank line covers Content-Length. With the blank
        // line at index 100 and a length of 8, data must hold 112 bytes. Without a Content-Length,
        // the loop reads until the server closes.
        if (headerEnd >= 0 && length >= 0 && data.size() - headerEnd - 4 >= length)
            break;
        const ssize_t n = recv(fd.get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        data.append(chunk, n);
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = data.left(headerEnd).split('\n');
            for (qsizetype i = 1; i < lines.size(); ++i)
                answer.headers.append(lines[i].trimmed());
            const QByteArray value = answer.header("Content-Length");
            if (!value.isEmpty())
                length = value.toLongLong();
        }
    }
    if (headerEnd < 0)
        return answer;
    // From "HTTP/1.1 200 OK", the second space-separated word gives status 200.
    const QList<QByteArray> statusWords = data.left(data.indexOf("\r\n")).split(' ');
    answer.status = statusWords.size() > 1 ? statusWords[1].toInt() : 0;
    answer.body = data.mid(headerEnd + 4);
    // Bytes past Content-Length are dropped from the body.
    if (length >= 0)
        answer.body.truncate(length);
    return answer;
}

HttpAnswer TestHttpClient::get(const QString &target, const QList<QByteArray> &headers)
{
    QByteArray request = "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
    for (const QByteArray &line : headers)
        request += line + "\r\n";
    request += "\r\n";
    return raw(request);
}

HttpAnswer TestHttpClient::post(const QString &target, const QList<Field> &fields, const QList<QByteArray> &headers)
{
    QByteArray body;
    for (const Field &field : fields) {
        body += QByteArray("--") + kBoundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + field.name + "\"";
        if (!field.fileName.isEmpty())
            body += "; filename=\"" + field.fileName + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + field.data + "\r\n";
    }
    body += QByteArray("--") + kBoundary + "--\r\n";
    QByteArray request = "POST " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
    request += QByteArray("Content-Type: multipart/form-data; boundary=") + kBoundary + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const QByteArray &line : headers)
        request += line + "\r\n";
    request += "\r\n" + body;
    return raw(request);
}

QString TestHttpClient::encodePath(const QString &path)
{
    // Only "/" and unreserved bytes stay literal, so "a b/c" becomes "a%20b/c".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}
