// Times what a user waits for when most of a large chained catalogue is extracted: every
// file selected but one of each cabinet, through the main window's pop-up menu and clicks on
// the file list, then Extract File(s) pressed, until the job has ended. The program's own main
// window, controller and wiring run it, with the real brimlet-extract. Beside it, in the same
// run, the yardstick: the tool alone, started once per cabinet with all that cabinet's
// selected names, as a script would do it. Also the peak memory of the whole program, the
// peak during the job, and what is still held once the job has ended.
//
//   brimlet-bench-extraction [entries] [cabinets] [runs]   (default 1000000 20 3)
//
// Quick runs: brimlet-bench-extraction 100000 20 3. bench/extraction/run.sh runs it on the
// xcb platform under Xvfb.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "catalogue/catalogue_rows.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "helpers/process_values.h"
#include "jobs/command_runner.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "ui/catalogue_list_view.h"
#include "ui/directory_chooser.h"
#include "ui/drive_chooser.h"
#include "ui/file_chooser.h"
#include "ui/main_window.h"
#include "ui/selection_menu.h"

#include "bench_program.h"
#include "bench_support.h"

using namespace brimlet;
using namespace extraction_bench;
namespace fs = std::filesystem;

namespace {

constexpr int kJobDeadlineMs = 600000;

// The program as it starts (bench_program.h), with what this benchmark does in its window.
struct Program : bench::BenchProgram {
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    // Waits for the running job's end; false when it did not end in time.
    bool waitForJob() {
        if (!controller->jobs->running())
            return true;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(controller->extraction, &extraction::ExtractionJob::finished, &loop,
                         &QEventLoop::quit);
        deadline.start(kJobDeadlineMs);
        while (controller->jobs->running() && deadline.isActive())
            loop.exec();
        return !controller->jobs->running();
    }
    // Reads the list file as a user does: File Type "Cabinet Listfile", the folder, the file,
    // Read.
    bool readList() {
        ui::MainWindow& w = *window;
        w.fileType->setCurrentIndex(1);
        w.listDrive->setDrive("C:\\lists");
        w.listDir->setPath("C:\\lists");
        w.fileChooser->refresh();
        const auto items = w.fileChooser->findItems("BIG.CAF", Qt::MatchFixedString);
        if (items.isEmpty())
            return false;
        w.fileChooser->setCurrentItem(items.front());
        settle();
        w.bt_readdir->click();
        QElapsedTimer limit;
        limit.start();
        while (controller->jobs->running() && limit.elapsed() < kJobDeadlineMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        return !controller->jobs->running();
    }
    // Selects every row through the pop-up menu, then clicks each given row off.
    void selectAllBut(const std::vector<int>& rows) {
        window->selectionMenu->selectAll->trigger();
        ui::CatalogueListView& view = activeFileList();
        for (int row : rows) {
            const QModelIndex index = view.model()->index(row, 0);
            view.scrollTo(index);
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
        }
        settle();
    }
};

struct RunFigures {
    double jobMs = 0;
    double runsMs = 0;  // of jobMs: the extraction runs of the tool
    double toolMs = 0;
    double pipeMs = 0;
    double listingMs = 0;
    long jobPeakMb = 0;
    long beforeMb = 0;
    long afterMb = 0;
    long heapBeforeMb = 0;
    long heapAfterMb = 0;
};

// The benchmark's catalogue: `cabinets` cabinets of `perCabinet` entries; the first entry of
// each cabinet is the one left unselected.
struct Catalogue {
    int perCabinet = 0;
    int cabinets = 0;
    int entries() const { return perCabinet * cabinets; }
    std::vector<int> keptRows;                    // in the file list
    std::vector<std::vector<std::string>> names;  // by cabinet: the selected names, upper case
};

bool makeCatalogue(Program& p, Catalogue& cat) {
    const fs::path root = p.root();
    fs::create_directories(root / "lists");
    QElapsedTimer made;
    made.start();
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {"make", QString::fromStdString(root.string()),
                           QString::number(cat.perCabinet), QString::number(cat.cabinets)}) != 0)
        return false;
    std::printf("%d cabinets of %d entries made in %.1f s\n", cat.cabinets, cat.perCabinet,
                double(made.elapsed()) / 1000);
    p.start();
    if (!p.readList() || p.activeFileList().rows().size() != cat.entries())
        return false;
    std::vector<std::string> firsts;
    cat.names.assign(size_t(cat.cabinets), {});
    for (int c = 0; c < cat.cabinets; ++c) {
        firsts.push_back(entryName(c * cat.perCabinet));
        for (int k = 1; k < cat.perCabinet; ++k)
            cat.names[size_t(c)].push_back(
                QString::fromStdString(entryName(c * cat.perCabinet + k)).toUpper().toStdString());
    }
    const catalogue::CatalogueRows& rows = p.activeFileList().rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (std::find(firsts.begin(), firsts.end(), rows.text(r).toStdString()) != firsts.end())
            cat.keptRows.push_back(r);
    }
    return int(cat.keptRows.size()) == cat.cabinets;
}

std::string toolProgram() {
    if (qEnvironmentVariableIsSet("BRIMLET_EXTRACT"))
        return qEnvironmentVariable("BRIMLET_EXTRACT").toStdString();
    return (QCoreApplication::applicationDirPath() + "/brimlet-extract").toStdString();
}

// The yardstick: the tool alone, one listing and one run per cabinet, as the job runs them,
// into C:\<folder>. False when a run failed.
bool timeTool(Program& p, const Catalogue& cat, const std::string& folder, RunFigures& f) {
    const std::string tool = toolProgram();
    const fs::path cabs = p.root() / "cabs";
    for (int c = 0; c < cat.cabinets; ++c) {
        const std::string cab = "C:\\CABS\\" + cabinetName(c);
        const double listing = spawnMs(tool, {"/D", cab}, cabs);
        std::vector<std::string> args{"/Y", "/L", "C:\\" + folder, cab};
        args.insert(args.end(), cat.names[size_t(c)].begin(), cat.names[size_t(c)].end());
        const double run = spawnMs(tool, args, cabs);
        const double piped = spawnMs(tool, args, cabs, true);
        if (listing < 0 || run < 0 || piped < 0)
            return false;
        f.listingMs += listing;
        f.toolMs += run;
        f.pipeMs += piped;
    }
    return true;
}

// The user's way: the selection made in the window, Extract pressed, into C:\<folder>. False
// when the job did not end or did not extract every selected file once.
bool timeJob(Program& p, const Catalogue& cat, const std::string& folder, RunFigures& f) {
    ui::MainWindow& w = *p.window;
    const QString dos = QString::fromStdString("C:\\" + folder);
    w.extractDrive->setDrive(dos);
    w.extractDir->setPath(dos);
    p.selectAllBut(cat.keptRows);
    if (p.activeFileList().rows().selectedCount() != cat.entries() - cat.cabinets)
        return false;
    f.beforeMb = statusMb("VmRSS");
    f.heapBeforeMb = heapMb();
    resetPeak();
    QElapsedTimer t;
    // The time the extraction runs of the tool took, from the job's word that one starts to
    // the command runner's that it ended (the listings and the program's own work are the
    // rest). The job takes its next step from the same finished() signal before this sees
    // it: a run is armed by the end that came just after its start (its listing's, or the
    // end of the run before it), and ends at the next.
    bool pending = false;
    bool armed = false;
    qint64 startedAt = 0;
    f.runsMs = 0;
    auto* runner = p.controller->extraction->findChild<jobs::CommandRun*>();
    auto account = [&] { f.runsMs += double(t.nsecsElapsed() - startedAt) / 1e6; };
    const QMetaObject::Connection starts =
        QObject::connect(p.controller->extraction, &extraction::ExtractionJob::runStarting, [&] {
            if (pending && armed)
                account();
            pending = true;
            armed = false;
            startedAt = t.nsecsElapsed();
        });
    const QMetaObject::Connection ends = QObject::connect(runner, &jobs::CommandRun::finished, [&] {
        if (pending && armed) {
            account();
            pending = false;
        } else if (pending) {
            armed = true;
        }
    });
    t.start();
    QTest::mouseClick(w.extractButton, Qt::LeftButton);
    const bool ended = p.waitForJob();
    f.jobMs = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(starts);
    QObject::disconnect(ends);
    f.jobPeakMb = statusMb("VmHWM");
    Program::settle();
    f.afterMb = statusMb("VmRSS");
    f.heapAfterMb = heapMb();
    return ended && p.activeFileList().rows().selectedCount() == 0;
}

void report(const std::vector<RunFigures>& figures, const Catalogue& cat) {
    auto median = [&](double RunFigures::*field) {
        std::vector<double> v;
        for (const RunFigures& f : figures)
            v.push_back(f.*field);
        return medianOf(v);
    };
    long jobPeak = 0;
    long held = 0;
    long heapHeld = 0;
    for (const RunFigures& f : figures) {
        jobPeak = std::max(jobPeak, f.jobPeakMb);
        held = std::max(held, f.afterMb - f.beforeMb);
        heapHeld = std::max(heapHeld, f.heapAfterMb - f.heapBeforeMb);
    }
    const double job = median(&RunFigures::jobMs);
    const double tool = median(&RunFigures::toolMs);
    const double listing = median(&RunFigures::listingMs);
    const double piped = median(&RunFigures::pipeMs);
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    std::printf("platform %s: %d rows, %d cabinets, %d selected, median of %zu\n",
                platform.constData(), cat.entries(), cat.cabinets, cat.entries() - cat.cabinets,
                figures.size());
    std::printf("%-52s %9.1f ms\n", "Extract pressed until the job ended", job);
    std::printf("%-52s %9.1f ms\n", "of it, the job's runs of the tool",
                median(&RunFigures::runsMs));
    std::printf("%-52s %9.1f ms\n", "the tool alone, one run per cabinet", tool);
    std::printf("%-52s %9.2f x\n", "ratio", job / tool);
    std::printf("%-52s %9.1f ms\n", "the same, its output read from a pipe", piped);
    std::printf("%-52s %9.2f x\n", "ratio", job / piped);
    std::printf("%-52s %9.1f ms\n", "the tool's listings of the cabinets (\"/D\")", listing);
    std::printf("%-52s %9.2f x\n", "ratio to the listings and the runs, piped",
                job / (piped + listing));
    std::printf("%-52s %9ld MB\n", "peak memory during the job", jobPeak);
    std::printf("%-52s %9ld MB\n", "peak memory of the program", processPeakMb());
    std::printf("%-52s %9ld MB\n", "most still held after a job (resident)", held);
    std::printf("%-52s %9ld MB\n", "most still held after a job (heap in use)", heapHeld);
    std::printf(
        "EXTRACT %s %.1f ms tool %.1f ms ratio %.2f piped %.1f ms ratio %.2f peak "
        "%ld/%ld MB held %ld/%ld MB\n",
        platform.constData(), job, tool, job / tool, piped, job / piped, jobPeak, processPeakMb(),
        held, heapHeld);
}

int extractionBench(int entries, int cabinets, int runs) {
    Program p;
    Catalogue cat;
    cat.cabinets = std::max(cabinets, 1);
    cat.perCabinet = std::max(entries / cat.cabinets, 2);
    if (!makeCatalogue(p, cat)) {
        std::printf("the catalogue could not be made or read\n");
        return 1;
    }
    const fs::path root = p.root();
    std::vector<RunFigures> figures;
    for (int run = 0; run < runs; ++run) {
        RunFigures f;
        const std::string out = "out" + std::to_string(run);
        const std::string ref = "ref" + std::to_string(run);
        fs::create_directories(root / out);
        fs::create_directories(root / ref);
        const bool toolDone = timeTool(p, cat, ref, f);
        const bool jobDone = timeJob(p, cat, out, f);
        const size_t written = filesBelow(root / out);
        const size_t refWritten = filesBelow(root / ref);
        std::printf(
            "run %d: %.0f ms, its runs of the tool %.0f ms (tool %.0f ms, piped %.0f "
            "ms, its listings %.0f ms), %zu written (tool %zu), memory %ld MB before, "
            "peak %ld MB, %ld MB after (heap in use %ld MB before, %ld MB after)\n",
            run + 1, f.jobMs, f.runsMs, f.toolMs, f.pipeMs, f.listingMs, written, refWritten,
            f.beforeMb, f.jobPeakMb, f.afterMb, f.heapBeforeMb, f.heapAfterMb);
        const size_t selected = size_t(cat.entries() - cat.cabinets);
        if (!toolDone || !jobDone || written != selected || refWritten != selected) {
            std::printf("the job or the tool did not extract every selected file\n");
            return 1;
        }
        figures.push_back(f);
        fs::remove_all(root / out);
        fs::remove_all(root / ref);
    }
    report(figures, cat);
    return p.messages == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "make")
        return makeData(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is written, also into a file
    QApplication app(argc, argv);
    auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    return extractionBench(arg(1, 1000000), arg(2, 20), arg(3, 3));
}
