#pragma once

// Extraction of the selected entries of a cabinet set: one pass per folder in offset order,
// folders spread over a few threads (one decompressor each), small files written by a queue
// of writer threads.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet_set.h"
#include "command_line.h"
#include "descriptors.h"
#include "file_times.h"
#include "job_plan.h"
#include "name_match.h"
#include "progress.h"
#include "reporter.h"
#include "safe_output.h"
#include "work_queue.h"

namespace brimlet::tool {

// The CPUs this process may run on: its affinity mask, and a cgroup's CPU quota if lower.
size_t usableCpus();

class Extractor {
public:
    Extractor(const Options& o, Reporter& r, CabinetSet& s, Destination& dest)
        : report_(r),
          set_(s),
          dest_(dest),
          plan_(r, s, dest, o.overwrite),
          out_(STDOUT_FILENO),
          overwriteAll_(o.overwrite) {}

    // The entries of the cabinets asked for that match (all when the matcher is empty).
    void select(NameMatcher& matcher) { plan_.select(matcher); }
    // Opens the cabinets before and after the loaded ones that selected files need, settles
    // the names, then puts the jobs in folder and offset order.
    void loadNeighbours() { plan_.loadNeighbours(); }
    // Extracts every job; `cabd` serves the first thread. With /Y, an entry of a name that
    // had bad data is followed by a round for the entry before it.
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
        ProgressLines& lines;  // of the files written on this thread, not sent yet
        OutputSink sink;
        FileTimes times;
        MszipReader mszip;
        WriteBatch batch;
        size_t linesFiles = 0;    // files whose lines wait in `lines`
        uint64_t linesBytes = 0;  // and their bytes
        // The first data failure in a folder: a later file of it whose data ends at or after
        // the failing file's end would decode the folder again up to the same bad bytes (a
        // failed decoder starts over from the folder's start) and fail the same way.
        struct {
            const mscabd_folder* folder = nullptr;
            uint64_t end = 0;
            int rc = MSPACK_ERR_OK;
        } failure;
    };
    static constexpr size_t kQueuedFileMax = 1 << 20;    // larger files are written directly
    static constexpr size_t kQueuedBytesMax = 12 << 20;  // memory the queue may hold
    static constexpr size_t kWritersMax = 4;
    static constexpr size_t kBackgroundMin = 8 << 20;     // files written in the background
    static constexpr uint64_t kHelpedBytesMin = 4 << 20;  // MSZIP decoded on helpers
    // Helpers of one folder thread at most: more would not outrun writing one file, and
    // each keeps a chunk (about 1.3 MB) under way.
    static constexpr size_t kHelpersMax = 16;
    static constexpr size_t kBatchBytesMax = 256 << 10;
    static constexpr size_t kBatchFilesMax = 128;
    static constexpr uint64_t kLinesBytesMax = 1 << 20;  // lines wait for this many bytes at most
    static constexpr size_t kLinesFilesMax = 32;         // and for this many files

    using Writers = WorkQueue<WriteBatch>;
    void runRound(Decompressor& cabd, const std::vector<Job*>& jobs);
    bool mayReplace(const std::string& shown);
    // Checks the name and finds its folder; nothing when the job is done with (reported).
    std::optional<Target> prepare(Job& job, ProgressLines& lines);
    // Runs libmspack into the worker's sink, which the caller has pointed somewhere; a file
    // `queued` for the writers gets its "Extracting" line here if it fails.
    bool decompress(Job& job, Worker& w, bool queued);
    void finish(const Job& job, PendingFile& file, std::time_t mtime);
    // Gives the file its name; the caller holds the folder's naming turn.
    void name(const Job& job, const Target& target, PendingFile& file, ProgressLines& lines);
    // Makes and writes the file, without a name yet; nothing when that failed (reported,
    // except for want of descriptors when `retry` is set: then `retry` stays set).
    std::optional<PendingFile> writeFinished(const FinishedFile& done, ProgressLines& lines,
                                             bool& retry);
    void writeBatch(WriteBatch& batch);
    void extractOne(Job& job, Worker& worker, Writers* writers);
    void extractDirect(Job& job, Target& target, Worker& w);
    static void handOver(WriteBatch& batch, Writers& writers);
    void error(ProgressLines& lines, std::string_view text);
    void warning(ProgressLines& lines, std::string_view text);

    Reporter& report_;
    CabinetSet& set_;
    Destination& dest_;
    JobPlan plan_;
    ProgressOut out_;
    const bool interactive_ = ::isatty(STDIN_FILENO) != 0;
    size_t cpus_ = 1;
    DescriptorPlan fds_;
    bool overwriteAll_;
};

}  // namespace brimlet::tool
