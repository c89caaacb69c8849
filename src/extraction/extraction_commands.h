#pragma once

// The command lines of the extraction job, built without any window: the tool's path, the
// whole-cabinet lines and the per-cabinet lines that name the selected entries.
//
// The tool's path and the entry names are in upper case, the destination and the cabinet as
// the caller gives them (the job gives them in their case on disk), joined with single
// blanks:
//   C:\CABS\EXTRACT.EXE /Y /A /E /L C:\Out D:\Disks\set_01.cab       whole chain
//   C:\CABS\EXTRACT.EXE /Y /E /L C:\Out D:\Disks\set_01.cab          one cabinet
//   C:\CABS\EXTRACT.EXE /Y /L C:\Out D:\Disks\set_01.cab README.TXT SETUP.INF
// A path or name holding a blank or a double quote is quoted by the Windows rules that the
// platform splits command lines by (platform/command_line.h); other lines stay as above.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace brimlet::catalogue {
class CatalogueRows;
}

namespace brimlet::extraction {

// No extraction command line is longer than this; a longer group is split into runs.
inline constexpr int kMaxExtractionCommandLine = 32000;

// The cabinet folder with a backslash appended when it has none, then "EXTRACT.EXE", in the
// case the folder is given in.
QString ExtractToolPath(const QString& cabinetDirectory);

// One path or name as an extraction command line carries it: upper case, quoted if needed.
QString ExtractionArgument(QStringView text);

// The whole-cabinet line; `chained` adds "/A" (the cabinets that follow the first one).
QString WholeCabinetCommand(const QString& toolPath, const QString& destination,
                            const QString& cabinetPath, bool chained);

// The listing that checks a run's cabinets just before it: "/D", with "/A" when the run
// goes through the chain.
//   C:\CABS\EXTRACT.EXE /A /D D:\Disks\set_01.cab
QString ListingCheckCommand(const QString& toolPath, const QString& cabinetPath, bool chained);

// The selected entries of one cabinet: their names in upper case and their rows in the file
// list, both in row order.
struct NameGroup {
    QStringList names;
    std::vector<int> rows;
    bool empty() const { return rows.empty(); }
};

// One group per cabinet (indices 0 to cabinetCount - 1), filled from the selected rows in
// row order. A selected row whose cabinet index names no cabinet belongs to no group.
std::vector<NameGroup> BuildNameGroups(const catalogue::CatalogueRows& files, int cabinetCount);

// One run of the tool and the file-list rows it extracts.
struct ExtractionRun {
    QString commandLine;
    std::vector<int> rows;
};

// The runs that extract one group: normally one line naming every entry; when that line
// would be longer than maxLength, several lines of the same form, each as full as fits, in
// the group's order. A single name too long for any line still gets a run of its own (the
// tool then reports what it can). An empty group gives no run.
std::vector<ExtractionRun> SelectedFilesRuns(const QString& toolPath, const QString& destination,
                                             const QString& cabinetPath, const NameGroup& group,
                                             int maxLength = kMaxExtractionCommandLine);

}  // namespace brimlet::extraction
