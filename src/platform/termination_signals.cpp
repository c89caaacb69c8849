/*
 * A signal's number crosses from the handler to the event loop as one byte through a socket pair:
 * the handler writes to fds_[1], and the notifier on fds_[0] calls readSignal(), which emits it.
 * The handlers are installed only once the pair exists, and are removed before it is closed.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace brimlet::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe for the handler: a signal handler can reach nothing else. Only
// the one TerminationSignals object sets it.
std::atomic<int> handlerFd{-1};

extern "C" void onTerminationSignal(int signalNumber) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = handlerFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Without a pair no handler is installed, so the signals keep the actions they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    handlerFd.store(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

namespace {

void restoreDefaultActions() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

}  // namespace

TerminationSignals::~TerminationSignals() {
    // This comes first: a handler started after the close could write into an unrelated file that
    // reuses the descriptor's number.
    restoreDefaultActions();
    handlerFd.store(-1);
    for (int& fd : fds_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    // Empties the socket, one emit per byte; being non-blocking, it ends the loop when empty
    // instead of hanging the event loop.
    while (::read(fds_[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}

void TerminationSignals::endNow(int signalNumber) {
    // With the handler still in place, raise() would only queue another byte.
    restoreDefaultActions();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
}

}  // namespace brimlet::platform
