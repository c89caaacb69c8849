#include "mspack_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "small_blocks.h"

namespace brimlet::tool {

const char* mspackErrorText(int code) {
    switch (code) {
        case MSPACK_ERR_OK:
            return "no error";
        case MSPACK_ERR_ARGS:
            return "bad arguments";
        case MSPACK_ERR_OPEN:
            return "cannot open file";
        case MSPACK_ERR_READ:
            return "read error";
        case MSPACK_ERR_WRITE:
            return "write error";
        case MSPACK_ERR_SEEK:
            return "seek error";
        case MSPACK_ERR_NOMEMORY:
            return "out of memory";
        case MSPACK_ERR_SIGNATURE:
            return "not a cabinet";
        case MSPACK_ERR_DATAFORMAT:
            return "corrupt cabinet";
        case MSPACK_ERR_CHECKSUM:
            return "bad checksum";
        case MSPACK_ERR_CRUNCH:
            return "compression error";
        case MSPACK_ERR_DECRUNCH:
            return "corrupt data";
        default:
            return "unknown error";
    }
}

// ---- the I/O table -------------------------------------------------------------------

namespace {

enum class Kind { Read, Sink };

struct FileHandle {
    mspack_file base;  // libmspack sees only this
    Kind kind;
};

// A cabinet opened for reading, with a read buffer that survives seeks inside it: libmspack
// reads headers in small pieces and seeks back after every name.
struct ReadHandle {
    FileHandle head{{0}, Kind::Read};
    int fd = -1;
    off_t base = 0;  // where the cabinet starts in the file
    off_t size = 0;  // from base on
    off_t pos = 0;
    off_t bufStart = 0;
    size_t bufLen = 0;
    std::vector<char> buf;
    std::vector<NameSkip> skips;  // see NameSkip
    bool zeros = false;           // past a name after which no entry can be read
    // The header's first bytes, read before the open (Decompressor::setHeaderBytes).
    const unsigned char* header = nullptr;
    size_t headerSize = 0;
};

struct SinkHandle {
    FileHandle head{{0}, Kind::Sink};
    OutputSink* sink = nullptr;
};

constexpr size_t kReadBuffer = 64 * 1024;
constexpr char kWindowMark = '\x02';

}  // namespace

std::string windowName(const std::string& path, uint64_t base) {
    if (base == 0)
        return path;
    return kWindowMark + std::to_string(base) + kWindowMark + path;
}

struct IoSystem {
    mspack_system table;  // first member: libmspack passes &table as `self`
    OutputSink* output = nullptr;
    SinkHandle sinkHandle;
    std::vector<NameSkip> skips;  // given to the cabinets opened for reading
    SmallBlocks small;            // libmspack's small blocks while it reads headers (ioAlloc)
    bool readingHeader = false;   // inside Decompressor::open()
    std::string headerName;       // the cabinet whose header bytes are given
    const unsigned char* header = nullptr;
    size_t headerSize = 0;
};

namespace {

IoSystem* systemOf(mspack_system* self) {
    return reinterpret_cast<IoSystem*>(self);
}

mspack_file* ioOpen(mspack_system* self, const char* filename, int mode) {
    IoSystem* sys = systemOf(self);
    if (mode != MSPACK_SYS_OPEN_READ) {
        // Only the registered sink can be written; libmspack never creates paths itself.
        if (std::strcmp(filename, kSinkName) != 0 || !sys->output)
            return nullptr;
        sys->sinkHandle.sink = sys->output;
        return &sys->sinkHandle.head.base;
    }
    const char* original = filename;
    off_t base = 0;
    if (filename[0] == kWindowMark) {
        // "\x02<base>\x02<path>", made by windowName().
        char* end = nullptr;
        base = off_t(std::strtoull(filename + 1, &end, 10));
        if (!end || *end != kWindowMark)
            return nullptr;
        filename = end + 1;
    }
    int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < base) {
        ::close(fd);
        return nullptr;
    }
    auto handle = std::make_unique<ReadHandle>();
    handle->fd = fd;
    handle->base = base;
    handle->size = st.st_size - base;
    handle->buf.resize(kReadBuffer);
    handle->skips = sys->skips;
    if (sys->header && sys->headerName == original) {
        handle->header = sys->header;
        handle->headerSize = size_t(std::min<off_t>(off_t(sys->headerSize), handle->size));
    }
    // Ownership passes to libmspack until ioClose.
    return &handle.release()->head.base;
}

void ioClose(mspack_file* file) {
    if (!file)
        return;
    auto* head = reinterpret_cast<FileHandle*>(file);
    if (head->kind == Kind::Sink) {
        reinterpret_cast<SinkHandle*>(head)->sink->flush();
        return;
    }
    std::unique_ptr<ReadHandle> handle(reinterpret_cast<ReadHandle*>(head));
    ::close(handle->fd);
}

int readBytes(ReadHandle* h, char* out, int bytes);

int ioRead(mspack_file* file, void* buffer, int bytes) {
    auto* head = reinterpret_cast<FileHandle*>(file);
    // libmspack can read through a handle it failed to get (a damaged cabinet whose data
    // goes on in a cabinet that could not be opened): a read error, not a crash.
    if (!head || head->kind != Kind::Read || bytes < 0)
        return -1;
    auto* h = reinterpret_cast<ReadHandle*>(head);
    char* out = static_cast<char*>(buffer);
    if (h->skips.empty())
        return readBytes(h, out, bytes);
    if (h->zeros) {
        std::memset(out, 0, size_t(bytes));
        return bytes;
    }
    // cabd_read_string() reads a name 256 bytes at a time.
    const auto skip = std::find_if(h->skips.begin(), h->skips.end(), [&](const NameSkip& s) {
        return bytes == 256 && s.at == uint64_t(h->pos);
    });
    const int n = readBytes(h, out, bytes);
    if (skip != h->skips.end()) {
        if (skip->resume == kNoMoreEntries)
            h->zeros = true;
        else
            h->pos = off_t(skip->resume);
    }
    return n;
}

int readBytes(ReadHandle* h, char* out, int bytes) {
    size_t want = size_t(bytes);
    size_t done = 0;
    while (done < want) {
        if (h->pos >= 0 && h->pos < off_t(h->headerSize)) {
            const size_t n = std::min(want - done, h->headerSize - size_t(h->pos));
            std::memcpy(out + done, h->header + h->pos, n);
            done += n;
            h->pos += off_t(n);
            continue;
        }
        if (h->pos >= h->bufStart && h->pos < h->bufStart + off_t(h->bufLen)) {
            size_t at = size_t(h->pos - h->bufStart);
            size_t n = std::min(want - done, h->bufLen - at);
            std::memcpy(out + done, h->buf.data() + at, n);
            done += n;
            h->pos += off_t(n);
            continue;
        }
        if (want - done >= h->buf.size()) {
            ssize_t r = ::pread(h->fd, out + done, want - done, h->base + h->pos);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return done ? int(done) : -1;
            if (r == 0)
                break;
            done += size_t(r);
            h->pos += r;
            continue;
        }
        ssize_t r = ::pread(h->fd, h->buf.data(), h->buf.size(), h->base + h->pos);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return done ? int(done) : -1;
        h->bufStart = h->pos;
        h->bufLen = size_t(r);
        if (r == 0)
            break;
    }
    return int(done);
}

int ioWrite(mspack_file* file, void* buffer, int bytes) {
    auto* head = reinterpret_cast<FileHandle*>(file);
    if (!head || head->kind != Kind::Sink || bytes < 0)
        return -1;
    auto* s = reinterpret_cast<SinkHandle*>(head);
    return s->sink->write(buffer, size_t(bytes)) ? bytes : -1;
}

int ioSeek(mspack_file* file, off_t offset, int mode) {
    auto* head = reinterpret_cast<FileHandle*>(file);
    if (!head || head->kind != Kind::Read)
        return -1;
    auto* h = reinterpret_cast<ReadHandle*>(head);
    off_t target = offset;
    if (mode == MSPACK_SYS_SEEK_CUR)
        target = h->pos + offset;
    if (mode == MSPACK_SYS_SEEK_END)
        target = h->size + offset;
    if (target < 0 || target > h->size)
        return -1;
    h->pos = target;
    return 0;
}

off_t ioTell(mspack_file* file) {
    auto* head = reinterpret_cast<FileHandle*>(file);
    if (!head || head->kind != Kind::Read)
        return -1;
    return reinterpret_cast<ReadHandle*>(head)->pos;
}

void ioMessage(mspack_file*, const char* format, ...) {
    // libmspack's warnings are not printed: errors are reported by the caller, with the
    // names of the file and cabinet. There is no `self` here, so the text is dropped.
    (void)format;
}

// Every block libmspack gets begins 8 bytes (the alignment its structures need) after a
// mark of where it came from: ioFree() is told only the block, and gives back the ones from
// malloc. Small blocks come from SmallBlocks only while libmspack reads a header (its
// entries, names and folders, which live as long as the cabinet), and only through the
// tool's own table: libmspack gives its decompressors a copy of the table with its own read
// and write, which is no IoSystem. Under the address sanitizer every block comes from
// malloc, so that a use after free is still found.
constexpr size_t kBlockMark = 8;
enum : unsigned char { kFromMalloc = 1, kSmall = 2 };
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSmallBlocks = false;
#else
constexpr bool kSmallBlocks = true;
#endif

void* ioAlloc(mspack_system* self, size_t bytes) {
    unsigned char* block = nullptr;
    if (kSmallBlocks && bytes <= SmallBlocks::kLargest && self->read == &ioRead &&
        systemOf(self)->readingHeader) {
        block = static_cast<unsigned char*>(systemOf(self)->small.take(bytes + kBlockMark));
        block[0] = kSmall;
    } else {
        block = static_cast<unsigned char*>(std::malloc(bytes + kBlockMark));
        if (!block)
            return nullptr;
        block[0] = kFromMalloc;
    }
    return block + kBlockMark;
}
void ioFree(void* ptr) {
    if (!ptr)
        return;
    unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockMark;
    if (block[0] == kFromMalloc)
        std::free(block);
}
void ioCopy(void* src, void* dest, size_t bytes) {
    std::memcpy(dest, src, bytes);
}

}  // namespace

Decompressor::Decompressor() : sys_(std::make_unique<IoSystem>()) {
    sys_->table = mspack_system{ioOpen,    ioClose, ioRead, ioWrite, ioSeek, ioTell,
                                ioMessage, ioAlloc, ioFree, ioCopy,  nullptr};
    cabd_ = mspack_create_cab_decompressor(&sys_->table);
}

Decompressor::~Decompressor() {
    if (cabd_)
        mspack_destroy_cab_decompressor(cabd_);
}

void OpenCabinet::reset() {
    if (cab_)
        (*cabd_)->close(cabd_->get(), cab_);
    cab_ = nullptr;
}

OpenCabinet Decompressor::open(const std::string& name) const {
    const SmallBlocks::Mark before = sys_->small.mark();
    sys_->readingHeader = true;
    mscabd_cabinet* cab = cabd_->open(cabd_, name.c_str());
    sys_->readingHeader = false;
    // libmspack freed everything a failed open took.
    if (!cab)
        sys_->small.rewind(before);
    return OpenCabinet(*this, cab);
}

bool Decompressor::canOpen(const std::string& name) const {
    const SmallBlocks::Mark before = sys_->small.mark();
    OpenCabinet cab = open(name);
    const bool read = bool(cab);
    cab.reset();  // libmspack freed every block of it
    sys_->small.rewind(before);
    return read;
}

void Decompressor::setOutput(OutputSink* sink) {
    sys_->output = sink;
}

void Decompressor::setNameSkips(std::vector<NameSkip> skips) {
    sys_->skips = std::move(skips);
}

void Decompressor::setHeaderBytes(const std::string& name, const unsigned char* bytes,
                                  size_t size) {
    sys_->headerName = bytes ? name : std::string();
    sys_->header = bytes;
    sys_->headerSize = bytes ? size : 0;
}

}  // namespace brimlet::tool
