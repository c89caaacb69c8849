// The command runner: the progress window's preparation and markers, running a command to
// its end with Abort, the batch file, and the cost of the wait.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "gui/console_window.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "gui/win_exec.h"
#include "jobs/command_runner.h"
#include "platform/command_line.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/progress_window.h"

using namespace brimlet::jobs;
using namespace brimlet::platform;
using brimlet::ui::ProgressWindow;

namespace {

const QString kProbe = QStringLiteral(RUN_PROBE);

QByteArray readAll(const QString& native) {
    QFile f(native);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void touch(const QString& native) {
    QFile f(native);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts the moves of the markers once it is armed.
class MoveCounter : public QObject {
public:
    int moves = 0;
    bool armed = false;
    std::function<void(int)> onMove;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (armed && e->type() == QEvent::Move) {
            ++moves;
            if (onMove)
                onMove(moves);
        }
        return false;
    }
};

}  // namespace

class TestCommandRunner : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_{"Z=/;S=/sys"};
    std::unique_ptr<QWidget> main_;
    QPointer<ProgressWindow> progress_;
    int handle_ = 0;  // the running command's handle

    QString c(const QString& rel) const { return drive_.filePath(rel); }
    // The job's way to the progress window: looked up again after every yield.
    ProgressLookup lookup() {
        return [this]() -> ProgressDisplay* { return progress_.data(); };
    }
    // Runs the command as a job does and the event loop until its end.
    DosJobEnd runToEnd(const QString& commandLine, int show) {
        CommandRun run(WinExecStarter());
        QSignalSpy finished(&run, &CommandRun::finished);
        run.start(lookup(), commandLine, show, main_.get());
        handle_ = run.instanceHandle();
        if (!finished.wait(60000))
            qWarning("the command did not end in time");
        return run.end();
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir().mkpath(c("lists")));
        qputenv("BRIMLET_EXTRACT", kProbe.toUtf8());
    }

    // Every case gets a freshly loaded window, as every job does.
    void init() {
        main_ = std::make_unique<QWidget>();
        main_->resize(640, 480);
        main_->show();
        progress_ = new ProgressWindow(main_.get());
        handle_ = 0;
    }
    void cleanup() { main_.reset(); }

    void prepareLaysOutTheWindow() {
        ProgressWindow& w = *progress_;
        const int markerTop = w.marker(0)->y();
        w.abortButton()->click();  // left over: the next preparation must clear it
        QCOMPARE(w.abortMark(), QString("X"));

        w.prepare("Reading Cabinet Directory ...", "c:\\Lists\\Out");
        QLabel* status = w.statusLine();
        QCOMPARE(status->text(), QString("Reading Cabinet Directory ..."));
        QCOMPARE(status->x(), (w.width() - status->width()) / 2);
        QCOMPARE(w.targetLine()->text(), QString("To C:\\LISTS\\OUT"));
        QVERIFY(w.targetLine()->isVisibleTo(&w));
        QCOMPARE(w.targetLine()->x(), (w.width() - w.targetLine()->width()) / 2);

        QCOMPARE(w.markerBaseLine(), markerTop + 1);
        const int unit = status->width() / 10;
        QVERIFY(unit > 0);
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j) {
            QWidget* m = w.marker(j);
            QCOMPARE(m->geometry(), QRect(status->x() + j * unit, w.markerBaseLine(), unit + 2,
                                          w.marker(0)->height()));
        }
        QVERIFY(w.abortButton()->isEnabled());
        QVERIFY(w.abortButton()->isDefault());
        QCOMPARE(w.abortMark(), QString());
        QVERIFY(w.isVisible());

        w.prepare(status->text(), std::nullopt);
        QVERIFY(!w.targetLine()->isVisibleTo(&w));
    }

    // One marker off the base line at a time; even ones go down, odd ones up, and after 9
    // comes 0 again.
    void stepsMoveOneMarkerAtATime() {
        ProgressWindow& w = *progress_;
        w.prepare("Reading List File ...", std::nullopt);
        for (int step = 0; step < 25; ++step) {
            w.stepMarkers();
            QCOMPARE(w.raisedMarker(), step % 10);
            for (int j = 0; j < ProgressWindow::kMarkerCount; ++j) {
                const int offset = j != w.raisedMarker() ? 0 : (j % 2 == 0 ? 5 : -5);
                QCOMPARE(w.marker(j)->y(), w.markerBaseLine() + offset);
            }
        }
    }

    void missingProgramReturnsAtOnce() {
        MessageSeamScope seam({});
        progress_->prepare("Extracting ...", "C:\\OUT");
        const DosJobEnd end = runToEnd("C:\\NOWHERE\\PROG /D", 1);
        QVERIFY(handle_ < 32);
        QCOMPARE(progress_->raisedMarker(), -1);  // the wait made no pass at all
        QCOMPARE(end.how, DosJobEnd::How::NotStarted);
        QVERIFY(end.errorText.contains("C:\\NOWHERE\\PROG"));
        QVERIFY(!end.succeeded());
        QVERIFY(seam.shown().empty());
        QVERIFY(!main_->findChild<ConsoleWindow*>());
    }

    // The run returns to the event loop at once, running or not started, and tells its end
    // only from there: the caller goes on from finished(), never from inside start().
    void runEndsFromTheEventLoop_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("how");
        QTest::newRow("runs") << JoinCommandLine({"EXTRACT", "--exit=3"})
                              << int(DosJobEnd::How::Exited);
        QTest::newRow("not started") << "C:\\NOWHERE\\PROG /D" << int(DosJobEnd::How::NotStarted);
    }
    void runEndsFromTheEventLoop() {
        QFETCH(QString, commandLine);
        QFETCH(int, how);
        MessageSeamScope seam({});
        progress_->prepare("Extracting ...", "C:\\OUT");
        CommandRun run(WinExecStarter());
        QSignalSpy finished(&run, &CommandRun::finished);
        run.start(lookup(), commandLine, 0, main_.get());
        QVERIFY(run.running());
        QCOMPARE(finished.size(), 0);
        QVERIFY(finished.wait(10000));
        QVERIFY(!run.running());
        QCOMPARE(int(run.end().how), how);
        QCOMPARE(run.end().exitStatus, how == int(DosJobEnd::How::Exited) ? 3 : 0);
        QCOMPARE(GetModuleUsage(run.instanceHandle()), 0);
        QVERIFY(seam.shown().empty());
    }

    // Abort during the wait: the button greys at once and the mark reads "X", the markers
    // keep moving, and the program still runs to its own end.
    void abortDuringALongCommand() {
        ProgressWindow& w = *progress_;
        const QString release = c("abort-release");
        QFile::remove(release);
        w.prepare("Extracting ...", "C:\\OUT");

        MoveCounter counter;
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j)
            w.marker(j)->installEventFilter(&counter);
        int usageAtAbort = -1;
        bool greyedAtOnce = false;
        int usageBeforeRelease = -1;
        counter.onMove = [&](int moves) {
            if (moves == 40) {  // twenty steps after the press, with the program still busy
                usageBeforeRelease = GetModuleUsage(handle_);
                touch(release);
            }
        };
        QTimer::singleShot(0, &w, [&] {
            usageAtAbort = GetModuleUsage(handle_);
            QTest::keyClick(&w, Qt::Key_Escape);
            greyedAtOnce = !w.abortButton()->isEnabled() && w.abortMark() == "X";
            counter.armed = true;
        });

        const DosJobEnd end =
            runToEnd(JoinCommandLine({"EXTRACT", "--wait-for=" + release, "--exit=7"}), 0);
        QCOMPARE(usageAtAbort, 1);
        QVERIFY(greyedAtOnce);
        QCOMPARE(usageBeforeRelease, 1);
        QVERIFY(counter.moves >= 40);
        QCOMPARE(w.abortMark(), QString("X"));
        QVERIFY(!w.abortButton()->isEnabled());
        // It ended by itself: not stopped.
        QCOMPARE(end.how, DosJobEnd::How::Exited);
        QCOMPARE(end.exitStatus, 7);
        QVERIFY(!end.succeeded());
    }

    // With the console window shown, the progress window stays the active one, so Esc
    // reaches Abort (the window system activates every new window on this platform; the
    // console hands the activation back).
    void escReachesAbortWithTheConsoleShown() {
        const QString release = c("console-release");
        QFile::remove(release);
        progress_->prepare("Extracting ...", "C:\\OUT");
        main_->setEnabled(false);  // as the job does
        QVERIFY(QTest::qWaitForWindowActive(progress_));
        bool consoleShown = false;
        QWidget* activeWithConsole = nullptr;
        QTimer::singleShot(0, progress_, [&] {
            const auto releaseAtEnd =
                qScopeGuard([&] { touch(release); });  // also when a check fails
            ConsoleWindow* console = main_->findChild<ConsoleWindow*>();
            consoleShown = console && QTest::qWaitForWindowExposed(console);
            QTRY_VERIFY(QApplication::activeWindow() == progress_.data());
            activeWithConsole = QApplication::activeWindow();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : activeWithConsole, Qt::Key_Escape);
        });
        const DosJobEnd end = runToEnd(JoinCommandLine({"EXTRACT", "--wait-for=" + release}), 1);
        QVERIFY(consoleShown);
        QCOMPARE(activeWithConsole, progress_.data());
        QCOMPARE(progress_->abortMark(), QString("X"));
        QCOMPARE(end.how, DosJobEnd::How::Exited);
    }

    // The listing job's way: a batch file with a redirected command, run with a console
    // window owned by the main window; the tool's failure comes back with its words.
    void batchJobWritesTheRedirectedOutput() {
        const QString release = c("batch-release");
        QFile::remove(release);
        const QString command =
            JoinCommandLine({"C:\\CABS\\EXTRACT.EXE", "/D", "C:\\My Cabs\\A.CAB", "--err=bad",
                             "--wait-for=" + release, "--exit=2"}) +
            " > \"C:\\LISTS\\My List.CAL\"";
        const std::optional<QString> batch = WriteBatchFile("C:\\LISTS", command);
        QCOMPARE(batch, std::optional<QString>("C:\\LISTS\\brimrun.bat"));
        progress_->prepare("Reading Cabinet Directory ...", "C:\\LISTS");

        main_->setEnabled(false);  // as the job does
        QString consoleTitle;
        bool consoleOwned = false;
        QTimer::singleShot(0, progress_, [&] {
            if (auto* console = main_->findChild<ConsoleWindow*>()) {
                consoleTitle = console->windowTitle();
                consoleOwned = console->parentWidget() == main_.get() && console->isVisible() &&
                               console->isEnabled();
            }
            touch(release);
        });
        const DosJobEnd end = runToEnd(QuoteArgument(*batch), 1);
        QCOMPARE(consoleTitle, QString("C:\\LISTS\\brimrun.bat"));
        QVERIFY(consoleOwned);
        QCOMPARE(end.how, DosJobEnd::How::Exited);
        QCOMPARE(end.exitStatus, 2);
        QCOMPARE(end.errorText, QString("bad"));
        QCOMPARE(readAll(c("lists/My List.CAL")),
                 QByteArray("/D\nC:\\My Cabs\\A.CAB\n--err=bad\n--wait-for=" + release.toUtf8() +
                            "\n--exit=2\n"));
        QTRY_VERIFY(!main_->findChild<ConsoleWindow*>());
    }

    void writeBatchFileReplacesAnOldFile_data() {
        QTest::addColumn<QString>("directory");
        QTest::newRow("without backslash") << "C:\\LISTS";
        QTest::newRow("with backslash") << "C:\\LISTS\\";
        QTest::newRow("other case") << "c:\\lists";
    }
    void writeBatchFileReplacesAnOldFile() {
        QFETCH(QString, directory);
        const QString native = c("lists/brimrun.bat");
        {
            QFile old(native);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("@echo off\r\nOLD COMMAND 1\r\nOLD COMMAND 2 WITH A LONGER LINE\r\n");
        }
        MessageSeamScope seam({});
        const QString command = QString::fromUtf8("EXTRACT.EXE /D \"C:\\CABS\\K\u00f6ln 1.CAB\"");
        const auto path = WriteBatchFile(directory, command);
        QVERIFY(path);
        QCOMPARE(*path, directory.endsWith('\\') ? directory + "brimrun.bat"
                                                 : directory + "\\brimrun.bat");
        QCOMPARE(readAll(native), command.toUtf8() + "\r\n");
        QVERIFY(seam.shown().empty());
    }

    void writeBatchFileReportsAnUnwritableFolder_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("error");
        QTest::newRow("missing folder") << "C:\\NO SUCH FOLDER" << ENOENT;
        QTest::newRow("a file in the way") << "C:\\LISTS\\FILE.TXT" << ENOTDIR;
        QTest::newRow("write-protected") << "S:\\" << EACCES;
    }
    void writeBatchFileReportsAnUnwritableFolder() {
        QFETCH(QString, directory);
        QFETCH(int, error);
        touch(c("lists/FILE.TXT"));
        if (error == EACCES && !QFileInfo("/sys/kernel").isDir())
            QSKIP("no read-only file system at /sys to write into");
        SetScreenPointer(kPointerHourglass);
        MessageSeamScope seam({});
        QCOMPARE(WriteBatchFile(directory, "EXTRACT.EXE /D A.CAB", main_.get()), std::nullopt);
        QCOMPARE(ScreenPointer(), kPointerNormal);
        QCOMPARE(seam.beeps(), 1);
        QCOMPARE(int(seam.shown().size()), 1);
        const MessageRequest& box = seam.shown().front();
        QCOMPARE(box.text,
                 "An Error occurred: \r\n\r\n" + QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(box.title, QString("Brimlet..."));
        QCOMPARE(box.icon, MessageIcon::Stop);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }

    // Waiting for a program that runs for seconds must not keep a core busy.
    void waitingCostsLittleCpu() {
        progress_->prepare("Extracting ...", "C:\\OUT");
        QElapsedTimer wall;
        const double cpuBefore = cpuSeconds();
        wall.start();
        const DosJobEnd end = runToEnd(JoinCommandLine({"EXTRACT", "--sleep=3000"}), 0);
        const double cpu = cpuSeconds() - cpuBefore;
        const double seconds = wall.elapsed() / 1000.0;
        QCOMPARE(end.how, DosJobEnd::How::Exited);
        qInfo("wait of %.2f s cost %.3f s of CPU (%.1f %% of one core)", seconds, cpu,
              100.0 * cpu / seconds);
        QVERIFY2(cpu < 0.10 * seconds, qPrintable(QString::number(cpu)));
    }
};

QTEST_MAIN(TestCommandRunner)
#include "test_command_runner.moc"
