// Times reading a large list file into the main window's sorted file list and the selection
// commands on it, against a plain C++ loop that reads the same file line by line, splits at
// the TAB and sorts the names without regard to case. Prints one line per figure.
//
//   brimlet-bench-catalogue [entries] [cabinets] [runs]      (default 1000000 20 3)
//
// Run it headless: QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/main_controller.h"
#include "catalogue/list_file_reader.h"
#include "extraction/file_selection.h"
#include "platform/dos_drives.h"
#include "ui/main_window.h"

using namespace brimlet;

namespace {

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A list file of `entries` mixed-case names like "DIR03\Name12345.EXT" over `cabinets`
// cabinets, in listing order (so the sorted list scatters every cabinet's rows).
void writeListFile(const std::string& path, int entries, int cabinets) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(5 - std::min<size_t>(5, std::to_string(entries % 100000).size()), '0')
        << entries % 100000 << " C:\\CABS\\SET_01.CAB\r\n";
    std::mt19937 rng(7);
    const char* exts[] = {"DLL", "inf", "Exe", "txt", "HLP", "sys"};
    const int perCabinet = (entries + cabinets - 1) / cabinets;
    int written = 0;
    for (int c = 0; c < cabinets; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "SET_%02d.CAB", c + 1);
        out << "Cabinet " << name << "\r\n";
        for (int i = 0; i < perCabinet && written < entries; ++i, ++written) {
            out << (rng() % 2 ? "DIR" : "dir") << (rng() % 40) << '\\'
                << (rng() % 3 == 0 ? "name" : "Name") << rng() % 1000000 << '.' << exts[rng() % 6]
                << '\t' << c << "\r\n";
        }
    }
}

// What a plain program would do with the file: read lines, split at the TAB, sort.
double plainLoopMs(const std::string& path) {
    return timeMs([&] {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::vector<std::pair<std::string, int>> rows;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            rows.emplace_back(line.substr(0, tab), std::atoi(line.c_str() + tab + 1));
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
        });
        if (rows.empty())
            std::puts("no rows");
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cabinets = argc > 2 ? std::atoi(argv[2]) : 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    QTemporaryDir dir;
    platform::DosDrives::instance().reset(drives::DriveMap::parse("C=" + dir.path().toStdString()));
    const std::string file = dir.path().toStdString() + "/big.caf";
    writeListFile(file, entries, cabinets);

    ui::MainWindow w;
    w.Load();
    app::MainController controller(w);
    extraction::FileSelection* sel = controller.selection;
    catalogue::ListFileReader* reader = controller.reader;
    auto activeView = [&]() -> ui::CatalogueListView& {
        return sel->SelectMode() == 2 ? *w.fileList2 : *w.fileList1;
    };
    w.show();
    QApplication::processEvents();

    auto paint = [&] {
        activeView().viewport()->repaint();
        w.cabinetList->viewport()->repaint();
    };

    std::vector<double> read, plain;
    for (int i = 0; i < runs; ++i) {
        read.push_back(timeMs([&] {
            reader->ReadListFile("C:\\BIG.CAF", false);
            paint();
        }));
    }
    const long rssLoaded = peakRssMb();
    for (int i = 0; i < runs; ++i)
        plain.push_back(plainLoopMs(file));

    auto bench = [&](const char* what, const std::function<void()>& work) {
        std::vector<double> t;
        for (int i = 0; i < std::max(runs, 3); ++i) {
            t.push_back(timeMs([&] {
                work();
                paint();
            }));
        }
        std::printf("%-34s %9.1f ms\n", what, medianMs(t));
    };

    std::printf("rows %d, cabinets %d, runs %d, median figures\n", w.fileList1->rows().size(),
                w.cabinetList->rows().size(), runs);
    std::printf("%-34s %9.1f ms\n", "ReadListFile (visible, sorted)", medianMs(read));
    std::printf("%-34s %9.1f ms\n", "plain loop: read, split, sort", medianMs(plain));
    std::printf("%-34s %9.2f x\n", "ratio", medianMs(read) / medianMs(plain));
    std::printf("%-34s %9ld MB\n", "peak memory with catalogue loaded", rssLoaded);

    bench("Select All", [&] { sel->SelectAll(); });
    bench("Deselect all", [&] { sel->DeselectAll(); });
    bench("Reverse Selection", [&] { sel->ReverseSelection(); });
    bench("cabinet click",
          [&] { w.cabinetList->setRowSelected(3, !w.cabinetList->isRowSelected(3)); });
    bench("file click", [&] {
        ui::CatalogueListView& files = activeView();
        files.setRowSelected(500, !files.isRowSelected(500));
    });
    sel->SelectAll();
    bench("SetSelectMode, every row selected",
          [&] { sel->SetSelectMode(sel->SelectMode() == 1 ? 2 : 1); });
    return 0;
}
