#pragma once

// Reading a list file into the catalogue: the cabinet list (names in upper case, in file
// order) and the active file list (entry names sorted without regard to case, each row
// carrying its cabinet index), with the progress window for long lists and Abort.
//
// A read is a job on the event loop: it reads and sorts in slices of a few milliseconds
// from a zero-time timer, so that Abort, a close request, a second click or a handed-over
// file are met between two slices; finished() tells its end.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "catalogue/list_file_body.h"

namespace brimlet::jobs {
class JobControl;
class JobScope;
class JobWindow;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {

class CatalogueRows;
class CatalogueWindow;

class ListFileReader : public QObject {
    Q_OBJECT
public:
    ListFileReader(jobs::JobControl& jobs, jobs::JobWindow& window, CatalogueWindow& catalogue,
                   QObject* parent = nullptr);

    ~ListFileReader() override;

    // Reads a list file (DOS-form path) as a job of its own; does nothing while another job
    // runs. The progress window is shown when asked for or for lists of more than 250
    // entries; it is unloaded at the end in any case. A file that cannot be read, or has no
    // header, is reported and leaves an empty catalogue; one with a line far longer than any
    // list-file line, or too large for the memory left, is reported and leaves the catalogue
    // as it was. The read goes on from the event loop after this returns.
    void ReadListFile(const QString& path, bool showProgress);
    // The same within a job that is running already (list-file creation), for a list file
    // whose bytes are at hand, as they were just written to `path`: they are not read back
    // from the disk. The job must last until finished().
    void ReadListFile(jobs::JobScope& job, const QString& path, QByteArray bytes,
                      bool showProgress);
    bool running() const { return read_ != nullptr; }
    // Drops a read under way without its end, for the owner of the job it runs in, when
    // that owner is destroyed with the program ending.
    void AbandonRead();

    // The first cabinet's path from the last list file read (also an aborted one).
    QString CurrentCabinetPath;
    // While set, changes of the cabinet drive and directory choosers are not passed on.
    bool SuppressChooserChange = false;

signals:
    // The read has ended, whichever way (its own job scope too).
    void finished();

private:
    struct Previous;
    struct Read;

    void clearCatalogue();
    // A stop box, the progress window gone first; the catalogue is left as it is.
    void reportStop(const QString& text);
    // A file that cannot be read or is no list file: the catalogue emptied, then the box.
    void reportUnreadable(const QString& path, const QString& reason);
    // The census of the read's file on disk, then begin(); false when nothing is to be read.
    bool readFile();
    // Checks the header of the text `bytes` gives (or, for a file read block by block, of
    // its first line), takes the rows' room and the catalogue aside and starts the slices.
    // False when nothing is to be read.
    bool begin(const std::function<QByteArray()>& bytes);
    void slice();
    // One slice's work; true when the read is complete or given up.
    bool work();
    void install();
    // The memory ran out: what the read changed put back, the user told. Before the read
    // has begun that is all of it; later the lists stay empty.
    void restore();
    void end();
    // The cabinet choosers onto the folder of CurrentCabinetPath, when it exists.
    void followCabinetFolder();
    // The progress window for the read, its status line by the list file's extension.
    void prepareProgress(jobs::JobScope& job, const QString& path);

    jobs::JobControl& jobs_;
    jobs::JobWindow& window_;
    CatalogueWindow& catalogue_;
    std::unique_ptr<Read> read_;
    QTimer slices_;
};

}  // namespace brimlet::catalogue
