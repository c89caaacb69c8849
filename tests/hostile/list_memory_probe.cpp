// The program with little memory left: a main window built and wired as Brimlet builds it,
// a small list file read, then the address space limited (setrlimit) to what the process
// uses plus a margin, and a large list file read. It reports on standard output what the
// user was told and what the catalogue holds afterwards:
//
//   message <the stop box's text, its lines joined with " | ">
//   catalogue <file rows> <cabinet rows> <the cabinet path of the list>
//
//   list_memory_probe entries <count> <margin MB>   a list file of <count> entries
//   list_memory_probe line <MB> <margin MB>         one line of <MB> megabytes
//
// Under the sanitizers (whose shadow memory an address-space limit cannot leave room for)
// it only says "skip".
#include <QApplication>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/list_file_reader.h"
#include "gui/message_seam.h"
#include "support/app_fixture.h"
#include "support/job_wait.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The process's address space now, in bytes (VmSize).
rlim_t addressSpace() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            rlim_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

void writeList(const fs::path& file, long entries) {
    std::ofstream out(file, std::ios::binary);
    out << "99999 C:\\BIG\\BIG.CAB\r\nCabinet BIG.CAB\r\n";
    char line[96];
    for (long i = 0; i < entries; ++i) {
        const int n = std::snprintf(line, sizeof line,
                                    "dir%02ld\\Name_of_an_entry_%07ld.txt\t0\r\n", i % 20, i);
        out.write(line, n);
    }
}

// A header and one line of NUL bytes, as a sparse file: no disk space taken.
void writeLongLine(const fs::path& file, long megabytes) {
    {
        std::ofstream out(file, std::ios::binary);
        out << "00001 C:\\BIG\\BIG.CAB\r\n";
    }
    fs::resize_file(file, fs::file_size(file) + std::uintmax_t(megabytes) * 1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (kSanitized) {
        std::printf("skip address-space limits do not work under the sanitizers\n");
        return 0;
    }
    if (argc != 4)
        return 2;
    const std::string kind = argv[1];
    const long size = std::stol(argv[2]);
    const rlim_t margin = rlim_t(std::stol(argv[3])) * 1024 * 1024;

    QApplication app(argc, argv);
    testsupport::TempDriveC drive;
    fs::create_directories(drive.c() / "lists");
    std::ofstream(drive.c() / "lists" / "small.ccf", std::ios::binary)
        << "00003 C:\\DISKS\\SMALL.CAB\r\nCabinet "
           "SMALL.CAB\r\na.txt\t0\r\nb.txt\t0\r\nc.txt\t0\r\n";
    if (kind == "entries")
        writeList(drive.c() / "lists" / "big.ccf", size);
    else
        writeLongLine(drive.c() / "lists" / "big.ccf", size);

    testsupport::MainWindowSetup setup;
    setup.window().show();
    brimlet::catalogue::ListFileReader& reader = *setup.controller().reader;
    reader.ReadListFile("C:\\LISTS\\SMALL.CCF", false);
    testsupport::WaitForJob(reader);
    app.processEvents();

    brimlet::platform::MessageSeamScope seam(
        [](const auto&) { return brimlet::platform::MessageAnswer::Ok; });
    const rlimit limit{addressSpace() + margin, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    reader.ReadListFile("C:\\LISTS\\BIG.CCF", false);
    testsupport::WaitForJob(reader);
    // The rows shown and painted within the limit too.
    app.processEvents();
    setup.window().fileList1->viewport()->repaint();

    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &none);
    for (const auto& shown : seam.shown())
        std::printf("message %s\n", qPrintable(QString(shown.text).replace("\r\n", " | ")));
    std::printf("catalogue %d %d %s\n", setup.window().fileList1->rows().size(),
                setup.window().cabinetList->rows().size(), qPrintable(reader.CurrentCabinetPath));
    return 0;
}
