#pragma once

// Reading a list file into the catalogue: the cabinet list (names in upper case, in file
// order) and the active file list (entry names sorted without regard to case, each row
// carrying its cabinet index), with the progress window for long lists and Abort.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

namespace brimlet::jobs {
class JobControl;
class JobScope;
class JobWindow;
}  // namespace brimlet::jobs
namespace brimlet::catalogue {

class CatalogueRows;
class CatalogueWindow;

// Fills rows from a list file's text, everything after the header line: cabinet names go to
// `cabinets` (upper case), file lines to `files` (unsorted). A line that is neither kind is
// skipped. `keepGoing` is asked between lines, at most every few milliseconds of work, and
// reading stops when it returns false. Returns false when stopped. The text is UTF-8 (as
// ListFileTextAsUtf8 gives it) or, in the second form, decoded.
bool ParseListFileBody(QByteArrayView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing);
bool ParseListFileBody(QStringView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing);

class ListFileReader : public QObject {
    Q_OBJECT
public:
    ListFileReader(jobs::JobControl& jobs, jobs::JobWindow& window, CatalogueWindow& catalogue,
                   QObject* parent = nullptr);

    // Reads a list file (DOS-form path) as a job of its own; does nothing while another job
    // runs. The progress window is shown when asked for or for lists of more than 250
    // entries; it is unloaded at the end in any case. A file that cannot be read, or has no
    // header, is reported and leaves an empty catalogue; one with a line far longer than any
    // list-file line, or too large for the memory left, is reported and leaves the catalogue
    // as it was.
    void ReadListFile(const QString& path, bool showProgress);
    // The same within a job that is running already (list-file creation).
    void ReadListFile(jobs::JobScope& job, const QString& path, bool showProgress);
    // The same for a list file whose bytes are at hand, as they were just written to `path`:
    // they are not read back from the disk.
    void ReadListFile(jobs::JobScope& job, const QString& path, QByteArray bytes,
                      bool showProgress);

    // The first cabinet's path from the last list file read (also an aborted one).
    QString CurrentCabinetPath;
    // While set, changes of the cabinet drive and directory choosers are not passed on.
    bool SuppressChooserChange = false;

private:
    struct Previous;

    void clearCatalogue();
    // A stop box, the progress window gone first; the catalogue is left as it is.
    void reportStop(const QString& text);
    // A file that cannot be read or is no list file: the catalogue emptied, then the box.
    void reportUnreadable(const QString& path, const QString& reason);
    // Reads a list file of `lines` lines whose bytes `bytes` gives. When the memory runs out
    // the user is told and the catalogue is left as it was.
    void load(jobs::JobScope& job, const QString& path, qint64 lines,
              const std::function<QByteArray()>& bytes, bool showProgress);
    void fill(jobs::JobScope& job, const QString& path, qint64 lines,
              const std::function<QByteArray()>& bytes, bool showProgress, Previous& previous);
    // The cabinet choosers onto the folder of CurrentCabinetPath, when it exists.
    void followCabinetFolder();
    // The progress window for the read, its status line by the list file's extension.
    void prepareProgress(jobs::JobScope& job, const QString& path);
    // Empties both lists, their rows moved into `previous`.
    void takeCatalogue(Previous& previous);

    jobs::JobControl& jobs_;
    jobs::JobWindow& window_;
    CatalogueWindow& catalogue_;
};

}  // namespace brimlet::catalogue
