// What a caller sees of a run and what the run needs of the process: progress lines that reach
// a pipe as they happen (also when the run is killed), a descriptor limit far below the number
// of files, and a working folder too deep for a path.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

class TestExtractOutput : public QObject {
    Q_OBJECT

private slots:
    void progressReachesAPipe_data();
    void progressReachesAPipe();
    void fewDescriptors_data();
    void fewDescriptors();
    void deepWorkingFolder_data();
    void deepWorkingFolder();
};

namespace {

// The tool with its standard output and error on pipes of their own, so that a test can read
// one and leave the other full.
struct Spawned {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

Spawned spawnTool(const QStringList& args, int cpus) {
    ToolArgv command(args);
    int out[2], err[2];
    Spawned s;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return s;
    s.pid = fork();
    if (s.pid == 0) {
        if (cpus == 1) {
            cpu_set_t one;
            CPU_ZERO(&one);
            sched_getaffinity(0, sizeof one, &one);
            int first = 0;
            while (!CPU_ISSET(first, &one))
                ++first;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(command.argv[0], command.argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    s.out = out[0];
    s.err = err[0];
    return s;
}

// Reads `fd` into `seen` until it holds `wanted`; false at the end of the data or at the
// deadline.
bool readUntil(int fd, QByteArray& seen, const QByteArray& wanted, QDeadlineTimer deadline) {
    while (!seen.contains(wanted)) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(deadline.remainingTime()));
        if (ready <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, int(n));
    }
    return true;
}

}  // namespace

// A caller reads the progress lines while the run goes on. Here the run is held: after a large
// file and a small one, thousands of entries with empty names each give a warning, more than
// the error pipe holds, and nobody reads it. The lines of the files in place must arrive all
// the same, and a signal that ends the run loses none of them.
void TestExtractOutput::progressReachesAPipe_data() {
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("signal");
    for (int cpus : {1, 0}) {
        const QString on = cpus == 1 ? "one CPU, " : "all CPUs, ";
        QTest::newRow(qPrintable(on + "SIGKILL")) << cpus << int(SIGKILL);
        QTest::newRow(qPrintable(on + "SIGTERM")) << cpus << int(SIGTERM);
        QTest::newRow(qPrintable(on + "SIGINT")) << cpus << int(SIGINT);
        QTest::newRow(qPrintable(on + "SIGHUP")) << cpus << int(SIGHUP);
    }
}

void TestExtractOutput::progressReachesAPipe() {
    QFETCH(int, cpus);
    QFETCH(int, signal);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("big.bin", wordy(3000000, 1)), file("a.txt", "a")};
    for (int i = 0; i < 5000; ++i)
        s.files.push_back(file("\\", ""));
    s.files.push_back(file("z.txt", "z"));
    s.cabinetNames = {"hold.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString dest = tmp.filePath("dest");
    Spawned tool = spawnTool({"/E", "/L", dest, tmp.filePath("hold.cab")}, cpus);
    QVERIFY(tool.pid > 0);
    const QDeadlineTimer deadline(30000);
    QByteArray out, err;
    const bool lines = readUntil(tool.out, out, "Extracted big.bin\n", deadline);
    // Once warnings come, the files before them are done with.
    const bool held = lines && readUntil(tool.err, err, "warning", deadline);
    kill(tool.pid, signal);
    readUntil(tool.out, out, "\n(never)", QDeadlineTimer(30000));
    close(tool.out);
    close(tool.err);
    int status = 0;
    QCOMPARE(waitpid(tool.pid, &status, 0), tool.pid);
    QVERIFY2(lines, out.isEmpty() ? "no line before the end" : out.constData());
    QVERIFY(held);
    QVERIFY(out.startsWith("Extracting big.bin\nExtracted big.bin\n"));
    QVERIFY(WIFSIGNALED(status));
    // Every file in place was reported, and nothing else.
    QStringList placed = entriesBelow(dest).filter(QRegularExpression("^[^.]"));
    QStringList reported;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("Extracted "))
            reported << QString::fromUtf8(line.mid(10));
    }
    reported.sort();
    QCOMPARE(reported, placed);
}

// 30,000 small files under a limit of 32 descriptors: every file is written, on one CPU as
// on many, in one folder or spread over 300 folders that the files take in turn.
void TestExtractOutput::fewDescriptors_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("cpus");
    for (int cpus : {1, 0}) {
        const QString on = cpus == 1 ? ", one CPU" : ", all CPUs";
        QTest::newRow(qPrintable("one folder" + on)) << 1 << cpus;
        QTest::newRow(qPrintable("300 folders in turn" + on)) << 300 << cpus;
    }
}

void TestExtractOutput::fewDescriptors() {
    QFETCH(int, folders);
    QFETCH(int, cpus);
    constexpr int kFiles = 30000;
    QTemporaryDir tmp;
    CabinetLayout s;
    s.folders = {CabFolder{}, CabFolder{}, CabFolder{}, CabFolder{}};
    for (int i = 0; i < kFiles; ++i) {
        // Built with QString: GCC 12 warns falsely (-Wrestrict) about "d" + to_string(n).
        const QString dir = folders > 1 ? QString("d%1\\").arg(i % folders) : QString();
        const QString name = dir + QString("f%1").arg(i);
        s.files.push_back(file(name.toStdString(), wordy(size_t(10 + i % 90), unsigned(i))));
        s.files.back().folder = i * 4 / kFiles;
    }
    s.cabinetNames = {"many.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    ChildSettings child;
    child.cpus = cpus;
    child.openFiles = 32;
    const QString dest = tmp.filePath("dest");
    ToolRun r = runTool(child, {"/E", "/L", dest, tmp.filePath("many.cab")});
    QVERIFY2(r.err.isEmpty(), r.err.left(400));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out).count("Extracted "), kFiles);
    int written = 0;
    for (QDirIterator it(dest, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++written;
    QCOMPARE(written, kFiles);
    QVERIFY(readFile((dest + "/" + (folders > 1 ? "d7/" : "") + "f1207").toStdString()) ==
            s.files[1207].data);
}

namespace {

// Removes everything below the open folder `dir`, by descriptor: paths would be too long.
void removeBelow(int dir) {
    DIR* d = fdopendir(dup(dir));
    if (!d)
        return;
    for (dirent* e; (e = readdir(d));) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0) {
                removeBelow(sub);
                close(sub);
            }
            unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dir, name.c_str(), 0);
        }
    }
    closedir(d);
}

std::string readAt(int dir, const char* path) {
    const int fd = openat(dir, path, O_RDONLY);
    std::string bytes;
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
        bytes.append(buf, size_t(n));
    if (fd >= 0)
        close(fd);
    return bytes;
}

}  // namespace

// The working folder lies deeper than a path may be long (4,096 bytes): a destination and a
// cabinet given relative to it are still found and written.
void TestExtractOutput::deepWorkingFolder_data() {
    QTest::addColumn<QStringList>("args");  // "CAB" stands for the cabinet's full path
    QTest::addColumn<QString>("landsAt");   // below the working folder
    QTest::newRow("/L .") << QStringList{"/E", "/L", ".", "CAB"} << "x/y.txt";
    QTest::newRow("no /L") << QStringList{"/E", "CAB"} << "x/y.txt";
    QTest::newRow("relative /L") << QStringList{"/E", "/L", "out/new", "CAB"} << "out/new/x/y.txt";
    QTest::newRow("relative cabinet") << QStringList{"/E", "deep.cab"} << "x/y.txt";
}

void TestExtractOutput::deepWorkingFolder() {
    QFETCH(QStringList, args);
    QFETCH(QString, landsAt);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("x\\y.txt", "deep payload")};
    const std::string cab = buildCabinet(s);
    writeFile(tmp.filePath("deep.cab").toStdString(), cab);
    const int top = open(qPrintable(tmp.path()), O_RDONLY | O_DIRECTORY);
    QVERIFY(top >= 0);
    int deep = dup(top);
    for (int level = 0; level < 24; ++level) {  // 24 x 201 bytes
        const std::string name = std::string(200, 'd') + char('a' + level);
        QVERIFY(mkdirat(deep, name.c_str(), 0755) == 0);
        const int next = openat(deep, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(deep);
        deep = next;
        QVERIFY(deep >= 0);
    }
    const int copy = openat(deep, "deep.cab", O_WRONLY | O_CREAT, 0644);
    QCOMPARE(write(copy, cab.data(), cab.size()), ssize_t(cab.size()));
    close(copy);
    args.replaceInStrings("CAB", tmp.filePath("deep.cab"));
    ChildSettings child;
    child.workDirFd = deep;
    ToolRun r = runTool(child, args);
    const std::string landed = readAt(deep, qPrintable(landsAt));
    close(deep);
    removeBelow(top);
    close(top);
    QVERIFY2(r.err.isEmpty(), r.err.right(300));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(landed, std::string("deep payload"));
}

QTEST_GUILESS_MAIN(TestExtractOutput)
#include "test_extract_output.moc"
