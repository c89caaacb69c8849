#pragma once

// Modification times of extracted files, from their cabinet entries.

#include <mspack.h>
#include <sys/stat.h>

#include <ctime>

namespace brimlet::extract {

// Sets a file's modification time from its entry. Cabinet times are local times; entries
// of one cabinet mostly share a few, so the last conversion is kept.
class FileTimes {
public:
    void apply(int fd, const mscabd_file& f) {
        const long key = (long(f.date_y) << 20) | (long(f.date_m) << 16) | (long(f.date_d) << 11) |
                         (long(f.time_h) << 6) | long(f.time_m);
        if (key != lastKey_) {
            std::tm tm{};
            tm.tm_year = f.date_y - 1900;
            tm.tm_mon = f.date_m - 1;
            tm.tm_mday = f.date_d;
            tm.tm_hour = f.time_h;
            tm.tm_min = f.time_m;
            tm.tm_isdst = -1;
            lastKey_ = key;
            lastTime_ = std::mktime(&tm);
        }
        if (lastTime_ == std::time_t(-1))
            return;
        struct timespec times[2] = {{0, UTIME_NOW}, {lastTime_ + f.time_s, 0}};
        ::futimens(fd, times);
    }

private:
    long lastKey_ = -1;
    std::time_t lastTime_ = 0;
};

}  // namespace brimlet::extract
