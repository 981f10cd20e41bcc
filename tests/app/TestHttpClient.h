#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One answer read off a real socket: status line, header lines and body.
struct HttpAnswer
{
    int status = 0;          // 0 when nothing (or no status line) came back
    QList<QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // value of the first such line, "" when none
};

// A plain blocking HTTP client over a loopback TCP socket: writes one request and reads the
// answer up to its Content-Length, or until the server closes.
class TestHttpClient
{
public:
    explicit TestHttpClient(int port) : m_port(port) {}
    // Connects from this loopback address (e.g. "127.0.0.2") instead of 127.0.0.1.
    void setSourceAddress(const char *address) { m_source = address; }

    HttpAnswer get(const QString &target, const QList<QByteArray> &headers = {});
    // A multipart form; each field is (name, file name or "" for a plain field, data).
    struct Field
    {
        QByteArray name;
        QByteArray fileName;
        QByteArray data;
    };
    HttpAnswer post(const QString &target, const QList<Field> &fields, const QList<QByteArray> &headers = {});
    HttpAnswer raw(const QByteArray &request);

    // The request target of a path: every byte but unreserved ones and "/" percent-encoded.
    static QString encodePath(const QString &path);

private:
    int m_port;
    const char *m_source = nullptr;
};
