#pragma once

// libmspack behind RAII types: the I/O table the decompressor reads cabinets and writes
// files through, the decompressor handle itself, and the one place where libmspack's error
// codes become text.
//
// The I/O table never lets libmspack open an output path: "files" opened for writing are the
// sink registered with setOutput(), an already-open descriptor behind a large buffer.

#include <mspack.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brimlet::tool {

// Text for a libmspack error code ("bad checksum", "not a cabinet", ...).
const char* mspackErrorText(int code);

// A buffered writer onto an open descriptor, or into memory. Write errors are remembered
// (errno), not thrown.
class OutputSink {
public:
    explicit OutputSink(size_t bufferSize = size_t(1) << 20);
    void reset(int fd);  // starts a new file; the descriptor stays owned by the caller
    void resetToMemory(std::string* out);  // starts a new file that is collected in *out
    bool write(const void* data, size_t n);
    // Room for n more bytes (n at most the buffer's size), to produce data in place; keep()
    // then takes the first `used` of them. Nothing after a write error.
    char* space(size_t n);
    void keep(size_t used);
    bool flush();  // everything written so far is in the file when it returns true
    // Drops what is not written yet and waits for the background write: the file is given up.
    void abandon();
    int error() const { return error_; }

    // With `on`, a full buffer is written by a thread of its own while the caller fills the
    // other one: decompression and writing overlap, for large files on more than one CPU.
    void setBackground(bool on) { background_ = on; }

    OutputSink(OutputSink&&) noexcept;
    OutputSink& operator=(OutputSink&&) = delete;
    ~OutputSink();

private:
    struct Background;
    bool pushFull();        // hands the buffer to the background writer
    bool waitBackground();  // until the background writer is idle; false on its error

    std::unique_ptr<Background> bg_;
    bool background_ = false;
    size_t bufferSize_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    int fd_ = -1;
    std::string* memory_ = nullptr;
    size_t spaceAt_ = 0;  // where space() began in *memory_
    int error_ = 0;
};

// A file name in a cabinet's header that libmspack cannot read, and where the header goes on
// after it. libmspack's cabd_read_string() reads 256 bytes for a name and, finding no NUL in
// them (a name of more than 255 bytes, or one that does not end), fails and leaves the
// position after those bytes; in salvage mode cabd_read_headers() then reads the next entry
// from there, from the middle of the name: a phantom entry takes the place of the real next
// one, and the last entry is never read. Through a skip, the 256-byte read of the name at
// `at` moves the position to `resume`, where the next entry really starts; with
// kNoMoreEntries, every later read of that header gives zeros: entries with empty names,
// which libmspack drops.
struct NameSkip {
    uint64_t at = 0;  // from the start of the cabinet
    uint64_t resume = 0;
};
inline constexpr uint64_t kNoMoreEntries = ~uint64_t(0);

struct IoSystem;
class Decompressor;

// One cabinet libmspack opened, closed through the decompressor's close() when the owner
// goes. libmspack frees a merged set as a whole when any of its cabinets is closed: after
// append() or prepend() succeeds, the cabinet merged in is release()d and the set's first
// owner closes everything.
class OpenCabinet {
public:
    OpenCabinet() = default;
    OpenCabinet(const Decompressor& cabd, mscabd_cabinet* cab) : cabd_(&cabd), cab_(cab) {}
    ~OpenCabinet() { reset(); }
    OpenCabinet(OpenCabinet&& other) noexcept : cabd_(other.cabd_), cab_(other.release()) {}
    OpenCabinet& operator=(OpenCabinet&& other) noexcept {
        if (this != &other) {
            reset();
            cabd_ = other.cabd_;
            cab_ = other.release();
        }
        return *this;
    }
    OpenCabinet(const OpenCabinet&) = delete;
    OpenCabinet& operator=(const OpenCabinet&) = delete;

    mscabd_cabinet* get() const { return cab_; }
    explicit operator bool() const { return cab_ != nullptr; }
    mscabd_cabinet* release() {
        mscabd_cabinet* cab = cab_;
        cab_ = nullptr;
        return cab;
    }
    void reset();

private:
    const Decompressor* cabd_ = nullptr;
    mscabd_cabinet* cab_ = nullptr;
};

class Decompressor {
public:
    Decompressor();
    ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bool ok() const { return cabd_ != nullptr; }
    mscab_decompressor* get() const { return cabd_; }
    mscab_decompressor* operator->() const { return cabd_; }
    int lastError() const { return cabd_->last_error(cabd_); }
    // libmspack's open() of a cabinet name (a path, or a windowName()); empty on failure.
    OpenCabinet open(const std::string& name) const;
    // Whether libmspack's open() reads the cabinet; what it took is given back at once.
    bool canOpen(const std::string& name) const;

    // The sink that the next extract() writes into (nullptr: none).
    void setOutput(OutputSink* sink);
    // The name skips that cabinets opened from now on are read with, until cleared with an
    // empty list: for one open() of a damaged header only, never for extraction.
    void setNameSkips(std::vector<NameSkip> skips);
    // The bytes of the header of the cabinet that open(name) reads next, already read from
    // its file (from the cabinet's start): libmspack reads them from memory, and only what
    // lies past them from the file. For the open() calls until cleared with nullptr; the
    // bytes must stay until then.
    void setHeaderBytes(const std::string& name, const unsigned char* bytes, size_t size);

private:
    std::unique_ptr<IoSystem> sys_;
    mscab_decompressor* cabd_ = nullptr;
};

// Name handed to extract(): the I/O table maps it onto the registered sink.
inline constexpr const char* kSinkName = "\x01sink";

// The name under which libmspack opens the cabinet that starts at byte `base` of the file
// at `path` (a cabinet inside an installer or a disk image): the I/O table shows it the
// file from there on, so that it reads the cabinet as if it were the whole file. The plain
// path when base is 0.
std::string windowName(const std::string& path, uint64_t base);

}  // namespace brimlet::tool
