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
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "catalogue/listing_converter.h"
#include "jobs/job_scope.h"

namespace brimlet::jobs {
class CommandRun;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {

class ListFileReader;

// What the user chose for a listing, as the main window gives it.
struct ListingRequest {
    QString cabinetDirectory;  // DOS form
    QString cabinetFile;       // the chosen file name, or empty
    QString listDirectory;     // DOS form
    bool chained = false;      // "Incl. Chained CABs"
    bool temporary = false;    // "Temporary List File"
    bool showConsole = false;  // "Show DOS-Window" for the listing
};

// The names one job works with, from the main window's choosers and check boxes.
struct ListingNames {
    QString cabinetPath;     // cabinet directory, backslash, the chosen file name
    QString rawListing;      // list-file directory, backslash, base name, ".CAL"
    QString listFile;        // the raw listing with "ctf", "caf" or "ccf" for "CAL"
    QString commandLine;     // the tool's command line for the batch file
    bool temporary = false;  // the list file is deleted once it has been read
};

// Derives the names. The command line runs EXTRACT in the cabinet directory, "/A " when
// chained, "/D ", the cabinet and "> " the raw listing; the cabinet and the list-file folder
// are written in their case on disk (helpers::DiskCase), the rest in upper case; a path
// holding a blank, a double quote or a '>' is quoted, so C:\DISKS\EXTRACT /A /D
// C:\Disks\set_01.cab > C:\Lists\SET_01.CAL keeps that exact form.
ListingNames DeriveListingNames(const QString& cabinetDirectory, const QString& cabinetFile,
                                const QString& listDirectory, bool chained, bool temporary);

class ListFileCreator : public QObject {
    Q_OBJECT
public:
    using RequestSource = std::function<ListingRequest()>;

    // Reads through `reader`; `request` gives the user's choices when a job starts.
    ListFileCreator(jobs::JobControl& jobs, jobs::JobWindow& window, ListFileReader& reader,
                    RequestSource request, QObject* parent = nullptr);

    ~ListFileCreator() override;

    // The whole job ("&Read CAB Directory" while the file type is "Cabinet File"); does
    // nothing while another job runs. It goes on from the event loop after this returns:
    // the tool's listing runs, and its end is met by the conversion and the read.
    void CreateListFile();
    bool running() const { return job_.has_value(); }

signals:
    // The job has ended (its scope too), whichever way.
    void finished();

private:
    // Writes the batch file and starts the tool; false when nothing was started.
    bool run(const ListingRequest& request);
    // The tool's end: the listing checked, converted and read.
    void listingEnded();
    // The listing converted in slices from a zero-time timer, then written and read.
    void startConversion();
    void conversionSlice();
    void conversionEnded(bool complete);
    // The reader's end: this job's end when the read was its last step.
    void readEnded();
    void reportFileProblem(const QString& what, const QString& path, const QString& why);
    void endJob();

    jobs::JobControl& jobs_;
    jobs::JobWindow& window_;
    ListFileReader& reader_;
    QPointer<ListFileReader> readerAlive_;
    RequestSource request_;
    std::optional<jobs::JobScope> job_;
    jobs::CommandRun* run_;  // a child
    ListingNames names_;     // of the running job
    QString batch_;
    QTimer slices_;
    QByteArray rawListing_;
    std::optional<ListingConversion> conversion_;
    qint64 linesConverted_ = 0;
    qint64 lastStep_ = 0;
    bool conversionDone_ = false;
    bool reading_ = false;  // the list file is being read into the catalogue
};

}  // namespace brimlet::catalogue
