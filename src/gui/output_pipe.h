#pragma once

// The pipe a started program writes its standard output into, read by the program from a
// timer rather than whenever data arrives. A reader that waits on a pipe is woken by every
// write: the cabinet tool writes a line or two per file it puts in place, and waking the
// user-interface thread tens of thousands of times costs the tool as much time again as its
// work. Read every few milliseconds instead, out of a pipe large enough to hold what comes
// meanwhile, the writes wake nobody.

#include <QByteArray>

namespace brimlet::platform {

class OutputPipe {
public:
    OutputPipe() = default;
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    // Makes the pipe (both ends closed on exec; the program gets the write end as its
    // standard output through dup2, which clears that). False when it cannot be made, or
    // not large enough to be read from a timer.
    bool open();
    bool isOpen() const { return readFd_ >= 0; }
    // The end the program writes into; -1 when not open or already closed here.
    int writeEnd() const { return writeFd_; }
    // Closes this process's copy of the write end once the program has it, so that the
    // pipe ends when the program does.
    void closeWriteEnd();
    // What has arrived and not been read yet, without waiting.
    QByteArray readAvailable();
    // Reads what is left; the program has ended. Closes the pipe.
    QByteArray readRest();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace brimlet::platform
