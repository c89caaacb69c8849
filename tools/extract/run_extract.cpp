/*
 * Carries out an extraction from start to exit status. The destination and the cabinets are
 * opened, the wanted files become a list of jobs, and neighbouring cabinets are loaded where a
 * job's data begins or ends outside those at hand. The jobs are then sorted into decompression
 * order and written one at a time, each through a temporary file that gets its final name last. A
 * job that fails is reported and the next one goes on.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

#include "cabinet_set.h"
#include "name_match.h"
#include "name_text.h"
#include "out_buffer.h"
#include "runs.h"
#include "safe_output.h"
#include "user_paths.h"

namespace brimlet::extract {

namespace {

struct Job {
    // Replaced by loadEarlier() when a merge puts another entry in its place.
    mscabd_file* file;
    std::string shown;                   // UTF-8 display name, also the path below the destination
    std::string cabinet;                 // the cabinet it starts in, for messages
    size_t order = 0;                    // folder position in the set
    std::optional<std::string> blocked;  // why it cannot be extracted
};

void setFileTimes(int fd, const mscabd_file& f) {
    std::tm tm{};
    tm.tm_year = f.date_y - 1900;
    tm.tm_mon = f.date_m - 1;
    tm.tm_mday = f.date_d;
    tm.tm_hour = f.time_h;
    tm.tm_min = f.time_m;
    tm.tm_sec = f.time_s;
    tm.tm_isdst = -1;  // cabinet times are local times
    std::time_t t = std::mktime(&tm);
    // A date mktime cannot represent leaves the file with the time of its writing.
    if (t == std::time_t(-1))
        return;
    // The first element is the access time, set to now; the second is the modification time from
    // the entry.
    struct timespec times[2] = {{0, UTIME_NOW}, {t, 0}};
    ::futimens(fd, times);
}

// Call select(), loadNeighbours() and run() in that order: each works on the jobs the one before
// left. The objects passed in are held by reference and must outlive it.
class Extractor {
public:
    Extractor(const Options& o, Reporter& r, Decompressor& d, CabinetSet& s, Destination& dest)
        : options_(o),
          report_(r),
          cabd_(d),
          set_(s),
          dest_(dest),
          out_(STDOUT_FILENO),
          overwriteAll_(o.overwrite) {}

    void select(NameMatcher& matcher);
    void loadNeighbours();
    void run();

private:
    void loadEarlier();
    void loadLater();
    bool mayReplace(const std::string& shown);
    void extractOne(Job& job);

    const Options& options_;
    Reporter& report_;
    Decompressor& cabd_;
    CabinetSet& set_;
    Destination& dest_;
    OutBuffer out_;
    OutputSink sink_;
    std::vector<Job> jobs_;
    // Starts as the option and turns true for the rest of the run when the user answers "All".
    bool overwriteAll_;
};

void Extractor::select(NameMatcher& matcher) {
    std::unordered_set<mscabd_file*> taken;
    auto& parts = set_.parts();
    // Starts at the cabinet the user named; any loaded before it serve only to decompress.
    for (size_t p = set_.givenIndex(); p < parts.size(); ++p) {
        for (mscabd_file* f : parts[p]->files) {
            std::string shown =
                displayName(f->filename ? f->filename : "", f->attribs & MSCAB_ATTRIB_UTF_NAME);
            if (!matcher.empty() && !matcher.matches(shown))
                continue;
            // One entry can be listed by more than one cabinet; it becomes a single job, credited
            // to the first that lists it.
            if (!taken.insert(f).second)
                continue;
            jobs_.push_back(Job{f, std::move(shown), parts[p]->diskName, 0, std::nullopt});
        }
    }
}

// A file in the first cabinet's first folder needs the cabinets before it when that folder
// began in an earlier cabinet: decompression starts at the folder's beginning.
void Extractor::loadEarlier() {
    // Each round puts one cabinet in front and looks again, since the new first folder may itself
    // have begun earlier still.
    while (set_.hasPrevious()) {
        const RawHeader* raw = set_.raw(set_.front());
        if (!raw || !raw->continuesFromPrevious())
            return;
        mscabd_folder* first = set_.firstFolder();
        auto inFirst = [&](const Job& j) { return !j.blocked && j.file->folder == first; };
        if (std::none_of(jobs_.begin(), jobs_.end(), inFirst))
            return;
        // Taken before the attempt, for the message that blocks the jobs if it fails.
        std::string name = set_.previousName();
        std::unordered_map<mscabd_file*, mscabd_file*> remap;
        if (auto error = set_.prependPrevious(remap)) {
            report_.error(*error);
            for (Job& j : jobs_) {
                if (inFirst(j))
                    j.blocked = "needs " + name + ", the cabinet before it";
            }
            return;
        }
        // The merge replaces some entries with those of the earlier cabinet, so jobs that point at
        // a replaced one must follow.
        for (Job& j : jobs_) {
            if (auto it = remap.find(j.file); it != remap.end())
                j.file = it->second;
        }
    }
}

// A file that goes on past the last cabinet loaded needs the next one (and maybe more).
void Extractor::loadLater() {
    while (set_.hasNext()) {
        const RawHeader* raw = set_.raw(set_.back());
        if (!raw)
            return;
        // The mark that a file goes on is read from the raw header entries; spans() ties a job to
        // its entry by last folder, offset, length and name.
        std::vector<const RawEntry*> going;
        for (const RawEntry& e : raw->entries) {
            if (e.toNext())
                going.push_back(&e);
        }
        mscabd_folder* last = set_.lastFolder();
        auto spans = [&](const Job& j) {
            if (j.blocked || j.file->folder != last)
                return false;
            return std::any_of(going.begin(), going.end(), [&](const RawEntry* e) {
                return e->offset == j.file->offset && e->length == j.file->length &&
                       e->name == (j.file->filename ? j.file->filename : "");
            });
        };
        if (std::none_of(jobs_.begin(), jobs_.end(), spans))
            return;
        std::string name = set_.nextName();
        // Asked before the attempt, so that a failure already recorded, as when loading the whole
        // chain stopped here, is not reported twice. The jobs are blocked either way.
        bool reported = set_.nextFailure().has_value();
        if (auto error = set_.appendNext()) {
            if (!reported)
                report_.error(*error);
            for (Job& j : jobs_) {
                if (spans(j))
                    j.blocked = "needs " + name + ", the next cabinet";
            }
            return;
        }
    }
}

void Extractor::loadNeighbours() {
    // Folders are numbered only after both loads, because each can add folders and change the one
    // a job belongs to.
    loadEarlier();
    loadLater();
    // One pass per folder: folders in set order, files by their offset in the folder.
    std::unordered_map<mscabd_folder*, size_t> position;
    size_t n = 0;
    for (mscabd_folder* f = set_.firstFolder(); f; f = f->next)
        position[f] = n++;
    // A folder that is not in the set's chain gets n, which sorts after every real position.
    for (Job& j : jobs_)
        j.order = position.count(j.file->folder) ? position[j.file->folder] : n;
    // libmspack decompresses a folder forwards only, so going back to a smaller offset would start
    // the folder over. Being stable, the sort keeps files of equal offset in the order they were
    // selected.
    std::stable_sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.file->offset < b.file->offset;
    });
}

bool Extractor::mayReplace(const std::string& shown) {
    if (overwriteAll_)
        return true;
    // With no terminal there is no one to ask, and the existing file is kept.
    if (!::isatty(STDIN_FILENO))
        return false;
    // Progress lines still in the buffer must appear before the question.
    out_.flush();
    for (;;) {
        std::cerr << "Overwrite " << shown << "? (Yes/No/All) " << std::flush;
        std::string answer;
        // End of input counts as a refusal.
        if (!std::getline(std::cin, answer))
            return false;
        // Setting bit 0x20 folds ASCII capitals: 'Y' (0x59) becomes 'y' (0x79). An empty or
        // unknown answer asks again.
        char c = answer.empty() ? 0 : char(answer[0] | 0x20);
        if (c == 'y')
            return true;
        if (c == 'n')
            return false;
        if (c == 'a')
            return overwriteAll_ = true;
    }
}

void Extractor::extractOne(Job& job) {
    if (job.blocked) {
        report_.error(job.shown + ": cannot be extracted: " + *job.blocked);
        return;
    }
    std::vector<std::string> parts = safeComponents(job.shown);
    if (parts.empty()) {
        report_.warning("skipped a file with an empty name in " + job.cabinet);
        return;
    }
    // The last component names the file; those before it are the folders below the destination.
    std::string leaf = std::move(parts.back());
    parts.pop_back();
    int dirFd = -1;
    if (auto error = dest_.folderFor(parts, dirFd)) {
        report_.error(job.shown + ": " + *error);
        return;
    }
    bool isDirectory = false;
    // Stays false where nothing is in the way, so commit() still refuses to replace a file that
    // appears in the meantime.
    bool replace = overwriteAll_;
    if (entryExists(dirFd, leaf, &isDirectory)) {
        if (isDirectory) {
            report_.error(job.shown + ": a folder of that name is in the way");
            return;
        }
        replace = mayReplace(job.shown);
        if (!replace) {
            report_.warning(job.shown + ": exists; kept (not extracted; /Y overwrites)");
            return;
        }
    }

    out_.put("Extracting ");
    out_.put(job.shown);
    out_.put('\n');
    std::string tempName;
    UniqueFd fd;
    if (auto error = dest_.createTemp(dirFd, tempName, fd)) {
        report_.error(job.shown + ": " + *error);
        return;
    }
    // The final name is not used until commit(), so each return before that leaves an existing
    // file of that name as it was.
    PendingFile pending(dirFd, tempName, std::move(fd));
    sink_.reset(pending.fd());
    cabd_.setOutput(&sink_);
    int rc = cabd_->extract(cabd_.get(), job.file, kSinkName);
    // Detached at once, before any return, so the decompressor does not keep writing to this job's
    // sink.
    cabd_.setOutput(nullptr);
    // The last buffered bytes go out here, and a failure to write them shows up in sink_.error()
    // below.
    if (rc == MSPACK_ERR_OK)
        sink_.flush();
    // Tested before rc: a failed write can also make the decompressor fail, and the errno value
    // gives the real cause.
    if (sink_.error()) {
        report_.error(job.shown + ": write error (" + std::strerror(sink_.error()) + ")");
        return;
    }
    if (rc != MSPACK_ERR_OK) {
        report_.error(job.shown + ": " + mspackErrorText(rc) + " in " + job.cabinet +
                      "; the file was not extracted");
        return;
    }
    // Set after the last write, which would otherwise move the modification time again.
    setFileTimes(pending.fd(), *job.file);
    if (job.file->attribs & MSCAB_ATTRIB_RDONLY) {
        struct stat st {};
        // Clears the write bits of owner, group and others, so 0644 becomes 0444. The descriptor
        // already open is not affected.
        if (::fstat(pending.fd(), &st) == 0)
            ::fchmod(pending.fd(), st.st_mode & ~0222);
    }
    int err = pending.commit(leaf, replace);
    // Something took the name after the check above; it is treated like a file the user chose to
    // keep.
    if (err == EEXIST && !replace) {
        report_.warning(job.shown + ": exists; kept (not extracted; /Y overwrites)");
    } else if (err != 0) {
        report_.error(job.shown + ": cannot write (" + std::strerror(err) + ")");
    }
}

void Extractor::run() {
    for (Job& job : jobs_)
        extractOne(job);
    if (!out_.flush())
        report_.error("cannot write to standard output");
}

}  // namespace

int runExtract(const Options& options, Reporter& report) {
    // Declared before the set and the extractor, which both refer to it, so that it is destroyed
    // after them.
    Decompressor cabd;
    if (!cabd.ok()) {
        report.error("cannot start the cabinet decompressor");
        return 1;
    }
    auto map = drives::DriveMap::fromEnvironment();
    std::filesystem::path dir = ".";
    if (options.destination) {
        auto native = resolveUserPath(*options.destination, map);
        if (!native) {
            report.error(*options.destination + ": no such drive or path");
            return 1;
        }
        dir = *native;
    }
    std::optional<Destination> dest;
    // Opened before any cabinet, so a bad destination ends the run early.
    if (auto error = Destination::open(dir, dest)) {
        report.error(*error);
        return 1;
    }
    CabinetSet set(cabd);
    if (!loadCabinets(options, set, report))
        return 1;

    NameMatcher matcher(options.names);
    Extractor extractor(options, report, cabd, set, *dest);
    extractor.select(matcher);
    extractor.loadNeighbours();
    extractor.run();
    // Names that selected nothing are reported last, after the files that did match have been
    // handled.
    for (const std::string& name : matcher.unmatched()) {
        report.error(name + ": no matching file in " + set.parts()[set.givenIndex()]->diskName);
    }
    return report.failed() ? 1 : 0;
}

}  // namespace brimlet::extract
