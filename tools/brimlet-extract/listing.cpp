#include "listing.h"

#include <mspack.h>

#include <algorithm>
#include <cstring>

#include "version.h"

namespace brimlet::tool {

namespace {

constexpr size_t kLinePrefix = 40;

void twoDigits(char* p, unsigned v) {
    p[0] = char('0' + (v / 10) % 10);
    p[1] = char('0' + v % 10);
}

}  // namespace

namespace {

// "1,234,567" written backwards from `end` (at most 26 characters); returns where it starts.
char* groupedBackwards(uint64_t n, char* end, bool separators) {
    char* p = end;
    int digits = 0;
    do {
        if (separators && digits > 0 && digits % 3 == 0)
            *--p = ',';
        *--p = char('0' + n % 10);
        n /= 10;
        ++digits;
    } while (n > 0);
    return p;
}

// The number right-aligned in `width` columns at `out` (without separators once it would be
// wider); returns the columns written, `width` or more.
size_t putGroupedNumber(uint64_t n, size_t width, char* out) {
    char digits[32];
    char* end = digits + sizeof digits;
    char* start = groupedBackwards(n, end, true);
    if (size_t(end - start) > width)
        start = groupedBackwards(n, end, false);
    const size_t len = size_t(end - start);
    const size_t pad = len < width ? width - len : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, start, len);
    return pad + len;
}

// The 40 columns before the name: MM-DD-YYYY  hh:mm:ssa  AHRS size.
void putFileLinePrefix(const mscabd_file& f, char* p) {
    std::memset(p, ' ', kLinePrefix);
    twoDigits(p, unsigned(f.date_m) & 0xFF);
    p[2] = '-';
    twoDigits(p + 3, unsigned(f.date_d) & 0xFF);
    p[5] = '-';
    unsigned year = unsigned(f.date_y) % 10000;
    twoDigits(p + 6, year / 100);
    twoDigits(p + 8, year % 100);

    unsigned hour = unsigned(f.time_h) & 0xFF;
    bool pm = hour >= 12;
    unsigned h12 = hour % 12 == 0 ? 12 : hour % 12;
    if (hour > 23)
        h12 = hour % 100;  // an invalid stored hour stays visible as it is
    char* t = p + 12;      // columns 13-21
    if (h12 >= 10) {
        twoDigits(t, h12);
    } else {
        t[1] = char('0' + h12);
    }
    t[2] = ':';
    twoDigits(t + 3, (unsigned(f.time_m) & 0xFF) % 100);
    t[5] = ':';
    twoDigits(t + 6, (unsigned(f.time_s) & 0xFF) % 100);
    t[8] = pm ? 'p' : 'a';

    char* a = p + 23;  // columns 24-27
    a[0] = (f.attribs & MSCAB_ATTRIB_ARCH) ? 'A' : '-';
    a[1] = (f.attribs & MSCAB_ATTRIB_HIDDEN) ? 'H' : '-';
    a[2] = (f.attribs & MSCAB_ATTRIB_RDONLY) ? 'R' : '-';
    a[3] = (f.attribs & MSCAB_ATTRIB_SYSTEM) ? 'S' : '-';

    // Columns 29-39, and column 40 stays blank: a size never runs into the name (a size of
    // 4 GB and more takes 10 digits without separators).
    putGroupedNumber(f.length, 11, p + 28);
    p[39] = ' ';
}

}  // namespace

std::string groupedCount(uint64_t n) {
    char digits[32];
    char* end = digits + sizeof digits;
    return std::string(groupedBackwards(n, end, true), end);
}

std::string groupedNumber(uint64_t n, size_t width) {
    std::string out(std::max<size_t>(width, 26), ' ');
    out.resize(putGroupedNumber(n, width, out.data()));
    return out;
}

std::string fileLinePrefix(const mscabd_file& f) {
    std::string line(kLinePrefix, ' ');
    putFileLinePrefix(f, line.data());
    return line;
}

void Listing::banner() {
    out_.put(kToolBanner);
    out_.put("\n\n");
}

void Listing::beginCabinet(std::string_view diskName) {
    out_.put(" Cabinet ");
    out_.put(diskName);
    out_.put("\n\n");
    files_ = 0;
    bytes_ = 0;
}

void Listing::file(const mscabd_file& f, std::string_view shownName) {
    char prefix[kLinePrefix];
    putFileLinePrefix(f, prefix);
    out_.put(std::string_view(prefix, kLinePrefix));
    out_.put(shownName);
    out_.put('\n');
    ++files_;
    bytes_ += f.length;
}

void Listing::endCabinet() {
    // The count is right-aligned behind at least two blanks, so the line can never be
    // mistaken for a file line (those begin with a digit).
    std::string count = groupedNumber(files_, 6);
    out_.put("\n  ");
    out_.put(count);
    out_.put(" Files");
    out_.put(groupedNumber(bytes_, 15));
    out_.put(" bytes\n\n");
}

}  // namespace brimlet::tool
