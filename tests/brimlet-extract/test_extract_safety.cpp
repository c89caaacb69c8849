// Untrusted names: whatever a cabinet says, nothing is written outside the destination and
// no symbolic link is written through.
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

// Each test builds a small cabinet in a temporary folder, prepares a destination with something
// awkward in it or a cabinet with awkward names, and runs the tool as a child process. It then
// compares exit code, messages and the full listing of the destination with what the row expects,
// so a stray file fails a test as surely as an absent one. QtTest calls a slot ending in _data
// first and then the slot of the same name once for each row, which reads its columns with QFETCH.
// A row's values must therefore stand in the order and types of the columns.
class TestExtractSafety : public QObject {
    Q_OBJECT

private slots:
    void hostileNames_data();
    void hostileNames();
    void plantedSymlink_data();
    void plantedSymlink();
    void fileInTheWay();
    void folderInTheWay_data();
    void folderInTheWay();
    void pathConflicts_data();
    void pathConflicts();
    void unwritableDestination_data();
    void unwritableDestination();
    void staleTemporaries_data();
    void staleTemporaries();
};

namespace {

// Runs the tool with a terminal as its standard input, output and error (all three in `out`),
// answering `input` to whatever it asks.
int runOnTerminal(const QStringList& args, const QByteArray& input, QByteArray& out) {
    // Built before the fork, so that the child has nothing left to do but execv.
    ToolArgv command(args);
    int master = -1;
    // The child gets the terminal's slave side as descriptors 0, 1 and 2, while the parent keeps
    // the master. The three null pointers ask for no device name and for default terminal settings
    // and size.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execv(command.argv[0], command.argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // copied from the test process, and 127 then differs from the exit code a test expects.
        _exit(127);
    }
    // The answers are written before any question appears and wait in the terminal's input queue
    // until the tool reads them. With default settings the terminal also echoes them, so they can
    // turn up in `out`.
    if (write(master, input.constData(), size_t(input.size())) != input.size())
        return -1;
    char buf[512];
    // Reads to the end before waiting for the child: a tool that fills the terminal's buffer would
    // block, and waitpid with it. On Linux, reading the master fails with EIO once the last slave
    // descriptor is closed, so a negative result is the normal end here, just as 0 would be.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        out.append(buf, int(n));
    close(master);
    int status = 0;
    // A child ended by a signal has no exit code. It gives -1, which cannot be mistaken for a real
    // code between 0 and 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Each stored name in a cabinet folder of its own, so that several threads take them.
void writeSpread(const QStringList& stored, const QString& path) {
    CabinetLayout s;
    for (const QString& name : stored) {
        s.folders.push_back(CabFolder{});
        // The stored name doubles as the file's contents.
        s.files.push_back(file(name.toStdString(), name.toStdString()));
        // The index of the folder pushed two lines above: the first name gets folder 0, the second
        // folder 1, and so on.
        s.files.back().folder = int(s.folders.size() - 1);
    }
    writeFile(path.toStdString(), buildCabinet(s));
}

}  // namespace

// Rows pair a stored name with the place where its data must land. The rule behind the expected
// paths is that drives, leading separators, "." and ".." are dropped and what remains is joined
// below the destination.
void TestExtractSafety::hostileNames_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("landsAt");  // below the destination; empty: skipped
    QTest::newRow("parent folders") << QByteArray("..\\..\\evil.txt") << "evil.txt";
    QTest::newRow("parent folders, slashes") << QByteArray("../../evil.txt") << "evil.txt";
    QTest::newRow("absolute native") << QByteArray("/tmp/evil.txt") << "tmp/evil.txt";
    QTest::newRow("drive and root") << QByteArray("C:\\evil.txt") << "evil.txt";
    QTest::newRow("drive, relative") << QByteArray("C:..\\evil.txt") << "evil.txt";
    QTest::newRow("UNC") << QByteArray("\\\\server\\share\\evil.txt") << "server/share/evil.txt";
    // The ".." parts are dropped, not resolved. Resolving them would cancel "a", climb one level
    // above the destination and end in "b/evil.txt" there; dropping them leaves a/b/evil.txt.
    QTest::newRow("up inside the name") << QByteArray("a\\..\\..\\b\\evil.txt") << "a/b/evil.txt";
    QTest::newRow("dots and empties") << QByteArray(".\\\\.\\evil.txt") << "evil.txt";
    // Each control byte becomes one question mark, so two bytes give two.
    QTest::newRow("control characters") << QByteArray("ctl\x01\x1f.txt") << "ctl??.txt";
    QTest::newRow("raw 1252 bytes")
        << QByteArray("caf\xe9\xff.txt") << QString::fromUtf8("café\u00ff.txt");
    // Nothing is left of this name or the next once the parts are dropped, so there is no path to
    // write to.
    QTest::newRow("only parents") << QByteArray("..\\..") << "";
    QTest::newRow("only separators") << QByteArray("\\/\\") << "";
}

void TestExtractSafety::hostileNames() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, landsAt);
    QTemporaryDir tmp;  // <tmp>/cab.cab and the destination <tmp>/a/b/dest
    CabinetLayout s;
    s.files = {file(stored.toStdString(), "payload"), file("plain.txt", "plain")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    // The destination lies three levels down so that a climb stays inside the watched tree:
    // "..\..\evil.txt", if followed, would land at <tmp>/a/evil.txt and show up in the listing
    // below.
    const QString dest = tmp.filePath("a/b/dest");
    QVERIFY(QDir().mkpath(dest));
    ToolRun r = runTool({"/E", "/L", dest, tmp.filePath("cab.cab")}, dest);
    QCOMPARE(r.exitCode, 0);

    QStringList outside = entriesBelow(tmp.path());
    outside.removeIf([](const QString& e) { return e.startsWith("a/b/dest"); });
    // Outside the destination there may be only its two parent folders and the cabinet.
    QCOMPARE(outside, (QStringList{"a", "a/b", "cab.cab"}));
    QVERIFY(QFile::exists(dest + "/plain.txt"));
    // A name with nothing left is skipped with one warning. The exit code stays 0, and plain.txt,
    // stored after it, is still written.
    if (landsAt.isEmpty()) {
        QCOMPARE(entriesBelow(dest), QStringList{"plain.txt"});
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].startsWith("brimlet-extract: warning: "), r.err);
    } else {
        QVERIFY2(r.err.isEmpty(), r.err);
        QCOMPARE(readFile((dest + "/" + landsAt).toStdString()), std::string("payload"));
    }
}

// A link where a folder is needed makes the entry fail, even with /Y. A link where the file itself
// goes is no failure: /Y replaces the link, and without /Y it is kept.
void TestExtractSafety::plantedSymlink_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("link");  // planted in the destination, pointing outside
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("folder link") << QByteArray("sub\\x.txt") << "sub" << true << 1;
    QTest::newRow("deeper folder link") << QByteArray("d\\sub\\x.txt") << "d/sub" << true << 1;
    QTest::newRow("file link, /Y replaces the link") << QByteArray("x.txt") << "x.txt" << true << 0;
    QTest::newRow("file link, kept") << QByteArray("x.txt") << "x.txt" << false << 0;
}

void TestExtractSafety::plantedSymlink() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, link);
    QFETCH(bool, overwrite);
    QFETCH(int, exitCode);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file(stored.toStdString(), "payload")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString outside = tmp.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    writeFile((outside + "/x.txt").toStdString(), "precious");
    const QString dest = tmp.filePath("dest");
    // Makes the folder that holds the link, and the destination with it: dest for "sub", dest/d
    // for "d/sub". The link's own name must stay free for QFile::link.
    QVERIFY(QDir().mkpath(QFileInfo(dest + "/" + link).path()));
    // The suffix tells the two kinds of link apart. The outside file is named x.txt like the
    // stored one, so writing sub\x.txt through the folder link would overwrite "precious".
    const QString target = link.endsWith(".txt") ? outside + "/x.txt" : outside;
    QVERIFY(QFile::link(target, dest + "/" + link));

    QStringList args = {"/L", dest, tmp.filePath("cab.cab"), "*"};
    if (overwrite)
        args.prepend("/Y");
    ToolRun r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    // The listing would show a new file outside, and the contents checked next would show one that
    // was written through a link.
    QCOMPARE(entriesBelow(outside), QStringList{"x.txt"});
    QCOMPARE(readFile((outside + "/x.txt").toStdString()), std::string("precious"));
    // isSymLink looks at the link itself and not at its target. The object is made after the run,
    // so it cannot hold details cached from before.
    const QFileInfo placed(dest + "/" + link);
    if (exitCode == 1) {
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].contains("symbolic link"), r.err);
        QVERIFY(placed.isSymLink());
    } else if (overwrite) {
        QVERIFY(!placed.isSymLink());
        QCOMPARE(readFile(placed.filePath().toStdString()), std::string("payload"));
    } else {
        QVERIFY(placed.isSymLink());
        // value(0) gives an empty string when there are no error lines, so the check fails in the
        // ordinary way where an index would be out of range.
        QVERIFY(r.errLines().value(0).startsWith("brimlet-extract: warning: x.txt"));
    }
}

// A plain file where a stored folder goes: the message says that it is a file.
void TestExtractSafety::fileInTheWay() {
    QTemporaryDir tmp;
    CabinetLayout s;
    // y.txt comes after the entry that fails and must still be written, although the exit code is
    // 1.
    s.files = {file("sub\\x.txt", "payload"), file("y.txt", "y")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString dest = tmp.filePath("dest");
    QVERIFY(QDir().mkpath(dest));
    writeFile((dest + "/sub").toStdString(), "a file");
    ToolRun r = runTool({"/E", "/L", dest, tmp.filePath("cab.cab")});
    QCOMPARE(r.exitCode, 1);
    // The message gives the stored name with its backslash first, then the part of the path that
    // is in the way.
    QCOMPARE(r.errLines(),
             QStringList{"brimlet-extract: sub\\x.txt: sub: is a file, not a folder"});
    QCOMPARE(entriesBelow(dest), (QStringList{"sub", "y.txt"}));
}

// A folder where a file goes: neither kept as if it were the file nor replaced, with or
// without /Y, asked on a terminal or not; the message says what is in the way.
void TestExtractSafety::folderInTheWay_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("terminal");
    for (bool terminal : {false, true}) {
        const QString on = terminal ? ", on a terminal" : "";
        QTest::newRow(qPrintable("without /Y" + on)) << false << terminal;
        QTest::newRow(qPrintable("with /Y" + on)) << true << terminal;
    }
}

void TestExtractSafety::folderInTheWay() {
    QFETCH(bool, overwrite);
    QFETCH(bool, terminal);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("x.txt", "payload"), file("y.txt", "y")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString dest = tmp.filePath("dest");
    // The folder takes the file's name and holds a file of its own, so that removing, replacing or
    // emptying it would show in the listing or the contents.
    QVERIFY(QDir().mkpath(dest + "/x.txt"));
    writeFile((dest + "/x.txt/keep").toStdString(), "kept");
    QStringList args = {"/E", "/L", dest, tmp.filePath("cab.cab")};
    if (overwrite)
        args.prepend("/Y");
    const QString message = "brimlet-extract: x.txt: a folder of that name is in the way";
    if (terminal) {
        QByteArray seen;
        // The two "n" answers keep the tool from waiting forever should it ask after all; that no
        // question came is checked below.
        QCOMPARE(runOnTerminal(args, "n\nn\n", seen), 1);
        // Searched for, not compared whole, because the terminal mixes both output streams with
        // the echoed answers and ends lines with a carriage return as well.
        QVERIFY2(seen.contains(message.toUtf8()), seen);
        QVERIFY2(!seen.contains("Overwrite"), seen);
    } else {
        ToolRun r = runTool(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errLines(), QStringList{message});
        QVERIFY(!r.out.contains("Extracted x.txt"));
    }
    QCOMPARE(entriesBelow(dest), (QStringList{"x.txt", "x.txt/keep", "y.txt"}));
    QCOMPARE(readFile((dest + "/x.txt/keep").toStdString()), std::string("kept"));
}

// Entries that need one path both as a file and as a folder (case ignored, as folders are
// merged): settled in cabinet order before any thread starts. The first is written, each later
// one fails with a message that names the earlier one, on one CPU as on many, every run.
void TestExtractSafety::pathConflicts_data() {
    QTest::addColumn<QStringList>("stored");  // in cabinet order
    QTest::addColumn<QStringList>("below");   // what the destination holds afterwards
    QTest::addColumn<QStringList>("failed");  // "later entry|the earlier entry it names"
    QTest::addColumn<int>("cpus");
    for (int cpus : {1, 0}) {
        const QString on = cpus == 1 ? ", one CPU" : ", all CPUs";
        QTest::newRow(qPrintable("file, then a file below it" + on))
            << QStringList{"a", "a\\b"} << QStringList{"a"} << QStringList{"a\\b|a"} << cpus;
        QTest::newRow(qPrintable("file below it, then the file" + on))
            << QStringList{"a\\b", "a"} << QStringList{"a", "a/b"} << QStringList{"a|a\\b"} << cpus;
        QTest::newRow(qPrintable("case differs" + on))
            << QStringList{"A", "a\\b"} << QStringList{"A"} << QStringList{"a\\b|A"} << cpus;
        // The first entry needs folders a and a/B. The second is a file at A/b, which is a/B once
        // case is ignored, so it fails.
        QTest::newRow(qPrintable("case differs, deeper" + on))
            << QStringList{"a\\B\\c", "A\\b"} << QStringList{"a", "a/B", "a/B/c"}
            << QStringList{"A\\b|a\\B\\c"} << cpus;
        // Both later entries name a\b\c. The entry a\b has itself failed by the time "a" is
        // judged, so it cannot be the one named.
        QTest::newRow(qPrintable("three levels" + on))
            << QStringList{"a\\b\\c", "a\\b", "a"} << QStringList{"a", "a/b", "a/b/c"}
            << QStringList{"a\\b|a\\b\\c", "a|a\\b\\c"} << cpus;
        // "a" fails because a\b needs it as a folder. Had it still claimed the path as a file, a\c
        // would fail too; instead a\c joins a\b in the folder.
        QTest::newRow(qPrintable("an entry that fails claims nothing" + on))
            << QStringList{"a\\b", "a", "a\\c"} << QStringList{"a", "a/b", "a/c"}
            << QStringList{"a|a\\b"} << cpus;
    }
}

void TestExtractSafety::pathConflicts() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, below);
    QFETCH(QStringList, failed);
    QFETCH(int, cpus);
    QTemporaryDir tmp;
    writeSpread(stored, tmp.filePath("cab.cab"));
    for (int run = 0; run < 6; ++run) {
        // A new destination for each run, since files left by the run before would change the
        // outcome. The cabinet is written once and shared by the six runs.
        const QString dest = tmp.filePath(QString("dest%1").arg(run));
        ChildSettings child;
        child.cpus = cpus;
        ToolRun r = runTool(child, {"/E", "/L", dest, tmp.filePath("cab.cab")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(entriesBelow(dest), below);
        const QStringList err = r.errLines();
        // The count is compared first, because the loop below only shows that the expected
        // messages are there and would not notice an extra one.
        QCOMPARE(err.size(), failed.size());
        for (const QString& pair : failed) {
            // For "a\b|a" this gives the later entry a\b and the earlier entry a.
            const QString later = pair.section('|', 0, 0), earlier = pair.section('|', 1);
            // The colon after the name keeps "a" from matching a message about a\b. The wording
            // between this start and the end is left open.
            const QString start = "brimlet-extract: " + later + ": cannot be extracted: ";
            const QString end = "(the earlier entry " + earlier + ")";
            QVERIFY2(std::any_of(
                         err.begin(), err.end(),
                         [&](const QString& e) { return e.startsWith(start) && e.endsWith(end); }),
                     r.err);
        }
        QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), stored.size() - failed.size());
        // An entry refused for a conflict must not even be announced. With three stored and two
        // failing, exactly one "Extracting" and one "Extracted" line may appear.
        QCOMPARE(QString::fromUtf8(r.out).count("Extracting "), stored.size() - failed.size());
    }
}

// A destination that cannot be made: the message gives the reason the folder could not be
// created, not that it is missing afterwards.
void TestExtractSafety::unwritableDestination_data() {
    QTest::addColumn<QString>("below");  // the destination, below a folder nobody may write
    QTest::newRow("its parent is not writable") << "new";
    QTest::newRow("two levels to make") << "new/deeper";
}

void TestExtractSafety::unwritableDestination() {
    QFETCH(QString, below);
    QTemporaryDir tmp;
    // QTemporaryDir makes its folder for the owner alone. The tool runs as another user when the
    // test is run by root, so others need to read and enter the folder to reach the cabinet.
    QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    CabinetLayout s;
    s.files = {file("x.txt", "payload")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString locked = tmp.filePath("locked");
    QVERIFY(QDir().mkpath(locked));
    // Write permission goes only after the folder exists. The owner loses it too, so the test also
    // holds when it is not run by root.
    QVERIFY(QFile::setPermissions(
        locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ChildSettings child;
    child.unprivileged = true;  // root could write there
    const QString dest = locked + "/" + below;
    ToolRun r = runTool(child, {"/E", "/L", dest, tmp.filePath("cab.cab")});
    QCOMPARE(r.exitCode, 1);
    // With "new/deeper" the first level, "new", already fails, yet the message names the whole
    // destination together with the system's reason.
    QCOMPARE(r.errLines(),
             QStringList{"brimlet-extract: " + dest +
                         ": cannot create the destination folder (Permission denied)"});
    QVERIFY(r.out.isEmpty());
}

// Hidden temporary files that a run killed on a file system without nameless files leaves
// behind: the next run into that folder removes those of processes that are gone, and leaves
// everything else alone.
void TestExtractSafety::staleTemporaries_data() {
    // A file is removed only if its name has the exact pattern, its process is gone and it is a
    // plain file. Each row that must be kept breaks one of these conditions.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // "file", "link" (to a file outside), "folder"
    QTest::addColumn<bool>("removed");
    const QString gone = "99999999";  // above any pid_max: no such process
    // The test process waits while the tool runs, so its own number stands for a process that is
    // alive.
    const QString self = QString::number(getpid());
    QTest::newRow("process gone") << ".brimlet-extract-" + gone + "-0.tmp"
                                  << "file" << true;
    QTest::newRow("process gone, later number") << ".brimlet-extract-" + gone + "-4711.tmp"
                                                << "file" << true;
    QTest::newRow("process alive") << ".brimlet-extract-" + self + "-0.tmp"
                                   << "file" << false;
    // Process 1 exists, but an ordinary user may not signal it. Being refused must count as alive,
    // not as gone.
    QTest::newRow("process of another user") << ".brimlet-extract-1-0.tmp"
                                             << "file" << false;  // the tool runs as nobody
    QTest::newRow("a link") << ".brimlet-extract-" + gone + "-1.tmp"
                            << "link" << false;
    QTest::newRow("a folder") << ".brimlet-extract-" + gone + "-2.tmp"
                              << "folder" << false;
    // From here on the names come close to the pattern but miss it in one place: the ending, the
    // number, the process id or the leading dot.
    QTest::newRow("other suffix") << ".brimlet-extract-" + gone + "-3.tmp.keep"
                                  << "file" << false;
    QTest::newRow("no number") << ".brimlet-extract-" + gone + "-.tmp"
                               << "file" << false;
    QTest::newRow("not a pid") << ".brimlet-extract-x1-3.tmp"
                               << "file" << false;
    QTest::newRow("not hidden") << "brimlet-extract-" + gone + "-3.tmp"
                                << "file" << false;
}

void TestExtractSafety::staleTemporaries() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir tmp;
    QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    CabinetLayout s;
    // One file for the destination itself and one for sub, so the run writes into both; "other"
    // gets nothing.
    s.files = {file("new.txt", "new"), file("sub\\new.txt", "new too")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    writeFile(tmp.filePath("outside").toStdString(), "precious");
    const QString dest = tmp.filePath("dest");
    QVERIFY(QDir().mkpath(dest + "/sub"));
    QVERIFY(QDir().mkpath(dest + "/other"));
    // The same leftover is planted three times. The empty string stands for the destination
    // itself.
    for (const QString& folder : {QString(), QString("sub/"), QString("other/")}) {
        const QString path = dest + "/" + folder + name;
        if (kind == "file")
            writeFile(path.toStdString(), std::string(5000, 't'));
        if (kind == "link")
            QVERIFY(QFile::link(tmp.filePath("outside"), path));
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
    }
    // When root runs the test, the new folders belong to root, and the tool, running as nobody
    // (65534), could not write or delete in them. Without root chown may fail, and the second half
    // of the condition lets the test go on.
    QVERIFY(chown(qPrintable(dest), 65534, 65534) == 0 || geteuid() != 0);
    QVERIFY(chown(qPrintable(dest + "/sub"), 65534, 65534) == 0 || geteuid() != 0);
    ChildSettings child;
    child.unprivileged = true;
    ToolRun r = runTool(child, {"/E", "/L", dest, tmp.filePath("cab.cab")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err);
    QCOMPARE(readFile((dest + "/sub/new.txt").toStdString()), std::string("new too"));
    QStringList expected = {"new.txt", "other", "sub", "sub/new.txt"};
    // The folders the run writes into are cleaned; a folder it does not write into is not.
    expected << "other/" + name;
    // A leftover that is removed leaves five entries: the four above and the copy in "other". One
    // that is kept adds two more, making seven.
    if (!removed)
        expected << name << "sub/" + name;
    // The lists are compared position by position, and the planted names were appended at the end.
    expected.sort();
    QCOMPARE(entriesBelow(dest), expected);
    // Matters for the link row: cleaning up must not reach through the link to the file it points
    // to.
    QCOMPARE(readFile(tmp.filePath("outside").toStdString()), std::string("precious"));
}

// Supplies a main function without a GUI application, so no display is needed. The class with
// Q_OBJECT is declared in this source file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestExtractSafety)
#include "test_extract_safety.moc"
