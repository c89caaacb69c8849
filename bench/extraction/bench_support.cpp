/*
 * Builds the test cabinets with their list file, runs an outside program against the clock and
 * reads memory figures. makeData takes its names from entryName and cabinetName, so a caller can
 * work out the same names again from the indexes. Nothing is kept here between calls, but
 * resetPeak changes what a later statusMb reads as the peak.
 */
#include "bench_support.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cabwriter/cab_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace extraction_bench {

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count gives the upper middle value: 3 for 1, 2, 3, 4.
    return v.empty() ? 0 : v[v.size() / 2];
}

long statusMb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon keeps a longer field name from matching. The value is in kB: 204800 gives 200.
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1) / 1024;
    }
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

long heapMb() {
    // Blocks mapped on their own are not part of uordblks, so hblkhd is added.
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / (1024 * 1024));
}

long processPeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::string entryName(int i) {
    static const char* const exts[] = {"DLL", "inf", "Exe", "txt", "HLP", "sys"};
    // Unsigned wrap-around scatters the names yet repeats exactly: 0 gives dir00\name0000000.DLL,
    // 1 gives DIR09\name0000001.sys.
    const unsigned mixed = unsigned(i) * 2654435761U;
    char name[64];
    std::snprintf(name, sizeof name, "%s%02u\\%s%07d.%s", mixed % 2 ? "DIR" : "dir",
                  (mixed >> 8) % 40, (mixed >> 16) % 3 ? "Name" : "name", i,
                  exts[(mixed >> 20) % 6]);
    return name;
}

std::string cabinetName(int c) {
    char name[24];
    std::snprintf(name, sizeof name, "SET_%02d.CAB", c + 1);
    return name;
}

// Run in a child process, so that the writer's memory does not count as the program's.
int makeData(const fs::path& root, int perCabinet, int cabinets) {
    cabwriter::CabinetLayout layout;
    layout.folders.resize(size_t(cabinets));
    layout.files.reserve(size_t(perCabinet) * size_t(cabinets));
    std::ofstream list(root / "lists" / "BIG.CAF", std::ios::binary);
    char count[8];
    // The count keeps five digits, so 1000000 entries are written as 00000.
    std::snprintf(count, sizeof count, "%05d", (perCabinet * cabinets) % 100000);
    list << count << " C:\\CABS\\SET_01.CAB\r\n";
    for (int c = 0; c < cabinets; ++c) {
        list << "Cabinet " << cabinetName(c) << "\r\n";
        for (int k = 0; k < perCabinet; ++k) {
            // Numbering runs on across cabinets: with 50000 each, c = 2 and k = 3 give 100003.
            const int i = c * perCabinet + k;
            cabwriter::CabFile f;
            f.name = entryName(i);
            f.data = "data of file " + std::to_string(i) + "\n";
            f.folder = c;
            list << f.name << '\t' << c << "\r\n";
            layout.files.push_back(std::move(f));
        }
    }
    layout.maxFilesPerCabinet = size_t(perCabinet);
    for (int c = 0; c < cabinets; ++c)
        layout.cabinetNames.push_back(cabinetName(c));
    return cabwriter::writeCabinetSet(layout, root / "cabs").size() == size_t(cabinets) ? 0 : 1;
}

double spawnMs(const std::string& program, const std::vector<std::string>& args,
               const fs::path& folder, bool pipe) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    // Close-on-exec leaves the child only its descriptor 1 as a way into the pipe.
    if (pipe && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed first, or the read loop would never see the end.
    // Reading comes before waitpid because a child facing a full pipe would block and never exit.
    if (pipe) {
        ::close(fds[1]);
        char buffer[65536];
        while (::read(fds[0], buffer, sizeof buffer) > 0) {
        }
        ::close(fds[0]);
    }
    int status = 0;
    // The spawn error is tested first, so waitpid is not called with a pid of 0, which would wait
    // for other children.
    if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::printf("failed: %s (%d)\n", program.c_str(), error);
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

size_t filesBelow(const fs::path& dir) {
    size_t n = 0;
    // A missing folder makes the iterator throw; it does not count as 0.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            ++n;
    }
    return n;
}

}  // namespace extraction_bench
