#pragma once

// What the main window does on its own: the file-type switch, the enabled state of the
// reading controls, the drive and directory choosers, the directory view on the right
// mouse button, and the wiring of the buttons to the jobs.

#include <QObject>
#include <QString>

#include <functional>

namespace brimlet::jobs {
class JobControl;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {
class ListFileReader;
}  // namespace brimlet::catalogue
namespace brimlet::extraction {
class FileSelection;
}

namespace brimlet::ui {

class DirectoryChooser;
class DriveChooser;
class MainWindow;
class WindowPorts;

// The jobs the buttons start; each may be left empty.
struct MainWindowJobs {
    std::function<void()> createListFile;   // Read button in cabinet-file mode
    std::function<void()> startExtraction;  // Extract button
    std::function<void()> aboutHandling;    // About button (and F1)
};

class MainWindowBehaviour : public QObject {
    Q_OBJECT
public:
    MainWindowBehaviour(MainWindow& window, WindowPorts& ports, jobs::JobControl& jobs,
                        extraction::FileSelection& selection, catalogue::ListFileReader& reader,
                        MainWindowJobs buttons);

    void SwitchFileType();
    void UpdateReadControls();
    // The Read button in list-file mode: reads the chosen list file.
    void ReadChosenListFile();
    // A double click on a cabinet in the file chooser: asks "Start Reading Directory Now?"
    // and on OK presses the Read button. True when it was pressed.
    bool ConfirmAndRead();

private:
    void followDrive(DriveChooser* drive, DirectoryChooser* dir, QString& lastGood,
                     bool suppressible);
    void directoryView(DirectoryChooser* chooser);
    bool listFileMode() const;

    MainWindow& w_;
    WindowPorts& ports_;
    jobs::JobControl& jobs_;
    extraction::FileSelection& selection_;
    catalogue::ListFileReader& reader_;
    MainWindowJobs buttons_;
    QString lastGoodCabDrive_, lastGoodListDrive_, lastGoodExtractDrive_;
};

}  // namespace brimlet::ui
