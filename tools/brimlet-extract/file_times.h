#pragma once

// Modification times of extracted files, from their cabinet entries.

#include <mspack.h>
#include <sys/stat.h>

#include <ctime>

namespace brimlet::tool {

// The modification time of an entry (cabinet times are local times). Entries of one
// cabinet mostly share a few times, so the last conversion is kept.
class FileTimes {
public:
    std::time_t timeOf(const mscabd_file& f) {
        const long key = (long(f.date_y) << 20) | (long(f.date_m) << 16) | (long(f.date_d) << 11) |
                         (long(f.time_h) << 6) | long(f.time_m);
        if (key != lastKey_) {
            std::tm tm{};
            tm.tm_year = f.date_y - 1900;
            tm.tm_mon = f.date_m - 1;
            // libmspack keeps these small numbers in plain chars.
            tm.tm_mday = static_cast<unsigned char>(f.date_d);
            tm.tm_hour = static_cast<unsigned char>(f.time_h);
            tm.tm_min = static_cast<unsigned char>(f.time_m);
            tm.tm_isdst = -1;
            lastKey_ = key;
            lastTime_ = std::mktime(&tm);
        }
        return lastTime_ == std::time_t(-1) ? lastTime_ : lastTime_ + f.time_s;
    }

private:
    long lastKey_ = -1;
    std::time_t lastTime_ = 0;
};

// Sets the modification time of an open file (nothing for an invalid time).
inline void setModificationTime(int fd, std::time_t t) {
    if (t == std::time_t(-1))
        return;
    struct timespec times[2] = {{0, UTIME_NOW}, {t, 0}};
    ::futimens(fd, times);
}

}  // namespace brimlet::tool
