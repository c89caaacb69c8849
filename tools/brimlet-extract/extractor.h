#pragma once

// Extraction of the selected entries of a cabinet set: the neighbouring cabinets spanning
// files need, one pass per folder in offset order, and folders spread over a few threads
// (one decompressor each).

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet_set.h"
#include "command_line.h"
#include "file_times.h"
#include "name_match.h"
#include "out_buffer.h"
#include "reporter.h"
#include "safe_output.h"
#include "work_queue.h"

namespace brimlet::tool {

// What is rarely there, kept apart so that a job of a 65,535-file cabinet stays small.
struct JobNotes {
    std::optional<std::string> blocked;   // why it cannot be extracted (an error)
    std::optional<std::string> keptBack;  // why it is not extracted (a warning)
    std::string note;                     // added to an error message
    bool disputed = false;                // the cabinets of a set disagree about its size
};

struct Job {
    mscabd_file* file = nullptr;
    std::string shown;  // UTF-8 display name, also the path below the destination
    const std::string* cabinetName = nullptr;  // the cabinet it starts in, for messages
    size_t seq = 0;    // position in cabinet order (header order through the set)
    size_t order = 0;  // folder position in the set
    int same = -1;     // index into the groups of entries of one name
    std::unique_ptr<JobNotes> extra;

    const std::string& cabinet() const { return *cabinetName; }
    JobNotes& notes() {
        if (!extra)
            extra = std::make_unique<JobNotes>();
        return *extra;
    }
    bool blocked() const { return extra && extra->blocked; }
};

// The CPUs this process may run on: its affinity mask, and a cgroup's CPU quota if lower.
size_t usableCpus();

class Extractor {
public:
    Extractor(const Options& o, Reporter& r, CabinetSet& s, Destination& dest)
        : report_(r),
          set_(s),
          dest_(dest),
          out_(STDOUT_FILENO),
          overwriteGiven_(o.overwrite),
          overwriteAll_(o.overwrite) {}

    // The entries of the cabinets asked for that match (all when the matcher is empty).
    void select(NameMatcher& matcher);
    // Opens the cabinets before and after the loaded ones that selected files need, then
    // puts the jobs in folder and offset order.
    void loadNeighbours();
    // Extracts every job; `cabd` serves the first thread.
    void run(Decompressor& cabd);

private:
    struct Target {
        DirHandle dir;
        std::string leaf;
        bool replace = false;
    };
    // A small file decompressed into memory, waiting to be written by the write queue.
    struct FinishedFile {
        Job* job;
        Target target;
        std::string data;
        std::time_t mtime;
    };
    // Finished files of one folder, handed to the write queue together: one hand-over (and
    // one thread woken) for many files, and the queue gives a free thread another folder's
    // batch before a second one of a folder that is being written.
    struct WriteBatch {
        std::vector<FinishedFile> files;
        size_t bytes = 0;
        const void* folder() const { return files.front().target.dir.get(); }
    };
    struct Worker {
        Decompressor& cabd;
        OutputSink sink;
        FileTimes times;
        MszipReader mszip;
        WriteBatch batch;
    };
    static constexpr size_t kQueuedFileMax = 1 << 20;    // larger files are written directly
    static constexpr size_t kQueuedBytesMax = 12 << 20;  // memory the queue may hold
    static constexpr size_t kWritersMax = 4;
    static constexpr size_t kBackgroundMin = 8 << 20;  // files written in the background
    static constexpr size_t kBatchBytesMax = 256 << 10;
    static constexpr size_t kBatchFilesMax = 128;
    static constexpr size_t kNamingTurn = 32;  // files named in one turn (open until then)

    // Entries of one target name, with /Y: the one of the highest cabinet order that was
    // put in place so far, so that a slower thread never replaces a later entry's file.
    struct SameName {
        std::string leaf;  // spelled as the first entry spells it
        std::optional<size_t> placed;
    };

    void loadEarlier();
    void loadLater();
    // Several entries with one target name: without /Y the first is extracted and the others
    // are kept back; with /Y each replaces the one before it in cabinet order.
    void settleSameNames();
    bool mayReplace(const std::string& shown);
    // Checks the name and finds its folder; nothing when the job is done with (reported).
    std::optional<Target> prepare(Job& job);
    // Runs libmspack into the worker's sink, which the caller has pointed somewhere.
    bool decompress(Job& job, Worker& w);
    // Sets the file's time and read-only bit, then names it (finish and name).
    void commit(const Job& job, const Target& target, PendingFile& file, std::time_t mtime);
    void finish(const Job& job, PendingFile& file, std::time_t mtime);
    // Gives the file its name; the caller holds the folder's naming turn.
    void name(const Job& job, const Target& target, PendingFile& file);
    // Makes and writes the file, without a name yet; nothing when that failed (reported).
    std::optional<PendingFile> writeFinished(const FinishedFile& done);
    void writeBatch(WriteBatch& batch);
    using Writers = WorkQueue<WriteBatch>;
    void extractOne(Job& job, Worker& worker, Writers* writers);
    static void handOver(WriteBatch& batch, Writers& writers);
    // "Extracting NAME" when a file is started, "Extracted NAME" once it is in place.
    void progress(std::string_view what, const std::string& shown);

    Reporter& report_;
    CabinetSet& set_;
    Destination& dest_;
    std::mutex outLock_;
    OutBuffer out_;
    const bool interactive_ = ::isatty(STDIN_FILENO) != 0;
    std::vector<Job> jobs_;
    size_t cpus_ = 1;
    std::vector<SameName> sameNames_;
    std::mutex sameLock_;
    const bool overwriteGiven_;
    bool overwriteAll_;
};

}  // namespace brimlet::tool
