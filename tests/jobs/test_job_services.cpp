// The layers below the user interface over stand-ins for the window system's services: the
// message boxes and the screen pointer they reach through platform/message_box.h and
// platform/screen_pointer.h, and the program starter a job is handed. This suite links Qt
// Core and the libraries of those layers only (no widget, no application with a GUI): what
// the services are asked for, with which owner, in which order, is all there is to see.
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <vector>

#include "catalogue/command_line_check.h"
#include "helpers/messages.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "jobs/command_runner.h"
#include "jobs/job_scope.h"
#include "jobs/job_window.h"
#include "platform/dos_drives.h"
#include "platform/message_box.h"
#include "platform/program_starter.h"
#include "platform/screen_pointer.h"

using namespace brimlet;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageRequest;
using platform::ProgramEnding;
using platform::ProgramOutcome;

namespace {

// An owner window as the layers hand it on: a handle only (as an HWND was), which nothing
// here dereferences.
QWidget* const kOwner = reinterpret_cast<QWidget*>(quintptr(0x1000));

// Message boxes and the pointer, as one log of what was asked for.
class FakeWindowSystem : public platform::MessageBoxService, public platform::ScreenPointerService {
public:
    MessageAnswer show(QWidget* owner, const MessageRequest& request) override {
        const QString icon = request.icon == MessageIcon::Stop ? "Stop" : "Question";
        const QString buttons = request.buttons == MessageButtons::Ok ? "Ok" : "OkCancel";
        log << QString("box %1 %2 %3 %4: %5")
                   .arg(owner == kOwner ? "over the owner" : "without owner", icon, buttons,
                        request.title, request.text.section("\r\n", 0, 0));
        return answer;
    }
    void set(int code) override {
        pointer = code;
        log << QString("pointer %1").arg(code);
    }
    int current() const override { return pointer; }

    QStringList log;
    MessageAnswer answer = MessageAnswer::Ok;
    int pointer = platform::kPointerNormal;
};

class FakeJobWindow : public jobs::JobWindow {
public:
    explicit FakeJobWindow(platform::ProgramStarter& programs, QStringList& log)
        : programs_(programs), log_(log) {}
    QWidget* jobParent() override { return kOwner; }
    platform::ProgramStarter& programStarter() override { return programs_; }
    void showHint(const QString&) override {}
    void beginJob(bool disable) override { log_ << (disable ? "begin, disabled" : "begin"); }
    void endJob(bool disabled) override { log_ << (disabled ? "end, enabled" : "end"); }
    jobs::ProgressDisplay* progress(bool) override { return nullptr; }
    void unloadProgress() override {}

private:
    platform::ProgramStarter& programs_;
    QStringList& log_;
};

// A program starter whose programs end when the test says so, as it says.
class FakeStarter : public platform::ProgramStarter {
public:
    platform::ExecStart start(const QString& commandLine, int show, QWidget* owner) override {
        log << QString("start %1, show %2, %3")
                   .arg(commandLine)
                   .arg(show)
                   .arg(owner == kOwner ? "over the owner" : "without owner");
        return started;
    }
    bool notifyEnd(int handle, QObject* context, std::function<void()> ended) override {
        log << QString("watch %1").arg(handle);
        if (!running)
            return false;
        context_ = context;
        ended_ = std::move(ended);
        return true;
    }
    ProgramOutcome outcome(int handle) override {
        log << QString("outcome %1").arg(handle);
        return ending;
    }
    void release(int handle) override { log << QString("release %1").arg(handle); }

    // The program ends: the watcher hears it from the event loop.
    void end() {
        running = false;
        if (context_)
            QMetaObject::invokeMethod(context_, std::move(ended_), Qt::QueuedConnection);
    }

    platform::ExecStart started{40, QString()};
    bool running = true;
    ProgramOutcome ending;
    QStringList log;

private:
    QPointer<QObject> context_;
    std::function<void()> ended_;
};

}  // namespace

class TestJobServices : public QObject {
    Q_OBJECT

    FakeWindowSystem system_;
    platform::MessageBoxService* boxesBefore_ = nullptr;
    platform::ScreenPointerService* pointerBefore_ = nullptr;
    QTemporaryDir home_;

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        helpers::Process().CrLf = QStringLiteral("\r\n");
        platform::DosDrives::instance().reset(
            drives::DriveMap::parse("C=" + home_.path().toStdString()));
    }
    void init() {
        system_ = FakeWindowSystem();
        boxesBefore_ = platform::InstallMessageBoxes(&system_);
        pointerBefore_ = platform::InstallScreenPointer(&system_);
    }
    void cleanup() {
        platform::InstallMessageBoxes(boxesBefore_);
        platform::InstallScreenPointer(pointerBefore_);
    }

    // Each layer's boxes and pointer reach the installed services, over the owner it was
    // given, the pointer back to normal before a stop box.
    void callsReachTheServices() {
        const QString title = helpers::MessageTitle();
        struct Case {
            const char* name;
            MessageAnswer answer;
            std::function<bool()> call;
            bool result;
            QStringList log;
        };
        const std::vector<Case> cases = {
            {"a stop box",
             MessageAnswer::Ok,
             [] {
                 helpers::ShowStop(kOwner, "Stop\r\nhere");
                 return true;
             },
             true,
             {"box over the owner Stop Ok " + title + ": Stop"}},
            {"a confirmation answered OK",
             MessageAnswer::Ok,
             [] { return helpers::Confirm(kOwner, helpers::texts::StartExtractionNow()); },
             true,
             {"box over the owner Question OkCancel " + title + ": Start Extraction Now?"}},
            {"a confirmation answered Cancel",
             MessageAnswer::Cancel,
             [] { return helpers::Confirm(nullptr, helpers::texts::StartReadingNow()); },
             false,
             {"box without owner Question OkCancel " + title + ": Start Reading Directory Now?"}},
            {"a folder that is not there",
             MessageAnswer::Ok,
             [] { return helpers::CheckDirectory("C:\\NOWHERE", kOwner); },
             false,
             {"box over the owner Stop Ok " + title + ": Directory not found:"}},
            {"a path that cannot go on a command line",
             MessageAnswer::Ok,
             [] {
                 return catalogue::CheckCommandLinePart({"The path", "C:\\A\nB"}, kOwner);
             },
             false,
             {"pointer 0", "box over the owner Stop Ok " + title + ": The path"}},
            {"a batch file on a drive that is not there",
             MessageAnswer::Ok,
             [] { return jobs::WriteBatchFile("Q:\\", "tool /L", kOwner).has_value(); },
             false,
             {"pointer 0", "box over the owner Stop Ok " + title + ": An Error occurred: "}},
        };
        for (const Case& c : cases) {
            system_.log.clear();
            system_.answer = c.answer;
            QVERIFY2(c.call() == c.result, c.name);
            QVERIFY2(system_.log == c.log,
                     qPrintable(QString(c.name) + ": " + system_.log.join(" | ")));
        }
    }

    // A job's scope shows the hourglass for its whole life, and a second scope asked for
    // meanwhile changes nothing.
    void jobScopeSetsThePointer() {
        FakeStarter programs;
        QStringList windowLog;
        FakeJobWindow window(programs, windowLog);
        jobs::JobControl control;
        {
            jobs::JobScope job(control, window, jobs::JobScope::Kind::Job);
            QVERIFY(job.started());
            QCOMPARE(platform::ScreenPointer(), platform::kPointerHourglass);
            jobs::JobScope second(control, window, jobs::JobScope::Kind::Read);
            QVERIFY(!second.started());
        }
        QCOMPARE(system_.log, QStringList({"pointer 11", "pointer 0"}));
        QCOMPARE(windowLog, QStringList({"begin, disabled", "end, enabled"}));
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
    }

    // Without services nothing is shown or set: a box gets the answer Esc gives, the
    // pointer reads as normal.
    void withoutServices() {
        platform::InstallMessageBoxes(nullptr);
        platform::InstallScreenPointer(nullptr);
        QCOMPARE(
            platform::ShowMessage(kOwner, {"T", "only OK", MessageIcon::Stop, MessageButtons::Ok}),
            MessageAnswer::Ok);
        QVERIFY(!helpers::Confirm(kOwner, helpers::texts::StartExtractionNow()));
        platform::SetScreenPointer(platform::kPointerHourglass);
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
        QVERIFY(system_.log.isEmpty());
    }

    // A command run through the starter it is handed: what it asks of the starter, and how
    // the program's end reads as the job's end. The end always comes from the event loop.
    void commandRunOverAStarter_data() {
        QTest::addColumn<int>("handle");  // what the start gives
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("ending");  // ProgramEnding
        QTest::addColumn<int>("how");     // jobs::DosJobEnd::How
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QStringList>("log");
        using How = jobs::DosJobEnd::How;
        const QString start = "start tool /L, show 1, over the owner";
        auto watched = [&](const QString& handle) {
            return QStringList(
                {start, "watch " + handle, "outcome " + handle, "release " + handle});
        };
        const QString lines = "first line\nlast line";
        const QString crash = "ended by a signal";
        QTest::newRow("not started")
            << 2 << false << int(ProgramEnding::Exited) << int(How::NotStarted) << 0
            << "no such program" << QStringList({start});
        QTest::newRow("ended before it was watched")
            << 40 << false << int(ProgramEnding::Exited) << int(How::Exited) << 0 << lines
            << watched("40");
        QTest::newRow("exited") << 41 << true << int(ProgramEnding::Exited) << int(How::Exited) << 3
                                << lines << watched("41");
        QTest::newRow("crashed") << 42 << true << int(ProgramEnding::Crashed) << int(How::Crashed)
                                 << 0 << crash << watched("42");
        QTest::newRow("a batch line failed") << 43 << true << int(ProgramEnding::FailedToStart)
                                             << int(How::NotStarted) << 0 << crash << watched("43");
    }
    void commandRunOverAStarter() {
        QFETCH(int, handle);
        QFETCH(bool, running);
        QFETCH(int, ending);
        QFETCH(int, how);
        QFETCH(int, exitStatus);
        QFETCH(QString, errorText);
        QFETCH(QStringList, log);
        FakeStarter programs;
        programs.started = {handle, handle < 32 ? QString("no such program") : QString()};
        programs.running = running;
        programs.ending.ending = ProgramEnding(ending);
        programs.ending.exitStatus = exitStatus;
        programs.ending.errorText = "ended by a signal";  // read when it crashed or failed
        programs.ending.errorLines = {"first line", "last line"};
        programs.ending.outputLines = {"Extracted A.TXT"};

        jobs::CommandRun run(programs);
        QSignalSpy finished(&run, &jobs::CommandRun::finished);
        run.start({}, "tool /L", platform::kShowNormal, kOwner);
        QVERIFY(run.running());
        QCOMPARE(finished.count(), 0);  // not from inside start()
        if (running)
            programs.end();
        QVERIFY(finished.wait(10000));
        QVERIFY(!run.running());
        QCOMPARE(run.instanceHandle(), handle);
        QCOMPARE(int(run.end().how), how);
        QCOMPARE(run.end().exitStatus, exitStatus);
        QCOMPARE(run.end().errorText, errorText);
        if (handle >= 32)
            QCOMPARE(run.end().outputLines, QStringList({"Extracted A.TXT"}));
        QCOMPARE(programs.log, log);
        QTest::qWait(0);
        QCOMPARE(finished.count(), 1);
    }

    // A run destroyed while its program runs hands the handle back once.
    void commandRunDestroyedWhileRunning() {
        FakeStarter programs;
        {
            jobs::CommandRun run(programs);
            run.start({}, "tool /L", platform::kShowHidden, nullptr);
        }
        QCOMPARE(programs.log,
                 QStringList({"start tool /L, show 0, without owner", "watch 40", "release 40"}));
        programs.end();  // its watcher is gone: nothing is called
        QTest::qWait(0);
    }
};

QTEST_GUILESS_MAIN(TestJobServices)
#include "test_job_services.moc"
