/*
 * Forwards SIGINT and SIGTERM to the Qt event loop through a pipe. The handler writes the signal
 * number as one byte to the write end. A QSocketNotifier on the read end wakes the main thread,
 * and onReadable emits stopRequested once per byte.
 */
#include "app/SignalWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int signalWriteFd = -1; // the pipe's write end, for the handler

// Only write is called here because the handler can interrupt any code. The pipe is non-blocking,
// so a full pipe drops the byte instead of stalling.
void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(signalWriteFd, &byte, 1);
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    int ends[2];
    // If the pipe cannot be made, no handler is installed and both signals keep their default
    // action.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd.reset(ends[0]);
    m_writeEnd.reset(ends[1]);
    signalWriteFd = m_writeEnd.get();
    m_notifier = new QSocketNotifier(m_readEnd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signalWriteFd = -1;
}

void SignalWatcher::onReadable()
{
    unsigned char byte = 0;
    // Because the read end is non-blocking, this drains every pending byte and stops once read
    // returns no byte.
    while (read(m_readEnd.get(), &byte, 1) == 1)
        emit stopRequested(byte);
}
