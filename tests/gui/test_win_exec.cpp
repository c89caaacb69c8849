// Starting outside programs: resolution (the cabinet tool and brimrun.bat only), arguments,
// error codes, exit status and error output, batch files with redirection, lines that hold a
// line break or a NUL, and the console window.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/console_window.h"
#include "gui/win_exec.h"
#include "platform/batch_interpreter.h"
#include "platform/command_line.h"
#include "platform/dos_drives.h"
#include "platform/program_resolution.h"
#include "support/app_fixture.h"

using namespace brimlet::platform;

namespace {

// The path of the probe program, set by the build. BRIMLET_EXTRACT is pointed at it, so a command
// line that names EXTRACT starts the probe, which the tests steer with options such as --to=,
// --err=, --exit= and --wait-for=.
const QString kProbe = QStringLiteral(RUN_PROBE);

// The probe in DOS form, through the Z: drive that maps the whole file system.
QString probeDos() {
    // A probe at /build/probe becomes Z:\build\probe. The replacement works on a copy, as it
    // changes the string in place.
    return "Z:" + QString(kProbe).replace('/', '\\');
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file and
// shows up readably in a failed comparison.
QByteArray readAll(const QString& native) {
    QFile f(native);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the folders on the way and replaces old content. A QVERIFY that fails here marks the
// test as failed but returns just from this helper, not from its caller.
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
    // An error code from WinExec has a usage of 0, so it passes straight through this loop. For a
    // real handle, events are processed between the waits so that windows and notifications keep
    // working.
    while (GetModuleUsage(handle) > 0) {
        WaitForModule(handle, 10);
        QCoreApplication::processEvents();
    }
    // The outcome is copied out first, because the handle is given up on the next line.
    ProgramOutcome outcome = ModuleOutcome(handle);
    ReleaseModule(handle);
    return outcome;
}

}  // namespace

Q_DECLARE_METATYPE(ProgramEnding)

class TestWinExec : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_{"Z=/"};
    // Gives the native path of a file on the test's C: drive. Files are created here in lower case
    // and named in capitals on command lines, such as cabs/readme.txt and C:\CABS\README.TXT, so
    // the tests also rely on DOS names matching without regard to case.
    QString c(const QString& rel) const { return drive_.filePath(rel); }

    // An executable C:\DL\EVIL (with EVIL.EXE and EVIL.BAT beside it) that leaves a mark
    // when it runs. Returns the mark's path, not there yet.
    QString plantEvil() {
        const QString mark = c("evil-ran");
        // A mark left by an earlier row would look like a run in this one.
        QFile::remove(mark);
        // The shell script does nothing but create the empty mark file; the single quotes keep a
        // path with blanks in one piece.
        const QByteArray script = "#!/bin/sh\n: > '" + mark.toUtf8() + "'\n";
        for (const char* name : {"dl/evil", "dl/evil.exe"})
            writeFile(c(name), script, true);
        // The batch file leads to the same script, so running it would leave the same mark.
        writeFile(c("dl/evil.bat"), "C:\\DL\\EVIL\r\n");
        return mark;
    }

private slots:
    void initTestCase() {
        // Files a cabinet folder might hold, one of them executable.
        writeFile(c("cabs/SETUP.EXE"), "x", true);
        // A decoy: command lines name this very path, yet the tool from BRIMLET_EXTRACT must be
        // the one that runs.
        writeFile(c("cabs/EXTRACT.EXE"), "x", true);
        writeFile(c("cabs/readme.txt"), "x");
        writeFile(c("tools/broken"), "not a program", true);
        qputenv("BRIMLET_EXTRACT", kProbe.toUtf8());
    }

    // QtTest calls this before each test function and each data row, which undoes the changes
    // cannotStart and toolIsFoundBesideOrOnThePath make to the variable.
    void init() { qputenv("BRIMLET_EXTRACT", kProbe.toUtf8()); }

    void cannotStart_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("extractTool");
        const QString probe = kProbe;
        QTest::newRow("empty") << "  " << kExecFileNotFound << probe;
        QTest::newRow("not on the PATH")
            << "brimlet-no-such-program x" << kExecFileNotFound << probe;
        QTest::newRow("missing in a folder") << "C:\\CABS\\NOPROG" << kExecFileNotFound << probe;
        QTest::newRow("missing folder") << "C:\\NOWHERE\\PROG" << kExecFileNotFound << probe;
        QTest::newRow("windows program from a cabinet")
            << "C:\\CABS\\SETUP.EXE" << kExecFileNotFound << probe;
        QTest::newRow("executable bit, no program")
            << "C:\\TOOLS\\BROKEN" << kExecFileNotFound << probe;
        QTest::newRow("not executable") << "C:\\CABS\\README.TXT" << kExecFileNotFound << probe;
        QTest::newRow("missing batch") << "C:\\CABS\\BRIMRUN.BAT" << kExecFileNotFound << probe;
        // A batch file tells a missing folder (path not found) from a missing file (file not
        // found, the row above). For other programs both cases give file not found, as in "missing
        // folder".
        QTest::newRow("batch in a missing folder")
            << "C:\\NOWHERE\\BRIMRUN.BAT" << kExecPathNotFound << probe;
        // The executable EXTRACT.EXE does exist in that folder, but it does not stand in for a
        // missing tool.
        QTest::newRow("cabinet tool missing")
            << "C:\\CABS\\EXTRACT.EXE /D C:\\CABS\\A.CAB" << kExecFileNotFound << c("no-tool-here");
    }
    void cannotStart() {
        QFETCH(QString, commandLine);
        QFETCH(int, code);
        QFETCH(QString, extractTool);
        qputenv("BRIMLET_EXTRACT", extractTool.toUtf8());
        QCOMPARE(WinExec(commandLine, kShowHidden), code);
        // Results below 32 are error codes, not handles, so nothing may count as running under
        // them.
        QCOMPARE(GetModuleUsage(code), 0);
        // StartProgram gives the same code together with a message, here also with the show mode
        // that would open a console.
        const ExecStart start = StartProgram(commandLine, kShowNormal);
        QCOMPARE(start.handle, code);
        QVERIFY(!start.error.isEmpty());
    }

    // What the program receives for a command line written with quotes.
    void argumentsArriveAsWritten_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << "/Y /L C:\\OUT C:\\CABS\\A.CAB"
                               << QStringList{"/Y", "/L", "C:\\OUT", "C:\\CABS\\A.CAB"};
        QTest::newRow("quoted paths with blanks")
            << "/L \"C:\\My Out\" \"C:\\My Cabs\\Disk 1.cab\" \"SYSTEM\\A B.DLL\""
            << QStringList{"/L", "C:\\My Out", "C:\\My Cabs\\Disk 1.cab", "SYSTEM\\A B.DLL"};
        QTest::newRow("empty quoted") << "a \"\" b" << QStringList{"a", "", "b"};
        // Without the C++ escapes the tail reads "say \"hi\"" "C:\X Y\\". A backslash before a
        // quote keeps the quote, and the doubled backslash before the closing quote yields one, so
        // the second argument is C:\X Y\.
        QTest::newRow("escaped quote and trailing backslash")
            << "\"say \\\"hi\\\"\" \"C:\\X Y\\\\\"" << QStringList{"say \"hi\"", "C:\\X Y\\"};
        // No shell stands between the command line and the program: nothing is expanded, piped or
        // split at the semicolon, and just the quotes around the star are taken off.
        QTest::newRow("shell characters stay characters")
            << "$HOME `id` a;b a|b \"*\"" << QStringList{"$HOME", "`id`", "a;b", "a|b", "*"};
    }
    void argumentsArriveAsWritten() {
        QFETCH(QString, tail);
        QFETCH(QStringList, arguments);
        const QString out = c("args.txt");
        QFile::remove(out);
        // The option tells the probe where to write its arguments. It is quoted because the path
        // may hold blanks, and it does not appear in the written list.
        const QString line = "EXTRACT " + tail + ' ' + QuoteArgument("--to=" + out);
        const int handle = WinExec(line, kShowHidden);
        QVERIFY2(handle >= 32, qPrintable(QString::number(handle)));
        QCOMPARE(runToEnd(handle).ending, ProgramEnding::Exited);
        // One argument per line, so an empty one still shows: a, "" and b give "a\n\nb\n".
        QCOMPARE(QString::fromUtf8(readAll(out)), arguments.join('\n') + '\n');
    }

    void extractNamesTheCabinetTool_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("isTool");
        // The last part of the path decides, whatever its case and with or without .EXE. A longer
        // name or a folder called EXTRACT does not count.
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
        // The file in the cabinet folder is no program, so this list of arguments can come just
        // from the probe.
        QCOMPARE(readAll(out), QByteArray("/D\nC:\\CABS\\A.CAB\n"));
    }

    // Without BRIMLET_EXTRACT: beside the running executable first, else on the PATH.
    void toolIsFoundBesideOrOnThePath() {
        qunsetenv("BRIMLET_EXTRACT");
        // Saved here and put back before the checks, since a failed QCOMPARE leaves the function
        // at once and would carry the changed PATH into later tests.
        const QByteArray path = qgetenv("PATH");
        const QString onPath = c("pathdir/brimlet-extract");
        QVERIFY(QDir().mkpath(c("pathdir")));
        // QFile::copy does not overwrite, so a leftover copy would make it fail.
        QFile::remove(onPath);
        QVERIFY(QFile::copy(kProbe, onPath));
        qputenv("PATH", c("pathdir").toUtf8());
        const QString beside = QCoreApplication::applicationDirPath() + "/brimlet-extract";
        // Whether a tool lies beside the test program depends on the build, so the expected result
        // is worked out instead of fixed.
        const QString expected = QFileInfo(beside).isExecutable() ? beside : onPath;
        const QString found = FindExtractTool();
        // No tool lies in this folder, so from here on the answer rests on the place beside the
        // executable alone.
        qputenv("PATH", c("emptydir").toUtf8());
        const bool availableWithoutPath = ExtractToolAvailable();
        qputenv("PATH", path);
        QCOMPARE(found, expected);
        QCOMPARE(availableWithoutPath, QFileInfo(beside).isExecutable());
    }

    void exitStatusAndLastErrorLines() {
        QStringList line{"EXTRACT"};
        QStringList expected;
        for (int i = 1; i <= 12; ++i) {
            line << QString("--err=problem %1").arg(i);
            // Twelve lines are written and the last ten are kept: "problem 1" and "problem 2" drop
            // out, 3 to 12 remain in order.
            if (i > 2)
                expected << QString("problem %1").arg(i);
        }
        line << "--exit=3";
        const ProgramOutcome outcome = runToEnd(WinExec(JoinCommandLine(line), kShowHidden));
        QCOMPARE(outcome.ending, ProgramEnding::Exited);
        // A status other than 0 is still an ordinary exit; the ending and the status are reported
        // apart.
        QCOMPARE(outcome.exitStatus, 3);
        QCOMPARE(outcome.errorLines, expected);
    }

    void crashIsNotAnExit() {
        const ProgramOutcome outcome = runToEnd(WinExec("EXTRACT --crash", kShowHidden));
        QCOMPARE(outcome.ending, ProgramEnding::Crashed);
        QVERIFY(!outcome.errorText.isEmpty());
    }

    void parsesBatchLines_data() {
        QTest::addColumn<QString>("line");
        // False means that the line asks for nothing, and the parser returns no value. A faulty
        // line counts as true: it gives a value that holds an error in place of a command.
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
        QTest::newRow("redirect attached")
            << "p a>b" << true << QStringList{"p", "a"} << "b" << false << "";
        // The redirection takes just the word after it. The x behind the target is still an
        // argument, so the program gets p and x.
        QTest::newRow("append, quoted target")
            << "p >> \"C:\\MY LISTS\\A.CAL\" x" << true << QStringList{"p", "x"}
            << "C:\\MY LISTS\\A.CAL" << true << "";
        QTest::newRow("quoted > is an argument")
            << "p \">\" \"a>b\"" << true << QStringList{"p", ">", "a>b"} << "" << false << "";
        QTest::newRow("leading @")
            << "  @p 1" << true << QStringList{"p", "1"} << "" << false << "";
        QTest::newRow("blank") << "   " << false << QStringList{} << "" << false << "";
        // The comment swallows the rest of the line, so its > neither names a file nor counts as a
        // fault.
        QTest::newRow("rem") << "REM p > x" << false << QStringList{} << "" << false << "";
        QTest::newRow("colons") << ":: p" << false << QStringList{} << "" << false << "";
        QTest::newRow("echo off") << "@echo off" << false << QStringList{} << "" << false << "";
        QTest::newRow("no file") << "p >" << true << QStringList{} << "" << false
                                 << "A redirection names no file";
        QTest::newRow("no command")
            << "> x" << true << QStringList{} << "" << false << "A redirection without a command";
        // The message spells the control character as <CR>, which keeps it visible and the text on
        // one line.
        QTest::newRow("carriage return inside")
            << "EXTRACT /D C:\\A\rB.CAB" << true << QStringList{} << "" << false
            << "The line EXTRACT /D C:\\A<CR>B.CAB cannot be run: it holds a carriage return";
        // The NUL is joined on as a QChar, because a C string literal converted to QString would
        // end at it.
        QTest::newRow("NUL")
            << QString("EXTRACT /D A") + QChar(0) + "B" << true << QStringList{} << "" << false
            << "The line EXTRACT /D A<NUL>B cannot be run: it holds a NUL character";
    }
    void parsesBatchLines() {
        QFETCH(QString, line);
        QFETCH(bool, runs);
        QFETCH(QStringList, arguments);
        QFETCH(QString, outputFile);
        QFETCH(bool, append);
        QFETCH(QString, error);
        const auto parsed = ParseBatchLine(line);
        QCOMPARE(parsed.has_value(), runs);
        if (!runs)
            return;
        QCOMPARE(parsed->error, error);
        // A parsed line has either an error or a command, not both and not neither.
        QCOMPARE(parsed->command.has_value(), error.isEmpty());
        if (parsed->command) {
            QCOMPARE(parsed->command->arguments, arguments);
            QCOMPARE(parsed->command->outputFile, outputFile);
            QCOMPARE(parsed->command->append, append);
        }
    }

    void batchRedirectsToTheNamedFile() {
        // The first command's > must clear this text, while the >> of the second must keep what
        // the first one wrote.
        writeFile(c("my lists/out file.cal"), "old content that must go\r\n");
        const QByteArray batch = QByteArray(
            "C:\\CABS\\EXTRACT.EXE first \"two words\" > \"C:\\MY LISTS\\OUT FILE.CAL\"\r\n"
            "REM the next line appends\r\n"
            "extract second --exit=4 >>\"C:\\My Lists\\out file.cal\"\r\n");
        writeFile(c("my lists/brimrun.bat"), batch);
        const ProgramOutcome outcome =
            runToEnd(WinExec("\"C:\\MY LISTS\\BRIMRUN.BAT\"", kShowHidden));
        QCOMPARE(outcome.ending, ProgramEnding::Exited);
        QCOMPARE(outcome.exitStatus, 4);  // the last command's
        // The probe prints its arguments one per line. The first two lines come from the first
        // command and the last two from the second; the redirections themselves are not passed on.
        QCOMPARE(readAll(c("my lists/out file.cal")),
                 QByteArray("first\ntwo words\nsecond\n--exit=4\n"));
    }

    void batchStopsAtALineThatCannotRun_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown program") << "C:\\NOWHERE\\PROG x"
                                         << "Line 2: Program not found";
        QTest::newRow("unwritable redirection") << "EXTRACT x > C:\\NOWHERE\\OUT.CAL"
                                                << "Line 2: Cannot write";
        // The name is an allowed one, yet a batch file cannot start another from inside, here not
        // even itself.
        QTest::newRow("another batch") << "C:\\B\\brimrun.bat"
                                       << "Line 2: A batch file";
        QTest::newRow("faulty line") << "EXTRACT >"
                                     << "Line 2: A redirection";
    }
    void batchStopsAtALineThatCannotRun() {
        QFETCH(QString, line);
        QFETCH(QString, error);
        const QString ran = c("b/ran.txt");
        QFile::remove(ran);
        writeFile(c("b/brimrun.bat"),
                  ("EXTRACT --exit=0\r\n" + line + "\r\nEXTRACT --to=" + ran + "\r\n").toUtf8());
        const ProgramOutcome outcome = runToEnd(WinExec("C:\\B\\brimrun.bat", kShowHidden));
        // The batch did start and gave a handle, so the fault in its second line comes out through
        // the outcome and not through WinExec's result.
        QCOMPARE(outcome.ending, ProgramEnding::FailedToStart);
        QVERIFY2(outcome.errorText.startsWith(error), qPrintable(outcome.errorText));
        QVERIFY(!QFile::exists(ran));  // the third line never ran
    }

    // Brimlet runs the cabinet tool and brimrun.bat, nothing else: a real executable, named
    // in each way a command line or a cut path could name it, gets the not-found code and
    // never runs, neither from a command line nor from a batch file.
    void onlyTheToolAndTheBatchFileRun_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("DOS path") << "C:\\DL\\EVIL";
        QTest::newRow("other case") << "c:\\dl\\Evil";
        QTest::newRow("relative to the current directory") << "DL\\EVIL";
        QTest::newRow("native path") << c("dl/evil");
        QTest::newRow("bare name, on the PATH") << "evil";
        QTest::newRow("with an extension") << "C:\\DL\\EVIL.EXE";
        QTest::newRow("another batch file") << "C:\\DL\\EVIL.BAT";
        QTest::newRow("a system program on the PATH") << "sh";
        // The tool can be reached by the name EXTRACT but not by the path of its file, although
        // that file is a working program.
        QTest::newRow("the cabinet tool's own file by its path") << probeDos();
    }
    void onlyTheToolAndTheBatchFileRun() {
        QFETCH(QString, program);
        const QString ran = plantEvil();
        const QByteArray path = qgetenv("PATH");
        // Put in front so that the bare name would be found there if the PATH were searched.
        qputenv("PATH", c("dl").toUtf8() + ':' + path);
        const ResolvedProgram resolved = ResolveProgram(program);
        const int code = WinExec(program + " x", kShowHidden);
        // The same command goes through a batch file as well, because its lines are resolved
        // separately from the command line given to WinExec.
        writeFile(c("b2/brimrun.bat"), (program + " x\r\n").toUtf8());
        const ProgramOutcome fromBatch = runToEnd(WinExec("C:\\B2\\BRIMRUN.BAT", kShowHidden));
        // Restored before the checks, as a failed one would return with the changed PATH still
        // set.
        qputenv("PATH", path);

        QCOMPARE(resolved.kind, ResolvedProgram::Kind::Refused);
        QCOMPARE(resolved.error, kExecFileNotFound);
        QVERIFY2(resolved.errorText.contains(program), qPrintable(resolved.errorText));
        QCOMPARE(code, kExecFileNotFound);
        QCOMPARE(fromBatch.ending, ProgramEnding::FailedToStart);
        QVERIFY(!QFile::exists(ran));
    }

    // A cabinet in C:\DL\X<break>C:\DL\EVIL SUB\, beside the executable C:\DL\EVIL: a line
    // split at the break would run it. Such a line is refused before anything runs; written
    // into brimrun.bat anyway, the planted program still never runs, and a carriage return
    // or a NUL in the file stops the whole batch before its first line.
    void linesWithBreaksNeverRun_data() {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("fault");
        // True where the cut also ends a line of a batch file. The file then holds two lines: the
        // first runs the tool, and the second starts with C:\DL\EVIL and must be refused.
        QTest::addColumn<bool>("batchRunsFirstPart");
        QTest::newRow("line feed") << "\n"
                                   << "it holds a line feed" << true;
        // Checked as a command line, the carriage return comes first and is the one reported. In
        // the batch file the pair is an ordinary line end, so the first part runs, unlike with a
        // lone carriage return.
        QTest::newRow("CR LF") << "\r\n"
                               << "it holds a carriage return" << true;
        QTest::newRow("carriage return") << "\r"
                                         << "it holds a carriage return" << false;
        QTest::newRow("NUL") << QString(QChar(0)) << "it holds a NUL character" << false;
    }
    void linesWithBreaksNeverRun() {
        QFETCH(QString, cut);
        QFETCH(QString, fault);
        QFETCH(bool, batchRunsFirstPart);
        const QString ran = plantEvil();
        const QString toolRan = c("tool-ran.txt");
        QFile::remove(toolRan);
        // Split at the blank, the text after the cut would name C:\DL\EVIL as the program, with
        // SUB\A.CAB as its argument.
        const QString cabinet = "C:\\DL\\X" + cut + "C:\\DL\\EVIL SUB\\A.CAB";
        const QString line = JoinCommandLine({"EXTRACT", "--to=" + toolRan, "/D", cabinet});

        QCOMPARE(CommandLineFault(cabinet), std::optional<QString>(fault));
        // The fault must survive quoting and joining, so that the finished line is refused as well
        // as the bare path.
        QCOMPARE(CommandLineFault(line), std::optional<QString>(fault));
        const ExecStart start = StartProgram(line, kShowHidden);
        QVERIFY(start.handle < 32);
        QVERIFY2(start.error.contains(fault), qPrintable(start.error));
        // Checked before the batch part below, which may create this file rightly.
        QVERIFY(!QFile::exists(toolRan));

        writeFile(c("b3/brimrun.bat"), (line + "\r\n").toUtf8());
        const int handle = WinExec("C:\\B3\\brimrun.bat", kShowHidden);
        // For a lone carriage return or a NUL, WinExec itself gives an error code, so not even the
        // sound beginning of the file runs.
        QCOMPARE(handle >= 32, batchRunsFirstPart);
        if (handle >= 32)
            QCOMPARE(runToEnd(handle).ending, ProgramEnding::FailedToStart);  // the second part
        QCOMPARE(QFile::exists(toolRan), batchRunsFirstPart);
        QVERIFY(!QFile::exists(ran));
    }

    void consoleShowsOutputAndClosesAtTheEnd() {
        QWidget owner;
        owner.show();
        const QString release = c("console-release");
        // The probe runs until this file exists. A leftover would let it end before the console
        // can be looked at.
        QFile::remove(release);
        const QString line =
            JoinCommandLine({"EXTRACT", "hello", "--err=oops", "--wait-for=" + release});
        const int handle = WinExec(line, kShowNormal, &owner);
        QVERIFY(handle >= 32);
        // A QPointer turns null when the window is deleted, which is how its closing is seen
        // further down.
        QPointer<ConsoleWindow> console = owner.findChild<ConsoleWindow*>();
        QVERIFY(console);
        QVERIFY(console->isWindow() && console->isVisible());
        QCOMPARE(console->windowTitle(), line);
        // Output arrives through the event loop, so the check is repeated until both are there:
        // "hello" from standard output and "oops" from the error output.
        QTRY_VERIFY(console->output().contains("hello") && console->output().contains("oops"));
        // Still running at this point, so the console showed the text during the run and not at
        // its end.
        QCOMPARE(GetModuleUsage(handle), 1);
        writeFile(release, "");
        QCOMPARE(runToEnd(handle).ending, ProgramEnding::Exited);
        // The window may be deleted in a later turn of the event loop than the one that saw the
        // program end, hence the repeated check.
        QTRY_VERIFY(console.isNull());

        // Hidden: no window at all.
        runToEnd(WinExec(JoinCommandLine({"EXTRACT", "x"}), kShowHidden, &owner));
        // The first console is known to be gone by now, so one found here would belong to the
        // hidden run.
        QVERIFY(!owner.findChild<ConsoleWindow*>());
    }
};

QTEST_MAIN(TestWinExec)
#include "test_win_exec.moc"
