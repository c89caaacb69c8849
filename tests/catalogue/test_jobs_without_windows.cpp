// The jobs against stand-ins for the windows (no widget of the program is made): list-file
// creation, reading and extraction with the real brimlet-extract, seen through what they
// ask of the progress window, the main window and the lists. Shows what a job does at its
// start and end, that a second job asked for during one does nothing, and that Abort and a
// close request are read between steps.
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>

#include "cabwriter/cab_writer.h"
#include "catalogue/catalogue_model.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/list_file_creation.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction/selection_window.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "gui/win_exec.h"
#include "helpers/process_values.h"
#include "jobs/job_scope.h"
#include "jobs/job_window.h"
#include "support/app_fixture.h"
#include "support/job_wait.h"
#include "support/test_files.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

class FakeProgress : public jobs::ProgressDisplay {
public:
    void prepare(const QString& status, const std::optional<QString>& target) override {
        prepared << status + " | " + target.value_or("-");
        mark.clear();
    }
    void stepMarkers() override {
        ++steps;
        if (onStep)
            onStep(steps);
    }
    QString status() const override { return prepared.isEmpty() ? QString() : prepared.back(); }
    QString abortMark() const override { return mark; }

    QStringList prepared;
    int steps = 0;
    QString mark;
    std::function<void(int)> onStep;
};

class FakeJobWindow : public jobs::JobWindow {
public:
    QWidget* jobParent() override { return nullptr; }
    platform::ProgramStarter& programStarter() override { return platform::WinExecStarter(); }
    void showHint(const QString& text) override { hints << text; }
    void beginJob(bool disable) override {
        events << (disable ? "begin, disabled" : "begin");
        pointerAtBegin = platform::ScreenPointer();
    }
    void endJob(bool disabled) override { events << (disabled ? "end, enabled" : "end"); }
    jobs::ProgressDisplay* progress(bool load) override {
        if (load && !loaded) {
            loaded = true;
            ++loads;
        }
        return loaded ? &window : nullptr;
    }
    void unloadProgress() override { loaded = false; }

    FakeProgress window;
    bool loaded = false;
    int loads = 0;
    int pointerAtBegin = -1;
    QStringList events, hints;
};

class FakeList : public extraction::SelectionList {
public:
    catalogue::CatalogueModel& catalogue() override { return model; }
    const catalogue::CatalogueModel& catalogue() const override { return model; }
    void setRowSelected(int row, bool on) override {
        model.rows().setSelected(row, on);
        if (clicked)
            clicked();
    }
    void selectRange(bool on, int first, int last) override {
        const int end = last < 0 ? model.rows().size() - 1 : last;
        for (int r = last < 0 ? 0 : first; r <= end; ++r)
            model.rows().setSelected(r, on);
    }
    int topRow() const override { return 0; }
    void setTopRow(int) override {}
    int caretRow() const override { return caret; }
    void setCaretRow(int row) override { caret = row; }
    void repaintSelection() override {}
    void setPainting(bool) override {}
    bool listEnabled() const override { return true; }
    void setListEnabled(bool) override {}
    bool listHasFocus() const override { return false; }
    void takeFocus() override {}

    catalogue::CatalogueModel model;
    int caret = 0;
    std::function<void()> clicked;
};

// The lists and the window as the reader and the selection see them.
class FakeLists : public catalogue::CatalogueWindow, public extraction::SelectionWindow {
public:
    catalogue::CatalogueModel& cabinetCatalogue() override { return cabinets.model; }
    catalogue::CatalogueModel& fileCatalogue() override { return files.model; }
    void setFileListShown(bool) override {}
    void setCabinetListPainting(bool) override {}
    void showCabinetFolder(const QString& folder) override { cabinetFolder = folder; }
    void UpdateCatalogueCounts() override { ++countUpdates; }

    extraction::SelectionList& cabinetList() override { return cabinets; }
    extraction::SelectionList& fileList(int) override { return files; }
    void showFileList(int) override {}
    QWidget* selectionParent() override { return nullptr; }
    void showSelectedCount(int n) override { selectedCount = n; }
    void makeExtractDefault() override {}
    void pressExtract() override {}
    void checkMode(int) override {}

    FakeList cabinets, files;
    QString cabinetFolder;
    int countUpdates = 0;
    int selectedCount = -1;
};

QStringList names(const catalogue::CatalogueModel& m) {
    QStringList out;
    for (int i = 0; i < m.rows().size(); ++i)
        out << m.rows().name(i).toString();
    return out;
}

}  // namespace

class TestJobsWithoutWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    FakeJobWindow window_;
    FakeLists lists_;
    jobs::JobControl jobs_;
    std::unique_ptr<catalogue::ListFileReader> reader_;
    std::unique_ptr<catalogue::ListFileCreator> creator_;
    std::unique_ptr<extraction::FileSelection> selection_;
    std::unique_ptr<extraction::ExtractionJob> extraction_;

    catalogue::ListingRequest listing() const {
        catalogue::ListingRequest r;
        r.cabinetDirectory = "C:\\Cabs";
        r.cabinetFile = "set_01.cab";
        r.listDirectory = "C:\\Lists";
        r.chained = true;
        return r;
    }

private slots:
    void initTestCase() {
        helpers::Process().CrLf = QStringLiteral("\r\n");
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
    }

    void init() {
        drive_ = std::make_unique<testsupport::TempDriveC>();
        fs::create_directories(drive_->c() / "Lists");
        fs::create_directories(drive_->c() / "Out");
        cabwriter::CabinetLayout layout;
        for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"}) {
            cabwriter::CabFile f;
            f.name = name;
            f.data = std::string("data of ") + name;
            layout.files.push_back(f);
        }
        layout.maxFilesPerCabinet = 2;
        layout.cabinetNames = {"set_01.cab", "set_02.cab"};
        QCOMPARE(cabwriter::writeCabinetSet(layout, drive_->c() / "Cabs").size(), size_t(2));

        window_ = FakeJobWindow();
        reader_ = std::make_unique<catalogue::ListFileReader>(jobs_, window_, lists_);
        creator_ = std::make_unique<catalogue::ListFileCreator>(jobs_, window_, *reader_,
                                                                [this] { return listing(); });
        selection_ = std::make_unique<extraction::FileSelection>(lists_);
        extraction_ =
            std::make_unique<extraction::ExtractionJob>(jobs_, window_, *selection_, *reader_, [] {
                return extraction::ExtractionRequest{"C:\\Cabs", "C:\\Out", false};
            });
    }
    void cleanup() {
        extraction_.reset();
        selection_.reset();
        creator_.reset();
        reader_.reset();
        lists_.files.model.rows().clear();
        lists_.cabinets.model.rows().clear();
        drive_.reset();
    }

    // A listing: one job from start to end, the progress window prepared for the tool's run
    // and again for the reading, and the catalogue filled through the lists' models. The
    // call returns while the tool runs: the job goes on from the event loop.
    void listingAsTheJobsSeeIt() {
        platform::MessageSeamScope messages({});
        creator_->CreateListFile();
        QVERIFY(jobs_.running());
        QCOMPARE(window_.events, QStringList({"begin, disabled"}));
        QVERIFY(testsupport::WaitForJob(*creator_));
        QVERIFY(messages.shown().empty());
        QCOMPARE(window_.events, QStringList({"begin, disabled", "end, enabled"}));
        QCOMPARE(window_.pointerAtBegin, platform::kPointerHourglass);
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
        QCOMPARE(window_.hints, QStringList({"Creating CAB List File..."}));
        QCOMPARE(window_.window.prepared,
                 QStringList({"Reading Directory of C:\\CABS\\SET_01.CAB and Chained | C:\\Lists",
                              "Reading List File C:\\LISTS\\SET_01.CAF and chained | -"}));
        QVERIFY(!window_.loaded);
        QCOMPARE(names(lists_.cabinets.model), QStringList({"SET_01.CAB", "SET_02.CAB"}));
        QCOMPARE(names(lists_.files.model),
                 QStringList({"four.txt", "one.txt", "three.txt", "two.txt"}));
        QCOMPARE(lists_.cabinetFolder, QString("C:\\Cabs"));
        QVERIFY(!jobs_.running());
    }

    // Jobs asked for while one waits for the tool do nothing, and the running one ends as
    // it would have.
    void secondJobsDuringOneDoNothing() {
        platform::MessageSeamScope messages({});
        bool asked = false;
        window_.window.onStep = [&](int) {
            if (asked)
                return;
            asked = true;
            QVERIFY(jobs_.running());
            creator_->CreateListFile();
            reader_->ReadListFile("C:\\LISTS\\SET_01.CAF", true);
            extraction_->StartExtraction();
        };
        creator_->CreateListFile();
        QVERIFY(testsupport::WaitForJob(*creator_));
        QVERIFY(asked);
        QCOMPARE(window_.events, QStringList({"begin, disabled", "end, enabled"}));
        QCOMPARE(window_.window.prepared.size(), 2);
        QCOMPARE(lists_.files.model.rows().size(), 4);
        QVERIFY(testsupport::FilesIn(drive_->c() / "Out").isEmpty());
    }

    // A close request (or Abort) arrives during the extraction's first run, or during the
    // listing that checks its cabinet before it: that run ends, no other starts (after the
    // listing, not the run it checks either), and a close is handed on once the job has
    // ended.
    void closeRequestBetweenRuns_data() {
        QTest::addColumn<bool>("close");    // else Abort
        QTest::addColumn<int>("prepared");  // it arrives once this many are prepared
        QTest::addColumn<QStringList>("written");
        QTest::newRow("close during the first run") << true << 2 << QStringList({"one.txt"});
        QTest::newRow("close during the listing before it") << true << 1 << QStringList();
        QTest::newRow("Abort during the listing before it") << false << 1 << QStringList();
    }
    void closeRequestBetweenRuns() {
        QFETCH(bool, close);
        QFETCH(int, prepared);
        QFETCH(QStringList, written);
        {
            platform::MessageSeamScope messages({});
            creator_->CreateListFile();
            QVERIFY(testsupport::WaitForJob(*creator_));
        }
        const int fourInSecond = 0;  // "four.txt" sorts first and lies in the second cabinet
        lists_.files.model.rows().setSelected(fourInSecond, true);
        lists_.files.model.rows().setSelected(1, true);  // one.txt, first cabinet
        window_.events.clear();
        window_.window.prepared.clear();
        window_.window.steps = 0;
        QSignalSpy ended(&jobs_, &jobs::JobControl::endRequested);
        bool sent = false;
        window_.window.onStep = [&](int) {
            if (window_.window.prepared.size() != prepared || sent)
                return;
            sent = true;
            if (close)
                QVERIFY(jobs_.deferClose());
            else
                window_.window.mark = "X";
        };
        platform::MessageSeamScope messages({});
        extraction_->StartExtraction();
        QVERIFY(extraction_->running());  // it goes on from the event loop
        QVERIFY(testsupport::WaitForJob(*extraction_));
        QVERIFY(sent);
        QVERIFY(messages.shown().empty());
        // Prepared for the first cabinet's listing, then for its run.
        QCOMPARE(window_.window.prepared,
                 QStringList({"Extracting from C:\\CABS\\SET_01.CAB | C:\\Out",
                              "Extracting from C:\\CABS\\SET_01.CAB | C:\\Out"})
                     .mid(0, prepared));
        QCOMPARE(testsupport::FilesIn(drive_->c() / "Out"), written);
        QCOMPARE(lists_.files.model.rows().selectedCount(), 2 - int(written.size()));
        QCOMPARE(window_.events, QStringList({"begin, disabled", "end, enabled"}));
        QVERIFY(ended.isEmpty());  // queued: after the job's frames are gone
        if (close)
            QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!jobs_.closePending());
    }
};

QTEST_MAIN(TestJobsWithoutWindows)
#include "test_jobs_without_windows.moc"
