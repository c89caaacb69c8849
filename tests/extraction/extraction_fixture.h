#pragma once

// What the extraction suites share: a drive C: over a temporary folder, cabinet sets made by
// the cabinet writer, their list file read into a main window with the selection, the list
// reader and the extraction job, and helpers to select rows and read the extracted files.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cabwriter/cab_writer.h"
#include "catalogue/catalogue_model.h"
#include "extraction/selection_window.h"

namespace brimlet::ui {
class MainWindow;
}
namespace brimlet::catalogue {
class ListFileCreator;
class ListFileReader;
}  // namespace brimlet::catalogue
namespace brimlet::app {
struct MainController;
}
namespace testsupport {
class MainWindowSetup;
class TempDriveC;
}  // namespace testsupport
namespace brimlet::extraction {
class ExtractionJob;
class FileSelection;
}  // namespace brimlet::extraction

namespace brimlet::platform {
class MessageSeamScope;
}

namespace extraction_test {

// The text of the first box the scope answered, or nothing (for failure messages).
QString FirstMessage(const brimlet::platform::MessageSeamScope& scope);

struct Entry {
    std::string name;  // as stored (UTF-8, '\' between folders)
    std::string data;
    int cabinet = 0;
};

// Cabinet index -> on-disk name; every cabinet holds the same number of entries.
struct CabinetSet {
    std::string folder;  // below C:\, e.g. "Disks"
    std::vector<std::string> cabinets;
    std::vector<Entry> entries;
};

// Three cabinets of a chain, two entries each, in "C:\Disks".
CabinetSet ThreeCabinetSet();

// Two cabinets of a chain in "C:\Disks", `perCabinet` entries each with names of about 40
// characters: 1,500 of them need about 60,000 characters of a command line.
CabinetSet LongNamesSet(int perCabinet);

// Variables that make this process's environment (which the tool inherits) take `bytes`
// more, for as long as the object lives; none longer than one string may be.
class EnvironmentPadding {
public:
    explicit EnvironmentPadding(qsizetype bytes);
    ~EnvironmentPadding();
    EnvironmentPadding(const EnvironmentPadding&) = delete;
    EnvironmentPadding& operator=(const EnvironmentPadding&) = delete;

private:
    QList<QByteArray> names_;
};

class Fixture {
public:
    Fixture();
    ~Fixture();

    std::filesystem::path c() const { return c_; }

    // Writes the cabinets (a chain when there are several) and returns their images.
    std::vector<cabwriter::CabinetImage> write(const CabinetSet& set);
    // Writes the set's list file (".caf" for a chain, ".ccf" for one cabinet) and reads it
    // into a new main window, with C:\<destination> (created) as the destination.
    void load(const CabinetSet& set, const QString& destination = QStringLiteral("Out"));

    brimlet::ui::MainWindow& window() { return *w_; }
    brimlet::app::MainController& controller();
    brimlet::extraction::FileSelection& selection() { return *selection_; }
    brimlet::catalogue::ListFileReader& reader() { return *reader_; }
    brimlet::catalogue::ListFileCreator& creator();
    brimlet::extraction::ExtractionJob& job() { return *job_; }

    // Puts the choosers on a cabinet for Read CAB Directory: the cabinet folder and file,
    // the list files into C:\lists, chained, not temporary, no console.
    void chooseCabinetForListing(const QString& folder, const QString& cabinet);

    // The active file list's row of an entry of a cabinet (-1 when none).
    int row(const std::string& name, int cabinet) const;
    // Selects entries through the list's click handling.
    void select(const std::vector<std::pair<std::string, int>>& entries);
    void selectAll();
    // Every row of a set of `perCabinet` entries a cabinet selected but each cabinet's first
    // entry, so that every cabinet runs by name.
    void selectAllButFirstOfEach(const CabinetSet& set, int perCabinet);
    // The rows selected in the active file list and in the cabinet list.
    std::vector<int> selectedRows() const;
    std::vector<int> selectedCabinets() const;

    // The main window is back in use after a job: enabled, normal pointer, no progress
    // window, no job running.
    bool jobEnded() const;

    // Every regular file below a native folder, as relative path -> contents.
    static std::map<std::string, std::string> filesBelow(const std::filesystem::path& dir);
    // The set's entries named, with '\' as '/', as they must be found after extraction.
    static std::map<std::string, std::string> expected(const CabinetSet& set,
                                                       const std::vector<int>& entryIndices);

private:
    std::unique_ptr<testsupport::TempDriveC> drive_;
    std::filesystem::path c_;
    std::unique_ptr<testsupport::MainWindowSetup> app_;
    brimlet::ui::MainWindow* w_ = nullptr;
    brimlet::extraction::FileSelection* selection_ = nullptr;
    brimlet::catalogue::ListFileReader* reader_ = nullptr;
    brimlet::extraction::ExtractionJob* job_ = nullptr;
};

}  // namespace extraction_test
