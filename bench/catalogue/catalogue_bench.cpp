// Times what a user waits for: a list file chosen in the main window and its Read button
// pressed, until the file list's rows are painted, with the program's own main window,
// controller and wiring; and Read CAB Directory of one large cabinet (the tool's listing,
// the list file, the load). Each figure stands beside its yardstick from the same run:
// `LC_ALL=C sort -f` of the names and a plain C++ loop for the list file, `cabextract -l`
// for the cabinet. Then the selection commands at that size.
//
//   brimlet-bench-catalogue list [entries] [cabinets] [runs]   (default 1000000 20 5)
//   brimlet-bench-catalogue cab [files] [runs]                 (default 65535 7)
//
// bench/catalogue/run.sh runs both on the xcb platform under Xvfb and on the offscreen one.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "bench_program.h"
#include "cabwriter/cab_writer.h"
#include "catalogue/list_file_reader.h"
#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "ui/file_chooser.h"
#include "ui/main_window.h"

using namespace brimlet;

namespace {

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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

// The wall time of a shell command, in ms; the command's output goes nowhere.
double commandMs(const std::string& command) {
    return timeMs([&] {
        if (std::system((command + " > /dev/null").c_str()) != 0)
            std::printf("failed: %s\n", command.c_str());
    });
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// A list file of `entries` mixed-case names like "DIR03\Name12345.EXT" over `cabinets`
// cabinets, in listing order (so the sorted list scatters every cabinet's rows); the names
// alone, one a line, go to `namesPath` for sort(1).
void writeListFile(const std::string& path, const std::string& namesPath, int entries,
                   int cabinets) {
    std::ofstream out(path, std::ios::binary);
    std::ofstream names(namesPath, std::ios::binary);
    char count[8];
    std::snprintf(count, sizeof count, "%05d", entries % 100000);
    out << count << " C:\\CABS\\SET_01.CAB\r\n";
    std::mt19937 rng(7);
    const char* exts[] = {"DLL", "inf", "Exe", "txt", "HLP", "sys"};
    const int perCabinet = (entries + cabinets - 1) / cabinets;
    int written = 0;
    for (int c = 0; c < cabinets; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "SET_%02d.CAB", c + 1);
        out << "Cabinet " << name << "\r\n";
        for (int i = 0; i < perCabinet && written < entries; ++i, ++written) {
            std::string entry = std::string(rng() % 2 ? "DIR" : "dir") +
                                std::to_string(rng() % 40) + '\\' +
                                (rng() % 3 == 0 ? "name" : "Name") +
                                std::to_string(rng() % 1000000) + '.' + exts[rng() % 6];
            out << entry << '\t' << c << "\r\n";
            names << entry << '\n';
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

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The program as it starts (bench_program.h), with what this benchmark does in its window.
struct Program : bench::BenchProgram {
    Program() { start(); }
    std::string native(const std::string& relative) const {
        return dir.path().toStdString() + "/" + relative;
    }
    // The File Type, the drive and folder choosers and the file, as a user picks them.
    void choose(int fileType, const QString& folder, const QString& name) {
        ui::MainWindow& w = *window;
        if (w.fileType->currentIndex() != fileType)
            w.fileType->setCurrentIndex(fileType);
        (fileType == 0 ? w.cabDrive : w.listDrive)->setDrive(folder);
        (fileType == 0 ? w.cabDir : w.listDir)->setPath(folder);
        w.fileChooser->refresh();
        const auto items = w.fileChooser->findItems(name, Qt::MatchFixedString);
        if (items.isEmpty()) {
            std::printf("%s not offered in the file chooser\n", qPrintable(name));
            std::exit(1);
        }
        w.fileChooser->setCurrentItem(items.front());
        QApplication::processEvents();
    }
    // Presses Read and waits until the file list has painted its rows.
    double pressRead() {
        return timeMs([&] {
            window->bt_readdir->click();
            // The job goes on from the event loop after the click: its end comes first.
            QElapsedTimer jobLimit;
            jobLimit.start();
            while (controller->jobs->running() && jobLimit.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            PaintWatch watch;
            QWidget* viewport = activeFileList().viewport();
            viewport->installEventFilter(&watch);
            viewport->update();
            QElapsedTimer limit;
            limit.start();
            while (!watch.painted && limit.elapsed() < 10000)
                QApplication::processEvents();
            viewport->removeEventFilter(&watch);
        });
    }
};

int listBench(int entries, int cabinets, int runs) {
    Program p;
    ui::MainWindow& w = *p.window;
    const std::string file = p.native("lists/BIG.CAF");
    const std::string names = p.native("names.txt");
    std::filesystem::create_directories(p.native("lists"));
    writeListFile(file, names, entries, cabinets);
    p.choose(1, "C:\\lists", "BIG.CAF");

    extraction::FileSelection* sel = p.controller->selection;
    std::vector<double> read, sortRef, plain;
    for (int i = 0; i < runs; ++i) {
        read.push_back(p.pressRead());
        sortRef.push_back(commandMs("LC_ALL=C sort -f " + quoted(names)));
    }
    const long rssLoaded = peakRssMb();
    const int rows = p.activeFileList().rows().size();
    std::vector<double> switchMs;
    for (int i = 0; i < 4; ++i) {
        switchMs.push_back(timeMs([&] {
            sel->SetSelectMode(sel->SelectMode() == 1 ? 2 : 1);
            p.activeFileList().viewport()->repaint();
        }));
    }
    const long rssSwitched = peakRssMb();
    for (int i = 0; i < std::min(runs, 3); ++i)
        plain.push_back(plainLoopMs(file));

    const QByteArray platformBytes = QGuiApplication::platformName().toUtf8();
    const char* platformName = platformBytes.constData();
    std::printf("platform %s: %d rows, %d cabinets, median of %d\n", platformName, rows,
                w.cabinetList->rows().size(), runs);
    std::printf("%-44s %9.1f ms\n", "Read (list file), pressed until painted", medianMs(read));
    std::printf("%-44s %9.1f ms\n", "LC_ALL=C sort -f of the names", medianMs(sortRef));
    std::printf("%-44s %9.2f x\n", "ratio to sort -f", medianMs(read) / medianMs(sortRef));
    std::printf("%-44s %9.1f ms\n", "plain C++ loop: read, split, sort", medianMs(plain));
    std::printf("%-44s %9.2f x\n", "ratio to the plain loop", medianMs(read) / medianMs(plain));
    std::printf("%-44s %9ld MB\n", "peak memory, catalogue loaded", rssLoaded);
    std::printf("%-44s %9ld MB\n", "peak memory, after selection-mode switches", rssSwitched);
    std::printf("%-44s %9.1f ms\n", "SetSelectMode", medianMs(switchMs));
    std::printf("READ %s %.1f ms sort-f %.1f ms ratio %.2f peak %ld/%ld MB\n", platformName,
                medianMs(read), medianMs(sortRef), medianMs(read) / medianMs(sortRef), rssLoaded,
                rssSwitched);

    auto paint = [&] {
        p.activeFileList().viewport()->repaint();
        w.cabinetList->viewport()->repaint();
    };
    auto bench = [&](const char* what, const std::function<void()>& work) {
        std::vector<double> t;
        for (int i = 0; i < std::max(runs, 3); ++i) {
            t.push_back(timeMs([&] {
                work();
                paint();
            }));
        }
        std::printf("%-44s %9.1f ms\n", what, medianMs(t));
    };
    bench("Select All", [&] { sel->SelectAll(); });
    bench("Deselect all", [&] { sel->DeselectAll(); });
    bench("Reverse Selection", [&] { sel->ReverseSelection(); });
    bench("cabinet click",
          [&] { w.cabinetList->setRowSelected(3, !w.cabinetList->isRowSelected(3)); });
    bench("file click", [&] {
        ui::CatalogueListView& view = p.activeFileList();
        view.setRowSelected(500, !view.isRowSelected(500));
    });
    sel->SelectAll();
    bench("SetSelectMode, every row selected",
          [&] { sel->SetSelectMode(sel->SelectMode() == 1 ? 2 : 1); });
    return p.messages == 0 ? 0 : 1;
}

int cabBench(int files, int runs) {
    Program p;
    ui::MainWindow& w = *p.window;
    // One MSZIP folder of small text files, named as an installer's files are.
    cabwriter::CabinetLayout layout;
    std::mt19937 rng(11);
    const char* exts[] = {"dll", "INF", "exe", "Txt", "hlp"};
    for (int i = 0; i < files; ++i) {
        cabwriter::CabFile f;
        f.name = "Dir" + std::to_string(i % 97) + "\\File" + std::to_string(rng() % 1000000) + "_" +
                 std::to_string(i) + "." + exts[i % 5];
        f.data = "data of file " + std::to_string(i) + "\n";
        layout.files.push_back(std::move(f));
    }
    layout.cabinetNames = {"BIGSET.CAB"};
    cabwriter::writeCabinetSet(layout, p.native("cabs"));
    std::filesystem::create_directories(p.native("lists"));
    layout = {};

    // The list files go to their own folder; the cabinet is chosen last.
    w.fileType->setCurrentIndex(0);
    w.listDrive->setDrive("C:\\lists");
    w.listDir->setPath("C:\\lists");
    w.chainedCheck->setChecked(false);
    w.temporaryCheck->setChecked(false);
    p.choose(0, "C:\\cabs", "BIGSET.CAB");

    const std::string cabextract = "cabextract -l " + quoted(p.native("cabs/BIGSET.CAB"));
    std::vector<double> read, ref;
    for (int i = 0; i < runs; ++i) {
        read.push_back(p.pressRead());
        ref.push_back(commandMs(cabextract));
    }
    const QByteArray platformBytes = QGuiApplication::platformName().toUtf8();
    const char* platformName = platformBytes.constData();
    std::printf("platform %s: %d rows, median of %d\n", platformName,
                p.activeFileList().rows().size(), runs);
    std::printf("%-44s %9.1f ms\n", "Read CAB Directory, pressed until painted", medianMs(read));
    std::printf("%-44s %9.1f ms\n", "cabextract -l", medianMs(ref));
    std::printf("%-44s %9.2f x\n", "ratio", medianMs(read) / medianMs(ref));
    std::printf("%-44s %9ld MB\n", "peak memory", peakRssMb());
    std::printf("CAB %s %.1f ms cabextract-l %.1f ms ratio %.2f\n", platformName, medianMs(read),
                medianMs(ref), medianMs(read) / medianMs(ref));
    return p.messages == 0 && p.activeFileList().rows().size() == files ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "list";
    auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    if (what == "list")
        return listBench(arg(2, 1000000), arg(3, 20), arg(4, 5));
    if (what == "cab")
        return cabBench(arg(2, 65535), arg(3, 7));
    std::fprintf(stderr, "usage: brimlet-bench-catalogue list|cab [...]\n");
    return 2;
}
