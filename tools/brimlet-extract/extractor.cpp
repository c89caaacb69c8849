#include "extractor.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>
#include <unordered_map>
#include <utility>

#include "name_text.h"
#include "runs.h"

namespace brimlet::tool {

void Extractor::select(NameMatcher& matcher) {
    auto& parts = set_.parts();
    std::vector<std::string> shown;
    std::vector<std::pair<size_t, mscabd_file*>> entries;  // part, entry
    for (size_t p = set_.givenIndex(); p < parts.size(); ++p) {
        for (mscabd_file* f : parts[p]->files) {
            shown.push_back(
                displayName(f->filename ? f->filename : "", f->attribs & MSCAB_ATTRIB_UTF_NAME));
            entries.emplace_back(p, f);
        }
    }
    if (!matcher.empty()) {
        std::vector<std::string> all = shown;
        for (size_t p = set_.givenIndex(); p < parts.size(); ++p) {
            for (const DamagedEntry& d : parts[p]->damaged)
                all.push_back(d.shown);
        }
        matcher.settle(all);
    }
    // Entries libmspack could not take are asked for too when they match: each is an error.
    for (size_t p = set_.givenIndex(); p < parts.size(); ++p) {
        for (const DamagedEntry& d : parts[p]->damaged) {
            if (matcher.empty() || matcher.matches(d.shown))
                report_.error(d.shown + ": cannot be extracted: " + d.why);
        }
    }
    // An entry reached twice is taken once, at its first place.
    std::vector<bool> again(entries.size(), false);
    {
        std::vector<std::pair<mscabd_file*, size_t>> byEntry;  // entry, place
        byEntry.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            byEntry.emplace_back(entries[i].second, i);
        std::sort(byEntry.begin(), byEntry.end());
        for (size_t k = 1; k < byEntry.size(); ++k) {
            if (byEntry[k].first == byEntry[k - 1].first)
                again[byEntry[k].second] = true;
        }
    }
    jobs_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        auto [p, f] = entries[i];
        if (again[i] || (!matcher.empty() && !matcher.matches(shown[i])))
            continue;
        Job job;
        job.file = f;
        job.shown = std::move(shown[i]);
        job.cabinetName = &parts[p]->diskName;
        job.seq = jobs_.size();
        jobs_.push_back(std::move(job));
    }
    jobs_.shrink_to_fit();  // a few names asked for out of many
}

// A file in the first cabinet's first folder needs the cabinets before it when that folder
// began in an earlier cabinet: decompression starts at the folder's beginning.
void Extractor::loadEarlier() {
    while (set_.hasPrevious()) {
        const RawHeader* raw = set_.raw(set_.front());
        if (!raw || !raw->continuesFromPrevious())
            return;
        mscabd_folder* first = set_.firstFolder();
        auto inFirst = [&](const Job& j) { return !j.blocked() && j.file->folder == first; };
        if (std::none_of(jobs_.begin(), jobs_.end(), inFirst))
            return;
        std::string name = set_.previousName();
        std::unordered_map<mscabd_file*, mscabd_file*> remap;
        if (auto error = set_.prependPrevious(remap)) {
            report_.error(*error);
            for (Job& j : jobs_) {
                if (inFirst(j))
                    j.notes().blocked = "needs " + name + ", the cabinet before it";
            }
            return;
        }
        for (Job& j : jobs_) {
            if (auto it = remap.find(j.file); it != remap.end())
                j.file = it->second;
        }
    }
}

// A file that goes on past the last cabinet loaded needs the next one (and maybe more). So
// may any file of a folder that goes on: the decompressor reads its input ahead, into the
// cabinet's last block, which can be the first half of a block split into the next cabinet.
void Extractor::loadLater() {
    while (set_.hasNext()) {
        const RawHeader* raw = set_.raw(set_.back());
        if (!raw)
            return;
        std::vector<const RawEntry*> going;
        for (const RawEntry& e : raw->entries) {
            if (e.toNext())
                going.push_back(&e);
        }
        if (going.empty())
            return;
        mscabd_folder* last = set_.lastFolder();
        auto inLast = [&](const Job& j) { return !j.blocked() && j.file->folder == last; };
        auto spans = [&](const Job& j) {
            return inLast(j) && std::any_of(going.begin(), going.end(), [&](const RawEntry* e) {
                       return e->offset == j.file->offset && e->length == j.file->length &&
                              e->name == (j.file->filename ? j.file->filename : "");
                   });
        };
        if (std::none_of(jobs_.begin(), jobs_.end(), inLast))
            return;
        const std::string name = set_.nextName();
        const bool reported = set_.nextFailure().has_value();
        if (auto error = set_.appendNext()) {
            const bool needed = std::any_of(jobs_.begin(), jobs_.end(), spans);
            if (needed && !reported)
                report_.error(*error);
            for (Job& j : jobs_) {
                if (spans(j)) {
                    j.notes().blocked = "needs " + name + ", the next cabinet";
                } else if (inLast(j)) {
                    j.notes().note = " (" + name + ", the next cabinet, is missing)";
                }
            }
            return;
        }
    }
}

namespace {

std::string foldedPath(const std::vector<std::string>& parts) {
    std::string key;
    for (const std::string& p : parts) {
        if (!key.empty())
            key += '/';
        for (char c : p)
            key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return key;
}

}  // namespace

size_t usableCpus() {
    size_t cpus = 0;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0)
        cpus = size_t(CPU_COUNT(&mask));
    if (cpus == 0)
        cpus = std::max(1u, std::thread::hardware_concurrency());
    // cgroup v2: "max 100000" or "<quota> <period>" in microseconds.
    if (FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "re")) {
        long long quota = 0, period = 0;
        if (std::fscanf(f, "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0) {
            cpus = std::min(cpus, size_t(std::max(1LL, (quota + period - 1) / period)));
        }
        std::fclose(f);
    }
    return cpus;
}

void Extractor::settleSameNames() {
    // Folders are spelled here too, in cabinet order, before the threads make any.
    // Names are compared by a hash first, so that a run of 65,535 files holds no second copy
    // of every name; only names whose hashes meet are compared in full.
    std::vector<std::pair<size_t, size_t>> hashes;  // hash of the folded path, job
    hashes.reserve(jobs_.size());
    for (size_t i = 0; i < jobs_.size(); ++i) {
        std::vector<std::string> parts = safeComponents(jobs_[i].shown);
        if (parts.empty())
            continue;
        hashes.emplace_back(std::hash<std::string>{}(foldedPath(parts)), i);
        dest_.spellFolders(parts);
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::vector<size_t>> groups;
    for (size_t a = 0; a < hashes.size();) {
        size_t b = a + 1;
        while (b < hashes.size() && hashes[b].first == hashes[a].first)
            ++b;
        if (b - a > 1) {
            std::unordered_map<std::string, std::vector<size_t>> byName;  // folded path -> jobs
            for (size_t k = a; k < b; ++k) {
                const size_t i = hashes[k].second;
                byName[foldedPath(safeComponents(jobs_[i].shown))].push_back(i);
            }
            for (auto& [key, group] : byName) {
                if (group.size() > 1)
                    groups.push_back(std::move(group));
            }
        }
        a = b;
    }
    for (auto& group : groups)
        std::sort(group.begin(), group.end());  // jobs_ is still in cabinet order here
    std::sort(groups.begin(), groups.end());
    for (const auto& group : groups) {
        if (!overwriteGiven_) {
            bool first = true;
            for (size_t i : group) {
                Job& j = jobs_[i];
                if (j.blocked())
                    continue;
                if (!first) {
                    j.notes().keptBack =
                        "an earlier entry has the same name; kept back, not extracted (" +
                        std::to_string(group.size()) + " entries of this name; /Y takes the last)";
                }
                first = false;
            }
            continue;
        }
        SameName same;
        same.leaf = safeComponents(jobs_[group.front()].shown).back();
        sameNames_.push_back(std::move(same));
        for (size_t i : group)
            jobs_[i].same = int(sameNames_.size() - 1);
        report_.warning(jobs_[group.front()].shown + ": " + std::to_string(group.size()) +
                        " entries of this name; each replaces the one before it, the last in " +
                        jobs_[group.back()].cabinet() + " is kept");
    }
}

void Extractor::loadNeighbours() {
    loadEarlier();
    loadLater();
    for (Job& j : jobs_) {
        if (j.blocked())
            continue;
        if (auto why = set_.unreadable(*j.file))
            j.notes().blocked =
                why->find(j.cabinet()) == std::string::npos ? *why + ", in " + j.cabinet() : *why;
        if (auto it = set_.disagreements().find(j.file); it != set_.disagreements().end()) {
            j.notes().note += it->second;
            j.notes().disputed = true;
        }
    }
    settleSameNames();
    // One pass per folder: folders in set order, files by their offset in the folder.
    std::unordered_map<mscabd_folder*, size_t> position;
    size_t n = 0;
    for (mscabd_folder* f = set_.firstFolder(); f; f = f->next)
        position[f] = n++;
    for (Job& j : jobs_)
        j.order = position.count(j.file->folder) ? position[j.file->folder] : n;
    std::stable_sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.file->offset < b.file->offset;
    });
}

bool Extractor::mayReplace(const std::string& shown) {
    if (overwriteAll_)
        return true;
    if (!::isatty(STDIN_FILENO))
        return false;
    {
        std::lock_guard lock(outLock_);
        out_.flush();
    }
    for (;;) {
        std::cerr << "Overwrite " << shown << "? (Yes/No/All) " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer))
            return false;
        char c = answer.empty() ? 0 : char(answer[0] | 0x20);
        if (c == 'y')
            return true;
        if (c == 'n')
            return false;
        if (c == 'a')
            return overwriteAll_ = true;
    }
}

std::optional<Extractor::Target> Extractor::prepare(Job& job) {
    if (job.blocked()) {
        report_.error(job.shown + ": cannot be extracted: " + *job.extra->blocked);
        return std::nullopt;
    }
    if (job.extra && job.extra->keptBack) {
        report_.warning(job.shown + " (in " + job.cabinet() + "): " + *job.extra->keptBack);
        return std::nullopt;
    }
    std::vector<std::string> parts = safeComponents(job.shown);
    if (parts.empty()) {
        report_.warning("skipped a file with an empty name in " + job.cabinet());
        return std::nullopt;
    }
    Target target;
    target.leaf = job.same >= 0 ? sameNames_[size_t(job.same)].leaf : std::move(parts.back());
    parts.pop_back();
    if (auto error = dest_.folderFor(parts, target.dir)) {
        report_.error(job.shown + ": " + *error);
        return std::nullopt;
    }
    // Asked only on a terminal; otherwise an existing name shows up when the finished file
    // is linked into place, which keeps the common case to a single directory operation.
    target.replace = overwriteAll_;
    bool isDirectory = false;
    if (!target.replace && interactive_ &&
        entryExists(target.dir->get(), target.leaf, &isDirectory)) {
        if (isDirectory) {
            report_.error(job.shown + ": a folder of that name is in the way");
            return std::nullopt;
        }
        target.replace = mayReplace(job.shown);
        if (!target.replace) {
            report_.warning(job.shown + ": exists; kept (not extracted; /Y overwrites)");
            return std::nullopt;
        }
    }
    progress("Extracting ", job.shown);
    return target;
}

bool Extractor::decompress(Job& job, Worker& w) {
    int rc = MSPACK_ERR_OK;
    if (auto mszip = set_.wholeMszipFolder(job.file->folder)) {
        rc = w.mszip.extract(*mszip, job.file->offset, job.file->length, w.sink);
    } else {
        w.cabd.setOutput(&w.sink);
        rc = w.cabd->extract(w.cabd.get(), job.file, kSinkName);
        w.cabd.setOutput(nullptr);
    }
    if (rc == MSPACK_ERR_OK)
        w.sink.flush();
    else
        w.sink.abandon();
    if (w.sink.error()) {
        report_.error(job.shown + ": write error (" + std::strerror(w.sink.error()) + ")");
        return false;
    }
    if (rc != MSPACK_ERR_OK) {
        std::string what = mspackErrorText(rc);
        if (job.extra && job.extra->disputed && rc != MSPACK_ERR_CHECKSUM) {
            what = "its data ends before the larger of the two sizes";
        } else if (rc == MSPACK_ERR_READ || rc == MSPACK_ERR_SEEK) {
            // Say which: a cabinet shorter than its header says, or a failing read.
            const std::string cut = set_.truncation();
            what = cut.empty() ? "the cabinet data cannot be read" : "the data ends early, " + cut;
        }
        report_.error(job.shown + ": " + what + " in " + job.cabinet() +
                      "; the file was not extracted" + (job.extra ? job.extra->note : ""));
        return false;
    }
    return true;
}

void Extractor::finish(const Job& job, PendingFile& file, std::time_t mtime) {
    setModificationTime(file.fd(), mtime);
    if (job.file->attribs & MSCAB_ATTRIB_RDONLY) {
        struct stat st {};
        if (::fstat(file.fd(), &st) == 0)
            ::fchmod(file.fd(), st.st_mode & ~0222);
    }
}

void Extractor::name(const Job& job, const Target& target, PendingFile& file) {
    int err = 0;
    if (job.same >= 0) {
        // Put in place only when no later entry of the name is there already.
        std::lock_guard lock(sameLock_);
        SameName& same = sameNames_[size_t(job.same)];
        if (same.placed && *same.placed > job.seq)
            return;
        err = file.commit(target.leaf, target.replace);
        if (err == 0)
            same.placed = job.seq;
    } else {
        err = file.commit(target.leaf, target.replace);
    }
    if (err == EEXIST && !target.replace) {
        report_.warning(job.shown + ": exists; kept (not extracted; /Y overwrites)");
    } else if (err != 0) {
        report_.error(job.shown + ": cannot write (" + std::strerror(err) + ")");
    } else {
        progress("Extracted ", job.shown);
    }
}

void Extractor::commit(const Job& job, const Target& target, PendingFile& file, std::time_t mtime) {
    finish(job, file, mtime);
    std::lock_guard turn(target.dir->naming);
    name(job, target, file);
}

std::optional<PendingFile> Extractor::writeFinished(const FinishedFile& done) {
    std::optional<PendingFile> file;
    if (auto error = dest_.createPending(done.target.dir->get(), file)) {
        report_.error(done.job->shown + ": " + *error);
        return std::nullopt;
    }
    OutputSink direct(0);  // unbuffered: the data is already in one piece
    direct.reset(file->fd());
    if (!done.data.empty() && !direct.write(done.data.data(), done.data.size())) {
        report_.error(done.job->shown + ": write error (" + std::strerror(direct.error()) + ")");
        return std::nullopt;
    }
    finish(*done.job, *file, done.mtime);
    return file;
}

void Extractor::writeBatch(WriteBatch& batch) {
    // The files are made and written a few dozen at a time, then named in one turn of
    // their folder.
    std::vector<std::optional<PendingFile>> made;
    made.reserve(kNamingTurn);
    for (size_t a = 0; a < batch.files.size(); a += kNamingTurn) {
        const size_t b = std::min(batch.files.size(), a + kNamingTurn);
        for (size_t i = a; i < b; ++i)
            made.push_back(writeFinished(batch.files[i]));
        {
            std::lock_guard turn(batch.files[a].target.dir->naming);
            for (size_t i = a; i < b; ++i) {
                if (auto& file = made[i - a])
                    name(*batch.files[i].job, batch.files[i].target, *file);
            }
        }
        made.clear();  // closes them
    }
}

void Extractor::extractOne(Job& job, Worker& w, Writers* writers) {
    std::optional<Target> target = prepare(job);
    if (!target)
        return;
    if (writers && job.file->length <= kQueuedFileMax) {
        FinishedFile done{&job, std::move(*target), {}, w.times.timeOf(*job.file)};
        done.data.reserve(job.file->length);
        w.sink.resetToMemory(&done.data);
        if (!decompress(job, w))
            return;
        WriteBatch& batch = w.batch;
        if (!batch.files.empty() && batch.folder() != done.target.dir.get())
            handOver(batch, *writers);
        batch.bytes += done.data.size() + 256;  // the bookkeeping counts too
        batch.files.push_back(std::move(done));
        if (batch.bytes >= kBatchBytesMax || batch.files.size() >= kBatchFilesMax)
            handOver(batch, *writers);
        return;
    }
    std::optional<PendingFile> file;
    if (auto error = dest_.createPending(target->dir->get(), file)) {
        report_.error(job.shown + ": " + *error);
        return;
    }
    // Large files are written while the next megabyte is decompressed, given a CPU for it.
    w.sink.setBackground(cpus_ > 1 && job.file->length >= kBackgroundMin);
    w.sink.reset(file->fd());
    if (!decompress(job, w))
        return;
    commit(job, *target, *file, w.times.timeOf(*job.file));
}

void Extractor::handOver(WriteBatch& batch, Writers& writers) {
    if (batch.files.empty())
        return;
    const void* folder = batch.folder();
    const size_t bytes = batch.bytes;
    writers.push(std::exchange(batch, WriteBatch{}), bytes, folder);
}

void Extractor::progress(std::string_view what, const std::string& shown) {
    std::lock_guard lock(outLock_);
    out_.put(what);
    out_.put(shown);
    out_.put('\n');
}

void Extractor::run(Decompressor& cabd) {
    reportWarnings(set_, report_);
    // Jobs of one folder form a group; each group is one pass of one decompressor.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t i = 0; i < jobs_.size(); ++i) {
        if (groups.empty() || jobs_[groups.back().first].order != jobs_[i].order) {
            groups.emplace_back(i, i);
        }
        groups.back().second = i + 1;
    }
    // Questions on the terminal come one at a time.
    const bool serial = interactive_ && !overwriteAll_;
    const size_t cores = usableCpus();
    cpus_ = cores;
    const size_t threads = serial ? 1 : std::min({groups.size(), cores, size_t(8)});
    std::optional<Writers> writers;
    if (!serial && cores > 1 && jobs_.size() > 1) {
        writers.emplace(std::min<size_t>(cores, kWritersMax), kQueuedBytesMax,
                        [this](WriteBatch& batch) { writeBatch(batch); });
    }
    Writers* queue = writers ? &*writers : nullptr;

    std::atomic<size_t> next{0};
    auto work = [&](Decompressor& d) {
        Worker w{d, OutputSink(), FileTimes(), {}, {}};
        for (size_t g; (g = next++) < groups.size();) {
            for (size_t i = groups[g].first; i < groups[g].second; ++i) {
                extractOne(jobs_[i], w, queue);
            }
        }
        if (queue)
            handOver(w.batch, *queue);
    };
    std::vector<std::unique_ptr<Decompressor>> extra;
    {
        std::vector<std::jthread> pool;
        for (size_t t = 1; t < threads; ++t) {
            auto d = std::make_unique<Decompressor>();
            if (!d->ok())
                break;
            extra.push_back(std::move(d));
            pool.emplace_back(work, std::ref(*extra.back()));
        }
        work(cabd);
    }
    writers.reset();  // the files still queued are written before the run ends
    if (!out_.flush())
        report_.error("cannot write to standard output");
}

}  // namespace brimlet::tool
