#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

class QTcpSocket;

// One large PUT or GET over its own connection on the main thread, for the bodies that
// QNetworkAccessManager would hand between its thread and ours in 16 KiB pieces. It speaks
// plain HTTP/1.1 with the request's own headers (the caller adds the credentials), reads the
// body from the device in large blocks, and hands the answer's body on as it arrives, with the
// status and headers set as QNetworkAccessManager sets them. Certificates are verified with the
// request's TLS configuration. Redirects are not followed.
class WebDavStreamReply : public QNetworkReply
{
    Q_OBJECT
public:
    // The body of a PUT is read from `body` (open, positioned at its start, `bodySize` bytes);
    // it must outlive the reply's finished().
    WebDavStreamReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                      QIODevice *body, qint64 bodySize, QObject *parent = nullptr);
    ~WebDavStreamReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    // All of the body received so far, without copying it through read().
    QByteArray takeBody();

    static constexpr qint64 kBlock = 1 << 20;      // read from the file at a time
    static constexpr qint64 kSocketQueue = 4 << 20; // written but not yet sent, at most
    static constexpr int kMaxHead = 64 * 1024;
    static constexpr qint64 kReadBlock = 256 * 1024; // a body is taken from the socket in such blocks
    static constexpr int kBlockPatienceMs = 100;      // unless one takes longer to arrive

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void start();
    void sendHead();
    void sendBody();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    bool readHead();
    void readBody();
    void deliver(const QByteArray &bytes);
    void wakeForBlocks();
    void setLowWater(int bytes);
    void finish(NetworkError error = NoError, const QString &text = QString());
    void touch();

    QTcpSocket *m_socket = nullptr;
    QIODevice *m_body;
    qint64 m_bodyLeft;
    QByteArray m_in;   // received, not yet read as head or body
    QByteArray m_out;  // body for the reader, from m_outRead on
    qint64 m_outRead = 0;
    bool m_headDone = false;
    bool m_chunked = false;
    qint64 m_left = -1; // body bytes still to come (-1: until the connection closes)
    qint64 m_chunkLeft = 0;
    int m_lowWater = 1; // the socket's SO_RCVLOWAT
    bool m_done = false;
    QTimer m_timeout;
    QTimer m_blockPatience;
};
