// Files opened from outside the window's controls: FILE of the command line through the
// program's start (arguments, resolution, launch, the window's own Read), files dropped on
// the window, and a later start that hands its file to the running copy (two processes),
// also while the running copy is busy with a job.
#include <QDropEvent>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/launch.h"
#include "app/open_file.h"
#include "app/start_arguments.h"
#include "gui/message_seam.h"
#include "outside_fixture.h"
#include "support/test_files.h"
#include "ui/main_window.h"

using namespace brimlet;
using outside_test::Home;
using outside_test::q;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 30000;  // a limit for a slow machine, never a measure

QString expand(QString text, const Home& home) {
    const QString outside = q(home.outside());
    QString zOutside = "Z:" + outside;
    zOutside.replace(u'/', u'\\');
    return text.replace("{C}", q(home.c())).replace("{ZOUT}", zOutside).replace("{OUT}", outside);
}

QStringList rowNames(const ui::CatalogueListView& list) {
    QStringList names;
    for (int i = 0; i < list.rows().size(); ++i)
        names << list.rows().name(i).toString();
    return names;
}

// The first box's text, for failure messages.
QString firstText(const platform::MessageSeamScope& boxes) {
    return boxes.shown().empty() ? QString() : boxes.shown().front().text;
}

struct Started {
    std::unique_ptr<platform::SingleInstance> instance =
        std::make_unique<platform::SingleInstance>();
    std::unique_ptr<ui::MainWindow> window;
};

// The program's start with one argument, as RunBrimlet does it after the application object
// exists: the arguments read, FILE resolved against the working directory, the launch.
Started start(const QString& argument, const QString& workingDirectory) {
    const app::StartArguments arguments =
        app::ParseStartArguments(argument.isEmpty() ? QStringList() : QStringList{argument});
    platform::StartRequest request;
    if (!arguments.file.isEmpty())
        request.file = app::ResolveFileArgument(arguments.file, workingDirectory);
    Started s;
    s.window = app::Launch(*s.instance, request);
    QCoreApplication::processEvents();  // the start's file is opened from the event loop
    // The job the file started (a listing, a read) goes on from the event loop.
    if (s.window)
        (void)QTest::qWaitFor([&] { return !app::JobRunning(*s.window); }, 60000);
    return s;
}

// A drag of `urls` as a file manager offers it: copy or move, move proposed.
std::unique_ptr<QMimeData> dragOf(const QList<QUrl>& urls) {
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

}  // namespace

class TestOpenFromOutside : public QObject {
    Q_OBJECT

private slots:
    // FILE on the command line: the choosers afterwards, the catalogue, the list file made,
    // and the stop box where FILE cannot be opened.
    void commandLine_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("folder");  // the file chooser's folder afterwards
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("cabinets");
        QTest::addColumn<int>("files");
        QTest::addColumn<QStringList>("made");  // list files made in C:\Lists
        QTest::addColumn<QString>("message");
        using L = QStringList;
        QTest::newRow("cabinet") << "{C}/Disks/SET_01.CAB"
                                 << "" << 0 << "C:\\Disks"
                                 << "SET_01.CAB" << L{"SET_01.CAB"} << 2 << L{"SET_01.ccf"} << "";
        QTest::newRow("part of a chained set, chain not included")
            << "{C}/Disks/SET_02.CAB"
            << "" << 0 << "C:\\Disks"
            << "SET_02.CAB" << L{"SET_02.CAB"} << 2 << L{"SET_02.ccf"} << "";
        QTest::newRow("cabinet, temporary list file set")
            << "{C}/Disks/SET_03.CAB"
            << "Temporary=1\r\n"
            << 0 << "C:\\Disks"
            << "SET_03.CAB" << L{"SET_03.CAB"} << 2 << L{} << "";
        QTest::newRow("relative to the working directory")
            << "Disks/SET_01.CAB"
            << "" << 0 << "C:\\Disks"
            << "SET_01.CAB" << L{"SET_01.CAB"} << 2 << L{"SET_01.ccf"} << "";
        QTest::newRow("DOS path in other case")
            << "c:\\disks\\set_01.cab"
            << "" << 0 << "C:\\Disks"
            << "SET_01.CAB" << L{"SET_01.CAB"} << 2 << L{"SET_01.ccf"} << "";
        QTest::newRow("blanks and non-ASCII")
            << "{C}/Odd Set/Grüße 1.cab"
            << "" << 0 << "C:\\Odd Set"
            << "Grüße 1.cab" << L{"GRüßE 1.CAB"} << 2 << L{"Grüße 1.ccf"} << "";
        QTest::newRow("file URI with escapes")
            << "file://{C}/Odd%20Set/Gr%C3%BC%C3%9Fe%201.cab"
            << "" << 0 << "C:\\Odd Set"
            << "Grüße 1.cab" << L{"GRüßE 1.CAB"} << 2 << L{"Grüße 1.ccf"} << "";
        // RFC 8089: "localhost" names this machine, as an empty host does.
        QTest::newRow("file URI on localhost")
            << "file://localhost{C}/Odd%20Set/Gr%C3%BC%C3%9Fe%201.cab"
            << "" << 0 << "C:\\Odd Set"
            << "Grüße 1.cab" << L{"GRüßE 1.CAB"} << 2 << L{"Grüße 1.ccf"} << "";
        QTest::newRow("file URI on LOCALHOST")
            << "FILE://LOCALHOST{C}/Disks/SET_01.CAB"
            << "" << 0 << "C:\\Disks"
            << "SET_01.CAB" << L{"SET_01.CAB"} << 2 << L{"SET_01.ccf"} << "";
        QTest::newRow("list file")
            << "{C}/Lists/SAVED.caf"
            << "" << 1 << "C:\\Lists"
            << "SAVED.caf" << L{"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"} << 6 << L{} << "";
        QTest::newRow("list file outside drive C, through Z")
            << "{OUT}/far/FAR.ccf"
            << "" << 1 << "{ZOUT}\\far"
            << "FAR.ccf" << L{"SET_01.CAB"} << 2 << L{} << "";
        // Read, then no longer offered by the chooser (it shows .caf and .ccf only).
        QTest::newRow("temporary list file")
            << "{C}/Lists/LEFT.ctf"
            << "" << 1 << "C:\\Lists"
            << "" << L{"SET_01.CAB", "SET_02.CAB"} << 4 << L{} << "";
        QTest::newRow("missing file")
            << "{C}/Disks/NONE.CAB"
            << "" << 0 << "C:\\"
            << "" << L{} << 0 << L{} << "Cannot open\r\nC:\\DISKS\\NONE.CAB\r\nwas not found.";
        QTest::newRow("directory") << "{C}/Disks"
                                   << "" << 0 << "C:\\"
                                   << "" << L{} << 0 << L{} << "is a folder";
        QTest::newRow("wrong kind") << "{C}/Disks/readme.txt"
                                    << "" << 0 << "C:\\"
                                    << "" << L{} << 0 << L{} << "is neither a cabinet";
        QTest::newRow("hidden file") << "{C}/Disks/.hidden.cab"
                                     << "" << 0 << "C:\\"
                                     << "" << L{} << 0 << L{} << "hidden file";
        QTest::newRow("a pipe named .cab") << "{C}/Disks/pipe.cab"
                                           << "" << 0 << "C:\\"
                                           << "" << L{} << 0 << L{} << "not a regular file";
        QTest::newRow("file URI of another host") << "file://elsewhere.example/cabs/SET_01.CAB"
                                                  << "" << 0 << "C:\\"
                                                  << "" << L{} << 0 << L{} << "is not a local file";
        QTest::newRow("file URI of a host named like localhost")
            << "file://localhost.example{C}/Disks/SET_01.CAB"
            << "" << 0 << "C:\\"
            << "" << L{} << 0 << L{} << "is not a local file";
        QTest::newRow("not a local URI") << "https://example.org/SET_01.CAB"
                                         << "" << 0 << "C:\\"
                                         << "" << L{} << 0 << L{} << "is not a local file";
        QTest::newRow("drive not in the map") << "Q:\\SET_01.CAB"
                                              << "" << 0 << "C:\\"
                                              << "" << L{} << 0 << L{} << "drive Q:";
    }

    void commandLine() {
        QFETCH(QString, argument);
        QFETCH(QString, settings);
        Home home;
        home.settings(settings.toStdString());
        fs::create_directories(home.c() / "Odd Set");
        fs::copy_file(home.c() / "Disks" / "SET_01.CAB", home.c() / "Odd Set" / "Grüße 1.cab");
        fs::create_directories(home.outside() / "far");
        outside_test::writeListFile(home.outside() / "far" / "FAR.ccf", {"SET_01.CAB"});
        outside_test::writeListFile(home.c() / "Lists" / "SAVED.caf",
                                    {"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"});
        outside_test::writeListFile(home.c() / "Lists" / "LEFT.ctf", {"SET_01.CAB", "SET_02.CAB"});
        std::ofstream(home.c() / "Disks" / "readme.txt") << "text";
        fs::copy_file(home.c() / "Disks" / "SET_01.CAB", home.c() / "Disks" / ".hidden.cab");
        QCOMPARE(::mkfifo((home.c() / "Disks" / "pipe.cab").c_str(), 0600), 0);
        home.enter();

        platform::MessageSeamScope boxes(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        const Started s = start(expand(argument, home), q(home.c()));
        QVERIFY(s.window);
        ui::MainWindow& w = *s.window;

        QFETCH(QString, message);
        if (message.isEmpty()) {
            QVERIFY2(boxes.shown().empty(), qPrintable(firstText(boxes)));
        } else {
            QCOMPARE(int(boxes.shown().size()), 1);
            QVERIFY2(boxes.shown().front().text.contains(message),
                     qPrintable(boxes.shown().front().text));
            QCOMPARE(boxes.shown().front().icon, platform::MessageIcon::Stop);
        }
        QTEST(w.fileType->currentIndex(), "fileType");
        QFETCH(QString, folder);
        QCOMPARE(w.fileChooser->path(), expand(folder, home));
        QTEST(w.fileChooser->fileName(), "chosen");
        QTEST(rowNames(*w.cabinetList), "cabinets");
        QTEST(w.fileList1->rows().size(), "files");
        QStringList made = testsupport::FilesIn(home.c() / "Lists");
        made.removeOne("SAVED.caf");
        made.removeOne("LEFT.ctf");
        QTEST(made, "made");
        QVERIFY(w.isEnabled());  // usable whatever happened
    }

    // Without drive Z, a file outside every drive of the map cannot be shown in DOS form.
    void fileOutsideEveryDrive() {
        Home home;
        fs::create_directories(home.outside() / "far");
        outside_test::writeListFile(home.outside() / "far" / "FAR.ccf", {"SET_01.CAB"});
        home.enter();
        brimlet::platform::DosDrives::instance().reset(
            brimlet::drives::DriveMap::parse("C=" + home.c().string()));
        platform::MessageSeamScope boxes(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        const QString far = q(home.outside() / "far" / "FAR.ccf");
        const Started s = start(far, q(home.c()));
        QCOMPARE(int(boxes.shown().size()), 1);
        QVERIFY2(boxes.shown().front().text.contains(far + "\r\nis on no drive"),
                 qPrintable(boxes.shown().front().text));
        QCOMPARE(s.window->cabinetList->rows().size(), 0);
    }

    // Drops: one cabinet or list file is taken (as a copy, never a move) and read; anything
    // else gets no drop cursor and changes nothing.
    void drops_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("cabinets");
        const auto file = [](const char* p) { return QStringList{QString("file://{C}/") + p}; };
        QTest::newRow("cabinet") << file("Disks/SET_02.CAB") << false << true << 1;
        QTest::newRow("list file") << file("Lists/SAVED.caf") << false << true << 3;
        QTest::newRow("text file") << file("Disks/readme.txt") << false << false << 0;
        QTest::newRow("folder") << file("Disks") << false << false << 0;
        QTest::newRow("missing file") << file("Disks/NONE.CAB") << false << false << 0;
        QTest::newRow("two cabinets")
            << QStringList{"file://{C}/Disks/SET_01.CAB", "file://{C}/Disks/SET_02.CAB"} << false
            << false << 0;
        QTest::newRow("cabinet on localhost")
            << QStringList{"file://localhost{C}/Disks/SET_02.CAB"} << false << true << 1;
        QTest::newRow("cabinet on another host")
            << QStringList{"file://otherhost{C}/Disks/SET_02.CAB"} << false << false << 0;
        QTest::newRow("a web address")
            << QStringList{"https://example.org/SET_01.CAB"} << false << false << 0;
        QTest::newRow("cabinet during a list read")
            << file("Disks/SET_02.CAB") << true << false << 0;
    }

    void drops() {
        QFETCH(QStringList, urls);
        QFETCH(bool, busy);
        QFETCH(bool, taken);
        Home home;
        std::ofstream(home.c() / "Disks" / "readme.txt") << "text";
        outside_test::writeListFile(home.c() / "Lists" / "SAVED.caf",
                                    {"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"});
        home.enter();
        platform::MessageSeamScope boxes(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        const Started s = start(QString(), q(home.c()));
        ui::MainWindow& w = *s.window;
        if (busy)
            w.LoadProgressWindow();  // a long list read: the window stays enabled

        QList<QUrl> dragged;
        for (const QString& u : urls)
            dragged << QUrl(expand(u, home));
        const std::unique_ptr<QMimeData> mime = dragOf(dragged);
        const QPoint over = w.fileList1->geometry().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(over, offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(QPointF(over), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (taken)
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QFETCH(int, cabinets);
        if (taken) {
            QTRY_COMPARE_WITH_TIMEOUT(w.cabinetList->rows().size(), cabinets, kWaitMs);
        } else {
            QCoreApplication::processEvents();
            QCOMPARE(w.cabinetList->rows().size(), 0);
        }
        QVERIFY2(boxes.shown().empty(), qPrintable(firstText(boxes)));
    }

    // A later start's request while a job runs: the job is left alone, and once it has ended
    // a stop box says that the file was not opened. A listing disables the window; a long
    // list read leaves it enabled with the progress window up.
    void requestDuringAJob_data() {
        QTest::addColumn<bool>("listRead");
        QTest::newRow("listing") << false;
        QTest::newRow("long list read") << true;
    }

    void requestDuringAJob() {
        QFETCH(bool, listRead);
        Home home;
        home.enter();
        platform::MessageSeamScope boxes(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        const Started s = start(q(home.c() / "Disks" / "SET_01.CAB"), q(home.c()));
        ui::MainWindow& w = *s.window;
        QCOMPARE(rowNames(*w.cabinetList), QStringList{"SET_01.CAB"});
        auto* opener = w.findChild<app::FileOpener*>();
        QVERIFY(opener);

        if (listRead) {
            w.LoadProgressWindow();
        } else {
            w.setEnabled(false);
        }
        platform::StartRequest later;
        later.file = q(home.c() / "Disks" / "SET_02.CAB");
        opener->takeRequest(later);
        QCoreApplication::processEvents();
        QVERIFY2(boxes.shown().empty(), qPrintable(firstText(boxes)));
        QCOMPARE(rowNames(*w.cabinetList), QStringList{"SET_01.CAB"});

        // The job ends.
        if (listRead) {
            w.UnloadProgressWindow();
        } else {
            w.setEnabled(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(boxes.shown().size()), 1, kWaitMs);
        QVERIFY2(boxes.shown().front().text.contains("C:\\DISKS\\SET_02.CAB") &&
                     boxes.shown().front().text.contains("was not opened"),
                 qPrintable(boxes.shown().front().text));
        QCOMPARE(rowNames(*w.cabinetList), QStringList{"SET_01.CAB"});
        QCOMPARE(testsupport::FilesIn(home.c() / "Lists"), QStringList{"SET_01.ccf"});
    }

    // Two processes: a later start with a file makes the running copy read it, and ends at
    // once with status 0.
    void laterStartHandsItsFileOver() {
        Home home;
        QProcess first;
        first.setProcessEnvironment(home.environment());
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(BRIMLET_EXE, {});
        QVERIFY(first.waitForStarted());
        QByteArray firstOutput;
        auto firstSays = [&](const char* text) {
            return (firstOutput += first.readAll()).contains(text);
        };

        // Until the first copy listens, a second start would be a first one: wait for that.
        home.enter();
        const QString name = platform::SingleInstance::serverName();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(name);
                return probe.waitForConnected(100);
            }(),
            kWaitMs);

        // Relative to the second start's own working directory.
        QProcess second;
        second.setProcessEnvironment(home.environment());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.setWorkingDirectory(q(home.c() / "Disks"));
        second.start(BRIMLET_EXE, {"SET_02.CAB"});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("handed over to the running copy"));

        QTRY_VERIFY_WITH_TIMEOUT(firstSays("opened"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(home.c() / "Lists" / "SET_02.ccf"), kWaitMs);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    // Two processes: the first reads a cabinet through a tool that waits at a gate; a later
    // start with another file during that read ends with status 0, the read goes on and
    // makes its own list file only, and the first copy says afterwards that it did not open
    // the other file.
    void laterStartDuringARead() {
        Home home;
        const QProcessEnvironment env = home.gatedEnvironment();
        const fs::path gate = home.gate();
        const fs::path started = home.started();
        QVERIFY(fs::is_fifo(gate));

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(BRIMLET_EXE, {q(home.c() / "Disks" / "SET_01.CAB")});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(started), kWaitMs);  // the read waits at the gate

        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(BRIMLET_EXE, {q(home.c() / "Disks" / "SET_02.CAB")});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("handed over to the running copy"));
        QByteArray firstOutput;
        auto firstSays = [&](const char* text) {
            return (firstOutput += first.readAll()).contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(firstSays("asked during a job to open"), kWaitMs);

        // Open the gate: the tool lists SET_01.CAB.
        const int fd = ::open(gate.c_str(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "go\n", 3), ssize_t(3));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(firstSays("told that a job was running"), kWaitMs);
        QVERIFY(firstOutput.contains("opened " +
                                     QFile::encodeName(q(home.c() / "Disks" / "SET_01.CAB"))));
        QVERIFY(!firstOutput.contains("opening " +
                                      QFile::encodeName(q(home.c() / "Disks" / "SET_02.CAB"))));
        QCOMPARE(testsupport::FilesIn(home.c() / "Lists"), QStringList{"SET_01.ccf"});
        first.kill();
        first.waitForFinished();
    }

    // The activation token and startup id a start was given are spent by its own window:
    // the cabinet tool it runs afterwards inherits neither (nor would the file manager).
    void startedProgramsGetNoSpentActivation() {
        Home home;
        const fs::path seen = home.outside() / "tool-environment";
        const fs::path tool = home.outside() / "env-extract";
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "env > '" << seen.string() << ".part'\n"
                            << "mv '" << seen.string() << ".part' '" << seen.string() << "'\n"
                            << "exec '" << BRIMLET_EXTRACT_TOOL << "' \"$@\"\n";
        fs::permissions(tool, fs::perms::owner_all);
        QProcessEnvironment env = home.environment();
        env.insert("BRIMLET_EXTRACT", q(tool));
        env.insert("XDG_ACTIVATION_TOKEN", "spent-token");
        env.insert("DESKTOP_STARTUP_ID", "spent-startup-id");

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(BRIMLET_EXE, {q(home.c() / "Disks" / "SET_01.CAB")});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(seen), kWaitMs);
        const std::string environment = testsupport::ReadBytes(seen);
        QVERIFY2(environment.find("BRIMLET_DRIVES=") != std::string::npos, environment.c_str());
        QVERIFY2(environment.find("XDG_ACTIVATION_TOKEN") == std::string::npos,
                 environment.c_str());
        QVERIFY2(environment.find("DESKTOP_STARTUP_ID") == std::string::npos, environment.c_str());
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestOpenFromOutside)
#include "test_open_from_outside.moc"
