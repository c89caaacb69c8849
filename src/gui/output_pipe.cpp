#include "gui/output_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brimlet::platform {

namespace {

// What the pipe may hold between two reads: the system allows up to 1 MB by default
// (/proc/sys/fs/pipe-max-size). A user over the system's share of pipe memory gets small
// pipes: read every 10 ms, one of less than kLeastPipeBytes would hold the writer back, so
// such a run reads the process's own pipe as data comes instead.
constexpr int kPipeBytes = 1 << 20;
constexpr int kLeastPipeBytes = 1 << 18;
constexpr qsizetype kReadBytes = 1 << 16;

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

OutputPipe::~OutputPipe() {
    closeFd(readFd_);
    closeFd(writeFd_);
}

bool OutputPipe::open() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    ::fcntl(readFd_, F_SETFL, ::fcntl(readFd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(readFd_, F_SETPIPE_SZ, kPipeBytes);
    if (::fcntl(readFd_, F_GETPIPE_SZ) < kLeastPipeBytes) {
        closeFd(readFd_);
        closeFd(writeFd_);
        return false;
    }
    return true;
}

void OutputPipe::closeWriteEnd() {
    closeFd(writeFd_);
}

QByteArray OutputPipe::readAvailable() {
    QByteArray data;
    while (readFd_ >= 0) {
        const qsizetype had = data.size();
        data.resize(had + kReadBytes);
        const ssize_t n = ::read(readFd_, data.data() + had, size_t(kReadBytes));
        data.resize(had + std::max<qsizetype>(n, 0));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)  // the end: every write end is closed
            closeFd(readFd_);
        break;
    }
    return data;
}

QByteArray OutputPipe::readRest() {
    closeWriteEnd();
    QByteArray data = readAvailable();
    // A write end still held elsewhere (a program the tool left running) must not keep the
    // pipe open: what was there has been read.
    closeFd(readFd_);
    return data;
}

}  // namespace brimlet::platform
