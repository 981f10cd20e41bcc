#pragma once

#include "webserver/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a signal on the main thread: the handler only writes a byte to
// a pipe, and the event loop reads it.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    UniqueFd m_readEnd;
    UniqueFd m_writeEnd;
    QSocketNotifier *m_notifier = nullptr;
};
