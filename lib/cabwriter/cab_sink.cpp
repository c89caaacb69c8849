/*
 * Writes a cabinet to disk through a 1 MiB stdio buffer, reporting failures as CabWriterError.
 */
#include "cab_sink.h"

#include "cab_writer.h"

namespace cabwriter {

FileSink::FileSink(std::filesystem::path path)
    : path_(std::move(path)), f_(std::fopen(path_.c_str(), "wb"), &std::fclose) {
    if (!f_) {
        throw CabWriterError("cannot create " + path_.string());
    }
    std::setvbuf(f_.get(), nullptr, _IOFBF, 1 << 20);
}

void FileSink::write(const char* p, size_t n) {
    if (std::fwrite(p, 1, n, f_.get()) != n) {
        throw CabWriterError("cannot write " + path_.string());
    }
}

void FileSink::finish() {
    // Closing flushes the buffer, so a full disk may show only here; release() stops the
    // destructor closing again.
    if (std::fclose(f_.release()) != 0) {
        throw CabWriterError("cannot write " + path_.string());
    }
}

}  // namespace cabwriter
