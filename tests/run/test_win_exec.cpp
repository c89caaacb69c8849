// Starting outside programs: resolution, arguments, error codes, exit status and error
// output, batch files with redirection, and the console window.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/batch_interpreter.h"
#include "platform/command_line.h"
#include "platform/console_window.h"
#include "platform/dos_drives.h"
#include "platform/program_resolution.h"
#include "platform/win_exec.h"

using namespace brimlet::platform;

namespace {

// Starts real processes through WinExec and StartProgram and checks what they receive, what they
// print and how they end. Most command lines run the probe, whose switches make it write its
// arguments to a file, print errors, exit with a status, crash or wait. initTestCase maps C: to a
// scratch folder and Z: to the whole file system, so programs can be named in DOS form. A result
// of 32 or more is a handle, which runToEnd follows to the end and releases; the failures give
// smaller codes. Resolution and batch parsing are also tested without starting anything.
const QString kProbe = QStringLiteral(RUN_PROBE);

// The probe in DOS form, through the Z: drive that maps the whole file system.
QString probeDos() {
    // The copy is needed because replace changes the string in place and kProbe is const. A path
    // /a/b becomes Z:\a\b.
    return "Z:" + QString(kProbe).replace('/', '\\');
}

// The marker tells a file that was never written from one that is empty.
QByteArray readAll(const QString& native) {
    QFile f(native);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Missing parent folders are made first, so a test can name a file in a new folder directly.
void writeFile(const QString& native, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile f(native);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// Waits as the command runner does, and gives the outcome.
ProgramOutcome runToEnd(int handle) {
    // Events are processed between the short waits, so that work queued for this thread, such as
    // that of the console window, goes on. An error code passed in by mistake does not hang the
    // loop: cannotStart checks that its usage is 0.
    while (GetModuleUsage(handle) > 0) {
        WaitForModule(handle, 10);
        QCoreApplication::processEvents();
    }
    // The outcome has to be fetched while the handle is still held, before ReleaseModule gives it
    // up.
    ProgramOutcome outcome = ModuleOutcome(handle);
    ReleaseModule(handle);
    return outcome;
}

}  // namespace

Q_DECLARE_METATYPE(ProgramEnding)

class TestWinExec : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    // Native path of a file on drive C:, so c("b/ran.txt") is what a command line calls
    // C:\B\RAN.TXT.
    QString c(const QString& rel) const { return root_.path() + '/' + rel; }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        DosDrives::instance().reset(
            brimlet::drives::DriveMap::parse(("C=" + root_.path() + ";Z=/").toStdString()));
        // Files a cabinet folder might hold, one of them executable.
        writeFile(c("cabs/SETUP.EXE"), "x", true);
        // A decoy: it exists and is executable, but EXTRACT must lead to the cabinet tool and not
        // to this file.
        writeFile(c("cabs/EXTRACT.EXE"), "x", true);
        writeFile(c("cabs/readme.txt"), "x");
        // The execute bit is set although the content is plain text, so permission alone must not
        // make it count as a program.
        writeFile(c("tools/broken"), "not a program", true);
        qputenv("BRIMLET_EXTRACT", kProbe.toUtf8());
    }

    // Some tests point the variable elsewhere or unset it. Setting it before each test and row
    // keeps that from reaching the next one.
    void init() { qputenv("BRIMLET_EXTRACT", kProbe.toUtf8()); }

    void cannotStart_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("extractTool");
        const QString probe = kProbe;
        QTest::newRow("empty") << "  " << kExecFileNotFound << probe;
        QTest::newRow("not on the PATH")
            << "brimlet-no-such-program x" << kExecFileNotFound << probe;
        // CABS exists, so only the file is missing. In the next row the folder is missing as well,
        // which has a code of its own.
        QTest::newRow("missing in a folder") << "C:\\CABS\\NOPROG" << kExecFileNotFound << probe;
        QTest::newRow("missing folder") << "C:\\NOWHERE\\PROG" << kExecPathNotFound << probe;
        QTest::newRow("windows program from a cabinet")
            << "C:\\CABS\\SETUP.EXE" << kExecBadFormat << probe;
        QTest::newRow("executable bit, no program")
            << "C:\\TOOLS\\BROKEN" << kExecBadFormat << probe;
        // The content is the same as that of SETUP.EXE, but without the execute bit, so the answer
        // is access denied and not bad format.
        QTest::newRow("not executable") << "C:\\CABS\\README.TXT" << kExecAccessDenied << probe;
        QTest::newRow("missing batch") << "C:\\CABS\\BRIMRUN.BAT" << kExecFileNotFound << probe;
        // EXTRACT.EXE does lie in C:\CABS, yet the code is file not found: the name stands for the
        // tool, and this row's tool path leads nowhere.
        QTest::newRow("cabinet tool missing")
            << "C:\\CABS\\EXTRACT.EXE /D C:\\CABS\\A.CAB" << kExecFileNotFound << c("no-tool-here");
    }
    void cannotStart() {
        QFETCH(QString, commandLine);
        QFETCH(int, code);
        QFETCH(QString, extractTool);
        qputenv("BRIMLET_EXTRACT", extractTool.toUtf8());
        QCOMPARE(WinExec(commandLine, kShowHidden), code);
        // A caller may ask for the usage of a failed start without checking first; an error code
        // counts as not running.
        QCOMPARE(GetModuleUsage(code), 0);
        // StartProgram must give the same code, here with a visible window asked for, and a
        // message along with it.
        const ExecStart start = StartProgram(commandLine, kShowNormal);
        QCOMPARE(start.handle, code);
        QVERIFY(!start.error.isEmpty());
    }

    // What the program receives for a command line written with quotes.
    void argumentsArriveAsWritten_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("arguments");
        // DOS paths reach the program as they are written, not turned into native ones.
        QTest::newRow("plain") << "/Y /L C:\\OUT C:\\CABS\\A.CAB"
                               << QStringList{"/Y", "/L", "C:\\OUT", "C:\\CABS\\A.CAB"};
        QTest::newRow("quoted paths with blanks")
            << "/L \"C:\\My Out\" \"C:\\My Cabs\\Disk 1.cab\" \"SYSTEM\\A B.DLL\""
            << QStringList{"/L", "C:\\My Out", "C:\\My Cabs\\Disk 1.cab", "SYSTEM\\A B.DLL"};
        // A pair of quotes with nothing between them is still an argument.
        QTest::newRow("empty quoted") << "a \"\" b" << QStringList{"a", "", "b"};
        // Without the C++ escapes, the second argument is "C:\X Y\\". The doubled backslash stands
        // for one, and the quote after it still closes the argument.
        QTest::newRow("escaped quote and trailing backslash")
            << "\"say \\\"hi\\\"\" \"C:\\X Y\\\\\"" << QStringList{"say \"hi\"", "C:\\X Y\\"};
        // No shell comes between: variables, backquotes, semicolons, pipes and the star arrive as
        // plain text.
        QTest::newRow("shell characters stay characters")
            << "$HOME `id` a;b a|b \"*\"" << QStringList{"$HOME", "`id`", "a;b", "a|b", "*"};
    }
    void argumentsArriveAsWritten() {
        QFETCH(QString, tail);
        QFETCH(QStringList, arguments);
        const QString out = c("args.txt");
        // A file left by the row before could otherwise pass for this row's output.
        QFile::remove(out);
        const QString line =
            QuoteArgument(kProbe) + ' ' + tail + ' ' + QuoteArgument("--to=" + out);
        const int handle = WinExec(line, kShowHidden);
        QVERIFY2(handle >= 32, qPrintable(QString::number(handle)));
        QCOMPARE(runToEnd(handle).ending, ProgramEnding::Exited);
        // The probe writes one argument per line and leaves out its own --to switch.
        QCOMPARE(QString::fromUtf8(readAll(out)), arguments.join('\n') + '\n');
    }

    void extractNamesTheCabinetTool_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("isTool");
        // Only the last part of the path decides, in any case and with or without .exe. That is
        // why a folder named EXTRACT does not count.
        QTest::newRow("bare") << "EXTRACT" << true;
        QTest::newRow("lower case with extension") << "extract.exe" << true;
        QTest::newRow("in the cabinet folder") << "C:\\CABS\\EXTRACT.EXE" << true;
        QTest::newRow("mixed case, native folder") << "/tmp/x/Extract.Exe" << true;
        QTest::newRow("other name") << "EXTRACT2.EXE" << false;
        QTest::newRow("folder named extract") << "C:\\EXTRACT\\PROG" << false;
    }
    void extractNamesTheCabinetTool() {
        QFETCH(QString, program);
        QFETCH(bool, isTool);
        QCOMPARE(IsExtractProgram(program), isTool);
        const ResolvedProgram resolved = ResolveProgram(program);
        if (isTool) {
            // Never the executable EXTRACT.EXE that lies in the cabinet folder.
            QCOMPARE(resolved.kind, ResolvedProgram::Kind::Native);
            QCOMPARE(resolved.nativePath, QFileInfo(kProbe).absoluteFilePath());
        } else {
            QVERIFY(resolved.nativePath != QFileInfo(kProbe).absoluteFilePath());
        }
    }

    void extractCommandRunsTheTool() {
        const QString out = c("extract-args.txt");
        const int handle =
            WinExec("C:\\CABS\\EXTRACT.EXE /D C:\\CABS\\A.CAB --to=" + out, kShowHidden);
        QVERIFY(handle >= 32);
        QCOMPARE(runToEnd(handle).ending, ProgramEnding::Exited);
        // Only the program is exchanged for the tool; its arguments keep their DOS form.
        QCOMPARE(readAll(out), QByteArray("/D\nC:\\CABS\\A.CAB\n"));
    }

    // Without BRIMLET_EXTRACT: beside the running executable first, else on the PATH.
    void toolIsFoundBesideOrOnThePath() {
        qunsetenv("BRIMLET_EXTRACT");
        const QByteArray path = qgetenv("PATH");
        const QString onPath = c("pathdir/brimlet-extract");
        QVERIFY(QDir().mkpath(c("pathdir")));
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(onPath);
        QVERIFY(QFile::copy(kProbe, onPath));
        qputenv("PATH", c("pathdir").toUtf8());
        const QString beside = QCoreApplication::applicationDirPath() + "/brimlet-extract";
        // Whether the tool lies beside the test program depends on the build, so the expected
        // place is worked out here.
        const QString expected = QFileInfo(beside).isExecutable() ? beside : onPath;
        const QString found = FindExtractTool();
        // No folder emptydir is made, so this PATH finds nothing and only a tool beside the
        // executable can count.
        qputenv("PATH", c("emptydir").toUtf8());
        const bool availableWithoutPath = ExtractToolAvailable();
        qputenv("PATH", path);
        QCOMPARE(found, expected);
        QCOMPARE(availableWithoutPath, QFileInfo(beside).isExecutable());
    }

    void exitStatusAndLastErrorLines() {
        QStringList line{kProbe};
        QStringList expected;
        for (int i = 1; i <= 12; ++i) {
            line << QString("--err=problem %1").arg(i);
            // Of the twelve error lines only the last ten are kept: problem 1 and problem 2 drop
            // out, problem 3 to problem 12 remain.
            if (i > 2)
                expected << QString("problem %1").arg(i);
        }
        line << "--exit=3";
        const ProgramOutcome outcome = runToEnd(WinExec(JoinCommandLine(line), kShowHidden));
        QCOMPARE(outcome.ending, ProgramEnding::Exited);
        // A status other than 0 is still a normal ending; ending and exitStatus are reported
        // apart.
        QCOMPARE(outcome.exitStatus, 3);
        QCOMPARE(outcome.errorLines, expected);
    }

    void crashIsNotAnExit() {
        const ProgramOutcome outcome =
            runToEnd(WinExec(QuoteArgument(kProbe) + " --crash", kShowHidden));
        // A program killed by its own crash has no exit status to trust, so it gets its own ending
        // and a text for the user.
        QCOMPARE(outcome.ending, ProgramEnding::Crashed);
        QVERIFY(!outcome.errorText.isEmpty());
    }

    void parsesBatchLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("outputFile");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "EXTRACT /D A.CAB" << true
                               << QStringList{"EXTRACT", "/D", "A.CAB"} << "" << false << "";
        QTest::newRow("redirect") << "EXTRACT /D A.CAB > C:\\L\\A.CAL" << true
                                  << QStringList{"EXTRACT", "/D", "A.CAB"} << "C:\\L\\A.CAL"
                                  << false << "";
        // The > ends the argument before it even without blanks: a stays an argument and b becomes
        // the file.
        QTest::newRow("redirect attached")
            << "p a>b" << true << QStringList{"p", "a"} << "b" << false << "";
        // The redirection may stand in the middle; what follows its file name, here x, is an
        // argument again.
        QTest::newRow("append, quoted target")
            << "p >> \"C:\\MY LISTS\\A.CAL\" x" << true << QStringList{"p", "x"}
            << "C:\\MY LISTS\\A.CAL" << true << "";
        // Quotes take the meaning from >, both alone and inside a word.
        QTest::newRow("quoted > is an argument")
            << "p \">\" \"a>b\"" << true << QStringList{"p", ">", "a>b"} << "" << false << "";
        QTest::newRow("leading @")
            << "  @p 1" << true << QStringList{"p", "1"} << "" << false << "";
        QTest::newRow("blank") << "   " << false << QStringList{} << "" << false << "";
        QTest::newRow("rem") << "REM p > x" << false << QStringList{} << "" << false << "";
        QTest::newRow("colons") << ":: p" << false << QStringList{} << "" << false << "";
        QTest::newRow("echo off") << "@echo off" << false << QStringList{} << "" << false << "";
        // In this row and the next, runs is true although nothing can be started: the line is not
        // skipped but reported as faulty.
        QTest::newRow("no file") << "p >" << true << QStringList{} << "" << false
                                 << "A redirection names no file";
        QTest::newRow("no command")
            << "> x" << true << QStringList{} << "" << false << "A redirection without a command";
    }
    void parsesBatchLines() {
        QFETCH(QString, line);
        QFETCH(bool, runs);
        QFETCH(QStringList, arguments);
        QFETCH(QString, outputFile);
        QFETCH(bool, append);
        QFETCH(QString, error);
        const auto parsed = ParseBatchLine(line);
        // There are three results: no value for a line to skip, an error, or a command.
        QCOMPARE(parsed.has_value(), runs);
        if (!runs)
            return;
        QCOMPARE(parsed->error, error);
        // A parsed line holds either an error or a command, not both and not neither.
        QCOMPARE(parsed->command.has_value(), error.isEmpty());
        if (parsed->command) {
            QCOMPARE(parsed->command->arguments, arguments);
            QCOMPARE(parsed->command->outputFile, outputFile);
            QCOMPARE(parsed->command->append, append);
        }
    }

    void batchRedirectsToTheNamedFile() {
        // The file exists in lower case with old content. The batch names it in capitals, so this
        // shows both that the existing file is found and that > empties it.
        writeFile(c("my lists/out file.cal"), "old content that must go\r\n");
        const QByteArray batch = (QuoteArgument(probeDos()) +
                                  " first \"two words\" > \"C:\\MY LISTS\\OUT FILE.CAL\"\r\n" +
                                  "REM the next line appends\r\n" + QuoteArgument(kProbe) +
                                  " second --exit=4 >>\"C:\\My Lists\\out file.cal\"\r\n")
                                     .toUtf8();
        writeFile(c("my lists/brimrun.bat"), batch);
        const ProgramOutcome outcome =
            runToEnd(WinExec("\"C:\\MY LISTS\\BRIMRUN.BAT\"", kShowHidden));
        QCOMPARE(outcome.ending, ProgramEnding::Exited);
        QCOMPARE(outcome.exitStatus, 4);  // the last command's
        // The probe prints its arguments, so --exit=4 appears in the output as well. The first two
        // lines survive because the second command appends.
        QCOMPARE(readAll(c("my lists/out file.cal")),
                 QByteArray("first\ntwo words\nsecond\n--exit=4\n"));
    }

    void batchStopsAtALineThatCannotRun_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown program") << "C:\\NOWHERE\\PROG x"
                                         << "Line 2: Folder not found";
        QTest::newRow("unwritable redirection")
            << QuoteArgument(kProbe) + " x > C:\\NOWHERE\\OUT.CAL"
            << "Line 2: Cannot write";
        // This is the path of the batch file being run, so the row has it call itself.
        QTest::newRow("another batch") << "C:\\B\\brimrun.bat"
                                       << "Line 2: A batch file";
        QTest::newRow("faulty line") << QuoteArgument(kProbe) + " >"
                                     << "Line 2: A redirection";
    }
    void batchStopsAtALineThatCannotRun() {
        QFETCH(QString, line);
        QFETCH(QString, error);
        const QString ran = c("b/ran.txt");
        QFile::remove(ran);
        // The first line works, the second is the faulty one, and the third would leave ran.txt
        // behind if the batch went on.
        writeFile(c("b/brimrun.bat"), (QuoteArgument(kProbe) + " --exit=0\r\n" + line + "\r\n" +
                                       QuoteArgument(kProbe) + " --to=" + ran + "\r\n")
                                          .toUtf8());
        const ProgramOutcome outcome = runToEnd(WinExec("C:\\B\\brimrun.bat", kShowHidden));
        // The batch itself does start, so the fault shows in the outcome and not in the code that
        // WinExec returns.
        QCOMPARE(outcome.ending, ProgramEnding::FailedToStart);
        QVERIFY2(outcome.errorText.startsWith(error), qPrintable(outcome.errorText));
        QVERIFY(!QFile::exists(ran));  // the third line never ran
    }

    void consoleShowsOutputAndClosesAtTheEnd() {
        QWidget owner;
        owner.show();
        const QString release = c("console-release");
        QFile::remove(release);
        // The probe waits until the release file exists, which holds it open while the console is
        // examined.
        const QString line =
            JoinCommandLine({kProbe, "hello", "--err=oops", "--wait-for=" + release});
        const int handle = WinExec(line, kShowNormal, &owner);
        QVERIFY(handle >= 32);
        // The console is a child of the owner, which is how it is found here. The QPointer turns
        // null once the window is deleted, and the check after the end relies on that.
        QPointer<ConsoleWindow> console = owner.findChild<ConsoleWindow*>();
        QVERIFY(console);
        QVERIFY(console->isWindow() && console->isVisible());
        QCOMPARE(console->windowTitle(), line);
        QTRY_VERIFY(console->output().contains("hello") && console->output().contains("oops"));
        // The program is still running at this point, so its output was shown as it came and not
        // only at the end.
        QCOMPARE(GetModuleUsage(handle), 1);
        writeFile(release, "");
        QCOMPARE(runToEnd(handle).ending, ProgramEnding::Exited);
        // The window may be deleted only when events are processed, so the check is retried
        // instead of made once.
        QTRY_VERIFY(console.isNull());

        // Hidden: no window at all.
        runToEnd(WinExec(JoinCommandLine({kProbe, "x"}), kShowHidden, &owner));
        QVERIFY(!owner.findChild<ConsoleWindow*>());
    }
};

// The console test shows widgets, so this needs the main function that creates a QApplication.
QTEST_MAIN(TestWinExec)
#include "test_win_exec.moc"
