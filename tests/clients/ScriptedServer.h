#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// A loopback HTTP server that records each request whole (head and body) and answers it with
// the next scripted answer, for the edges a real server will not show: exact request bytes
// and unusual status codes.
class ScriptedServer : public QTcpServer
{
public:
    struct Request {
        QByteArray head;
        QByteArray body;
    };

    ScriptedServer() { listen(QHostAddress::LocalHost, 0); }

    QList<QByteArray> answers;
    QList<Request> requests;
    bool closeAfterAnswer = false; // hang up right after answering, whatever was promised
    // A slow sender: each answer goes out this many bytes at a time, every trickleMs.
    int trickleBytes = 0;
    int trickleMs = 0;

    static QByteArray answer(const QByteArray &status, const QByteArray &body = QByteArray())
    {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = pending.left(end);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (pending.size() < end + 4 + length)
                return;
            requests.append({head, pending.mid(end + 4, length)});
            pending.remove(0, end + 4 + length);
            send(socket, answers.isEmpty() ? answer("500 Nothing scripted") : answers.takeFirst());
            if (closeAfterAnswer) {
                socket->flush();
                socket->disconnectFromHost();
                return;
            }
        }
    }

    void send(QTcpSocket *socket, const QByteArray &bytes)
    {
        if (trickleBytes <= 0) {
            socket->write(bytes);
            return;
        }
        auto *timer = new QTimer(socket);
        auto rest = std::make_shared<QByteArray>(bytes);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, rest] {
            socket->write(rest->left(trickleBytes));
            rest->remove(0, trickleBytes);
            if (rest->isEmpty())
                timer->deleteLater();
        });
        timer->start(trickleMs);
    }

    QHash<QTcpSocket *, QByteArray> m_pending;
};
