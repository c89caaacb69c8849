#pragma once

// What the main window does on its own: the file-type switch, the enabled state of the
// reading controls, the drive and directory choosers, the directory view on the right
// mouse button, and the wiring of the buttons to the jobs.

#include <QObject>
#include <QString>

#include <functional>

namespace brimlet::catalogue {
class ListFileReader;
}
namespace brimlet::extraction {
class FileSelection;
}

namespace brimlet::ui {

class DirectoryChooser;
class DriveChooser;
class MainWindow;

// The jobs the buttons start; each may be left empty.
struct MainWindowJobs {
    std::function<void()> createListFile;         // Read button in cabinet-file mode
    std::function<void()> confirmAndReadCabinet;  // double click in the file chooser
    std::function<void()> startExtraction;        // Extract button
    std::function<void()> aboutHandling;          // About button (and F1)
};

class MainWindowBehaviour : public QObject {
    Q_OBJECT
public:
    MainWindowBehaviour(MainWindow& window, extraction::FileSelection& selection,
                        catalogue::ListFileReader& reader, MainWindowJobs jobs);

    void SwitchFileType();
    void UpdateReadControls();
    // The Read button in list-file mode: reads the chosen list file.
    void ReadChosenListFile();

private:
    void followDrive(DriveChooser* drive, DirectoryChooser* dir, QString& lastGood,
                     bool suppressible);
    void directoryView(DirectoryChooser* chooser);
    bool listFileMode() const;

    MainWindow& w_;
    extraction::FileSelection& selection_;
    catalogue::ListFileReader& reader_;
    MainWindowJobs jobs_;
    QString lastGoodCabDrive_, lastGoodListDrive_, lastGoodExtractDrive_;
};

}  // namespace brimlet::ui
