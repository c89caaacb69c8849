#include "listing.h"

#include <mspack.h>

#include "version.h"

namespace brimlet::tool {

namespace {

void twoDigits(char* p, unsigned v) {
    p[0] = char('0' + (v / 10) % 10);
    p[1] = char('0' + v % 10);
}

}  // namespace

std::string groupedCount(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string groupedNumber(uint64_t n, size_t width) {
    std::string out = groupedCount(n);
    if (out.size() > width)
        out = std::to_string(n);
    if (out.size() < width)
        out.insert(0, width - out.size(), ' ');
    return out;
}

std::string fileLinePrefix(const mscabd_file& f) {
    // MM-DD-YYYY  hh:mm:ssa  AHRS size
    std::string line(40, ' ');
    char* p = line.data();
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

    // Columns 29-39, and column 40 stays blank: a size never runs into the name.
    std::string size = groupedNumber(f.length, 11);
    line.replace(28, 11, size);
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
    out_.put(fileLinePrefix(f));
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
