#pragma once

// Helpers of the brimlet-extract tests: running the tool, reading its listing the way
// Brimlet's converter does, and fixture data.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "cabwriter/cab_writer.h"

namespace extracttest {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QStringList errLines() const;
};

QString toolPath();

// The tool's command line for execv(): its path, then `args`, then a null pointer. `argv`
// points into `words`, so the two live together.
struct ToolArgv {
    explicit ToolArgv(const QStringList& args);
    ToolArgv(const ToolArgv&) = delete;
    ToolArgv& operator=(const ToolArgv&) = delete;
    std::vector<QByteArray> words;
    std::vector<char*> argv;
};

// Runs brimlet-extract with `args` in `workDir`; `drives` sets BRIMLET_DRIVES when given.
ToolRun runTool(const QStringList& args, const QString& workDir = {}, const QString& drives = {});

// What the tool's process gets besides its arguments, set in the child before it starts.
struct ChildSettings {
    int cpus = 0;               // > 0: the first this many CPUs of this process (affinity)
    int openFiles = 0;          // > 0: RLIMIT_NOFILE
    int workDirFd = -1;         // >= 0: starts in this folder (fchdir), however deep it is
    bool unprivileged = false;  // run as nobody when the tests run as root
};
ToolRun runTool(const ChildSettings& settings, const QStringList& args);

struct ListedCabinet {
    QString name;
    QStringList files;
};

// Reads a listing as the converter does: " Cabinet" lines open a cabinet (name from
// character 10), lines whose first two characters are digits are files (name from character
// 41). Every line that is neither must not look like a file line; violations are returned
// in `bad`.
QList<ListedCabinet> convertListing(const QByteArray& listing, QStringList* bad = nullptr);

// Bytes that do not compress, from a seed.
std::string noise(size_t n, unsigned seed);
// Text that compresses well.
std::string wordy(size_t n, unsigned seed);

std::string readFile(const std::filesystem::path& p);

cabwriter::CabFile file(std::string name, std::string data);

// Every entry below dir (files, folders, links, hidden ones), relative with '/', sorted.
QStringList entriesBelow(const QString& dir);

}  // namespace extracttest
