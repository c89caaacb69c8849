#pragma once

// Creating a list file from a cabinet (with or without the cabinets chained to it): the
// cabinet tool prints the directory into a raw listing (".CAL") through the batch file
// "brimrun.bat", the listing is converted into a list file ("ccf" for one cabinet, "caf"
// with chained cabinets, "ctf" when temporary) and the list file is read into the catalogue.
//
// The job disables the main window and shows the hourglass from the start of the run to its
// end, whichever way it ends. A listing that fails (the tool cannot be started, ends with an
// error, or leaves no raw listing) is reported and leaves the catalogue as it was.

#include <QObject>
#include <QString>

namespace brimlet::ui {
class MainWindow;
}

namespace brimlet::catalogue {

class ListFileReader;
struct JobState;

// The names one job works with, from the main window's choosers and check boxes.
struct ListingNames {
    QString cabinetPath;     // cabinet directory, backslash, the chosen file name
    QString rawListing;      // list-file directory, backslash, base name, ".CAL"
    QString listFile;        // the raw listing with "ctf", "caf" or "ccf" for "CAL"
    QString commandLine;     // the tool's command line for the batch file
    bool temporary = false;  // the list file is deleted once it has been read
};

// Derives the names. The command line runs EXTRACT in the cabinet directory, "/A " when
// chained, "/D ", the cabinet and "> " the raw listing, all in upper case; a path holding a
// blank or a double quote is quoted, so C:\DISKS\EXTRACT /A /D C:\DISKS\SET_01.CAB >
// C:\LISTS\SET_01.CAL keeps that exact form.
ListingNames DeriveListingNames(const QString& cabinetDirectory, const QString& cabinetFile,
                                const QString& listDirectory, bool chained, bool temporary);

class ListFileCreator : public QObject {
    Q_OBJECT
public:
    // Owned by the main window; reads through `reader`.
    ListFileCreator(ui::MainWindow& window, ListFileReader& reader);

    // The whole job, from the inputs in the main window ("&Read CAB Directory" while the
    // file type is "Cabinet File").
    void CreateListFile();

    // A double click on a cabinet in the file chooser: asks "Start Reading Directory Now?"
    // and on OK presses the Read button. True when it was pressed.
    bool ConfirmAndRead();

private:
    void convert(const ListingNames& names, JobState& job);
    void reportListingFailure(const ListingNames& names, const QString& errorText);
    void reportFileProblem(const QString& what, const QString& path, const QString& why);

    ui::MainWindow& w_;
    ListFileReader& reader_;
};

}  // namespace brimlet::catalogue
