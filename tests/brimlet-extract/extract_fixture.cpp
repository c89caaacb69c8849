/*
 * Runs the extraction tool as a child process and gives tests the means to prepare its input and
 * inspect its results. Both runTool overloads set up a QProcess, one with environment and folder,
 * the other with limits applied inside the child, and pass it to finishRun, which waits and
 * collects status and output. The remaining helpers build repeatable file contents, or turn
 * listings, files and folders into values that can be compared.
 */
#include "extract_fixture.h"

#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>

#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>
#include <random>
#include <sstream>

namespace extracttest {

QStringList ToolRun::errLines() const {
    return QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
}

QString toolPath() {
    return QStringLiteral(BRIMLET_EXTRACT_PATH);
}

// The pointers in argv lead into the buffers of words, so words must stay alive and unchanged
// while argv is in use. The closing null is what exec-style calls expect.
ToolArgv::ToolArgv(const QStringList& args) {
    words.push_back(toolPath().toLocal8Bit());
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
}

namespace {

// Starts the tool as `p` is set up (no standard input) and collects what it did.
ToolRun finishRun(QProcess& p, const QStringList& args) {
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(toolPath(), args);
    ToolRun r;
    // On a failed start or after 60 seconds the result goes back unfilled; a tool still running is
    // killed when the caller's QProcess is destroyed.
    if (!p.waitForFinished(60000))
        return r;
    // A crash becomes -1, which no normal exit can return.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace

ToolRun runTool(const QStringList& args, const QString& workDir, const QString& drives) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With drives empty, a BRIMLET_DRIVES inherited from the test's own environment stays in
    // force.
    if (!drives.isEmpty())
        env.insert("BRIMLET_DRIVES", drives);
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    return finishRun(p, args);
}

ToolRun runTool(const ChildSettings& settings, const QStringList& args) {
    cpu_set_t few;
    CPU_ZERO(&few);
    if (settings.cpus > 0) {
        cpu_set_t all;
        CPU_ZERO(&all);
        sched_getaffinity(0, sizeof all, &all);
        int taken = 0;
        // Picks only from CPUs this process may use: with 3, 5 and 7 allowed and cpus at 2, the
        // tool gets 3 and 5.
        for (int c = 0; c < CPU_SETSIZE && taken < settings.cpus; ++c) {
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &few);
                ++taken;
            }
        }
    }
    QProcess p;
    // Runs in the child between fork and exec, so it must keep to plain system calls. The captured
    // references hold because finishRun starts the process before this function returns.
    p.setChildProcessModifier([&settings, &few] {
        if (settings.cpus > 0)
            sched_setaffinity(0, sizeof few, &few);
        if (settings.openFiles > 0) {
            const rlimit lim{rlim_t(settings.openFiles), rlim_t(settings.openFiles)};
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        if (settings.workDirFd >= 0 && fchdir(settings.workDirFd) != 0)
            _exit(126);
        // The user id goes last: once it is given up, the right to change groups is gone. Status
        // 126 reports a failed setup.
        if (settings.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
    });
    return finishRun(p, args);
}

// Two leading digits mark a file row, whose name starts at column 40. A file row before any
// cabinet, or one with a single leading digit, goes to bad if given; other lines are skipped.
QList<ListedCabinet> convertListing(const QByteArray& listing, QStringList* bad) {
    QList<ListedCabinet> cabinets;
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        auto digit = [&](int i) { return line.size() > i && line[i].isDigit(); };
        if (line.startsWith(" Cabinet")) {
            cabinets.append({line.mid(9), {}});
        } else if (digit(0) && digit(1)) {
            if (cabinets.isEmpty()) {
                if (bad)
                    bad->append(line);
                continue;
            }
            cabinets.last().files.append(line.mid(40));
        } else if (digit(0) || (line.startsWith(' ') && digit(1))) {
            if (bad)
                bad->append(line);
        }
    }
    return cabinets;
}

// The standard fixes the output of mt19937, so a seed gives the same, hardly compressible bytes
// everywhere.
std::string noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

std::string wordy(size_t n, unsigned seed) {
    static const char* words[] = {"cabinet ",   "folder ",  "MSZIP ", "block ",   "data\n",
                                  "setup.inf ", "SYSTEM\\", "0123 ",  "deflate ", "window "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 10];
    // The last word usually overshoots n and is cut here.
    s.resize(n);
    return s;
}

// A file that cannot be opened reads as empty.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

cabwriter::CabFile file(std::string name, std::string data) {
    cabwriter::CabFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    return f;
}

QStringList entriesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes lists comparable.
    out.sort();
    return out;
}

}  // namespace extracttest
