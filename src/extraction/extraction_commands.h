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

#include "platform/argument_limits.h"

namespace brimlet::catalogue {
class CatalogueRows;
}

namespace brimlet::extraction {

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

// The selected entries of one cabinet: their rows in the file list and, once read for the
// cabinet's runs (WithNames), their names in upper case, both in row order.
struct NameGroup {
    QStringList names;
    std::vector<int> rows;
    bool empty() const { return rows.empty(); }
};

// One group per cabinet (indices 0 to cabinetCount - 1), filled from the selected rows in
// row order, with the rows only: a group's names are read when its cabinet's turn comes, so
// that a million selected rows are never held as names all at once. A selected row whose
// cabinet index names no cabinet belongs to no group.
std::vector<NameGroup> BuildNameGroups(const catalogue::CatalogueRows& files, int cabinetCount);

// The group with the names of its rows, in upper case.
NameGroup WithNames(const catalogue::CatalogueRows& files, NameGroup group);

// One run of the tool and the file-list rows it extracts.
struct ExtractionRun {
    QString commandLine;
    std::vector<int> rows;
};

// The runs that extract one group (its names filled in): normally one line naming every
// entry; when the arguments after the program would take more than `limits` allows the
// program to be started with (platform/argument_limits.h: the system's limit less the
// environment), several lines of the same form, each as full as fits, in the group's order.
// A name too long for any line (longer than one argument may be) still gets a run of its
// own, which the system refuses to start: the job reports that run as failed. An empty group
// gives no run.
std::vector<ExtractionRun> SelectedFilesRuns(const QString& toolPath, const QString& destination,
                                             const QString& cabinetPath, const NameGroup& group,
                                             const platform::ArgumentLimits& limits);

}  // namespace brimlet::extraction
