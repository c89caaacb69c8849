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
#include <utility>

#include "common/ascii.h"
#include "runs.h"

namespace brimlet::tool {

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

bool Extractor::mayReplace(const std::string& shown) {
    if (overwriteAll_)
        return true;
    if (!::isatty(STDIN_FILENO))
        return false;
    for (;;) {
        std::cerr << "Overwrite " << shown << "? (Yes/No/All) " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer))
            return false;
        char c = answer.empty() ? 0 : common::asciiLower(answer[0]);
        if (c == 'y')
            return true;
        if (c == 'n')
            return false;
        if (c == 'a')
            return overwriteAll_ = true;
    }
}

std::optional<Extractor::Target> Extractor::prepare(Job& job, ProgressLines& lines) {
    if (job.standby)
        return std::nullopt;  // a later entry of its name replaces it (one warning said so)
    if (job.blocked()) {
        error(lines, job.shown + ": cannot be extracted: " + *job.extra->blocked);
        return std::nullopt;
    }
    if (job.extra && job.extra->keptBack) {
        warning(lines, job.shown + " (in " + job.cabinet() + "): " + *job.extra->keptBack);
        return std::nullopt;
    }
    std::vector<std::string> parts = safeComponents(job.shown);
    if (parts.empty()) {
        warning(lines, "skipped a file with an empty name in " + job.cabinet());
        return std::nullopt;
    }
    Target target;
    if (job.same >= 0)
        target.leaf = plan_.sameLeaf(job);
    else
        target.leaf = std::move(parts.back());
    parts.pop_back();
    if (auto e = dest_.folderFor(parts, target.dir)) {
        error(lines, job.shown + ": " + *e);
        return std::nullopt;
    }
    // Asked only on a terminal; otherwise an existing name shows up when the finished file
    // is linked into place, which keeps the common case to a single directory operation.
    target.replace = overwriteAll_;
    bool isDirectory = false;
    if (!target.replace && interactive_ &&
        entryExists(target.dir->get(), target.leaf, &isDirectory)) {
        if (isDirectory) {
            error(lines, job.shown + ": a folder of that name is in the way");
            return std::nullopt;
        }
        lines.send();
        target.replace = mayReplace(job.shown);
        if (!target.replace) {
            warning(lines, job.shown + ": exists; kept (not extracted; /Y overwrites)");
            return std::nullopt;
        }
    }
    return target;
}

bool Extractor::decompress(Job& job, Worker& w, bool queued) {
    int rc = MSPACK_ERR_OK;
    const uint64_t end = uint64_t(job.file->offset) + job.file->length;
    const bool failsToo = w.failure.folder == job.file->folder && end >= w.failure.end;
    if (failsToo) {
        // Without this, every file behind a bad block decodes the folder up to it again:
        // hours for a hostile cabinet of many files.
        rc = w.failure.rc;
    } else if (auto mszip = set_.wholeMszipFolder(job.file->folder)) {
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
    if ((w.sink.error() || rc != MSPACK_ERR_OK) && queued)
        w.lines.add("Extracting ", job.shown);  // its writer would have said so
    if (w.sink.error()) {
        error(w.lines, job.shown + ": write error (" + std::strerror(w.sink.error()) + ")");
        return false;
    }
    if (rc != MSPACK_ERR_OK) {
        if (!failsToo && (w.failure.folder != job.file->folder || end < w.failure.end))
            w.failure = {job.file->folder, end, rc};
        job.badData = true;
        std::string what = mspackErrorText(rc);
        if (job.extra && job.extra->disputed && rc != MSPACK_ERR_CHECKSUM) {
            what = "its data ends before the larger of the two sizes";
        } else if (rc == MSPACK_ERR_READ || rc == MSPACK_ERR_SEEK) {
            // Say which: a cabinet shorter than its header says, or a failing read.
            const std::string cut = set_.truncation();
            what = cut.empty() ? "the cabinet data cannot be read" : "the data ends early, " + cut;
        }
        error(w.lines, job.shown + ": " + what + " in " + job.cabinet() +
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

void Extractor::name(const Job& job, const Target& target, PendingFile& file,
                     ProgressLines& lines) {
    const int err = file.commit(target.leaf, target.replace);
    if (err == 0) {
        lines.add("Extracted ", job.shown);
        return;
    }
    bool isDirectory = false;
    if (entryExists(target.dir->get(), target.leaf, &isDirectory) && isDirectory) {
        error(lines, job.shown + ": a folder of that name is in the way");
    } else if (err == EEXIST && !target.replace) {
        warning(lines, job.shown + ": exists; kept (not extracted; /Y overwrites)");
    } else {
        error(lines, job.shown + ": cannot write (" + std::strerror(err) + ")");
    }
}

std::optional<PendingFile> Extractor::writeFinished(const FinishedFile& done, ProgressLines& lines,
                                                    bool& retry) {
    std::optional<PendingFile> file;
    int err = 0;
    const auto failed = dest_.createPending(done.target.dir->get(), file, !retry, &err);
    if (failed && retry && (err == EMFILE || err == ENFILE))
        return std::nullopt;  // the caller names the files it holds, then tries again
    retry = false;
    lines.add("Extracting ", done.job->shown);
    if (failed) {
        error(lines, done.job->shown + ": " + *failed);
        return std::nullopt;
    }
    OutputSink direct(0);  // unbuffered: the data is already in one piece
    direct.reset(file->fd());
    if (!done.data.empty() && !direct.write(done.data.data(), done.data.size())) {
        error(lines, done.job->shown + ": write error (" + std::strerror(direct.error()) + ")");
        return std::nullopt;
    }
    finish(*done.job, *file, done.mtime);
    return file;
}

void Extractor::writeBatch(WriteBatch& batch) {
    // The files are made and written a turn at a time, then named in one turn of their
    // folder; the turn's lines go out together right after it.
    ProgressLines lines(out_);
    std::vector<std::optional<PendingFile>> made;
    made.reserve(fds_.turn);
    for (size_t a = 0; a < batch.files.size();) {
        const size_t b = std::min(batch.files.size(), a + fds_.turn);
        size_t i = a;
        for (; i < b; ++i) {
            bool retry = i > a;  // out of descriptors: name the files held first
            std::optional<PendingFile> file = writeFinished(batch.files[i], lines, retry);
            if (retry)
                break;
            made.push_back(std::move(file));
        }
        {
            std::lock_guard turn(batch.files[a].target.dir->naming);
            for (size_t k = a; k < i; ++k) {
                if (auto& file = made[k - a])
                    name(*batch.files[k].job, batch.files[k].target, *file, lines);
            }
        }
        made.clear();  // closes them
        lines.send();
        a = i;
    }
}

void Extractor::extractOne(Job& job, Worker& w, Writers* writers) {
    std::optional<Target> target = prepare(job, w.lines);
    if (!target)
        return;
    if (writers && job.file->length <= kQueuedFileMax) {
        FinishedFile done{&job, std::move(*target), {}, w.times.timeOf(*job.file)};
        done.data.reserve(job.file->length);
        w.sink.resetToMemory(&done.data);
        if (!decompress(job, w, true))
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
    if (writers)
        handOver(w.batch, *writers);  // written meanwhile: neither they nor their lines wait
    extractDirect(job, *target, w);
}

void Extractor::extractDirect(Job& job, Target& target, Worker& w) {
    // The lines of small files wait for a few more; a large file's go out at once.
    const bool large = job.file->length >= kLinesBytesMax;
    if (large)
        w.lines.send();
    std::optional<PendingFile> file;
    const auto failed = dest_.createPending(target.dir->get(), file);
    w.lines.add("Extracting ", job.shown);
    if (failed) {
        error(w.lines, job.shown + ": " + *failed);
        return;
    }
    if (large)
        w.lines.send();
    // Large files are written while the next megabyte is decompressed, given a CPU for it.
    w.sink.setBackground(cpus_ > 1 && job.file->length >= kBackgroundMin);
    w.sink.reset(file->fd());
    if (!decompress(job, w, false))
        return;
    finish(job, *file, w.times.timeOf(*job.file));
    {
        std::lock_guard turn(target.dir->naming);
        name(job, target, *file, w.lines);
    }
    w.linesBytes += job.file->length;
    if (++w.linesFiles >= kLinesFilesMax || w.linesBytes >= kLinesBytesMax || interactive_) {
        w.lines.send();
        w.linesFiles = 0;
        w.linesBytes = 0;
    }
}

void Extractor::handOver(WriteBatch& batch, Writers& writers) {
    if (batch.files.empty())
        return;
    const void* folder = batch.folder();
    const size_t bytes = batch.bytes;
    writers.push(std::exchange(batch, WriteBatch{}), bytes, folder);
}

void Extractor::error(ProgressLines& lines, std::string_view text) {
    lines.send();  // what happened before it is said before it
    report_.error(text);
}

void Extractor::warning(ProgressLines& lines, std::string_view text) {
    lines.send();
    report_.warning(text);
}

void Extractor::run(Decompressor& cabd) {
    reportWarnings(set_, report_);
    std::vector<Job*> round;
    round.reserve(plan_.jobs().size());
    for (Job& j : plan_.jobs())
        round.push_back(&j);
    while (!round.empty()) {
        runRound(cabd, round);
        round = plan_.fallBack();
    }
    if (out_.failed())
        report_.error("cannot write to standard output");
}

void Extractor::runRound(Decompressor& cabd, const std::vector<Job*>& jobs) {
    // Jobs of one folder form a group; each group is one pass of one decompressor.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (groups.empty() || jobs[groups.back().first]->order != jobs[i]->order)
            groups.emplace_back(i, i);
        groups.back().second = i + 1;
    }
    // Questions on the terminal come one at a time.
    const bool serial = interactive_ && !overwriteAll_;
    cpus_ = usableCpus();
    const size_t threads = serial ? 1 : std::min({groups.size(), cpus_, size_t(8)});
    const size_t writerCount =
        !serial && cpus_ > 1 && jobs.size() > 1 ? std::min(cpus_, kWritersMax) : 0;
    fds_ = planDescriptors(descriptorsAvailable(), threads, writerCount);
    dest_.setFolderCache(fds_.folderCache);
    std::optional<Writers> writers;
    if (fds_.writers > 0) {
        writers.emplace(
            fds_.writers, kQueuedBytesMax, [this](WriteBatch& batch) { writeBatch(batch); },
            fds_.queuedBatches);
    }
    Writers* queue = writers ? &*writers : nullptr;
    // The CPUs the folder threads leave free decode MSZIP blocks of their folders. Each block
    // is decoded twice that way (mszip_history.h), so fewer than three helpers would not win.
    // Nor do they where a folder's bytes go to small files: those wait for the writers, whom
    // making the files keeps busy far longer than decoding them takes.
    const size_t perThread = cpus_ / std::max<size_t>(1, fds_.threads);
    const size_t helpers = serial || perThread < 4 ? 0 : std::min(perThread - 1, kHelpersMax);
    auto helpersFor = [&](std::pair<size_t, size_t> group) {
        uint64_t direct = 0;  // bytes of files written as they are decoded
        for (size_t i = group.first; i < group.second; ++i) {
            const uint64_t n = jobs[i]->file->length;
            if (!queue || n > kQueuedFileMax)
                direct += n;
        }
        return direct >= kHelpedBytesMin ? helpers : 0;
    };

    std::atomic<size_t> next{0};
    auto work = [&](Decompressor& d) {
        ProgressLines lines(out_);
        Worker w{d, lines, OutputSink(), FileTimes(), {}, {}, 0, 0, {}};
        for (size_t g; (g = next++) < groups.size();) {
            w.mszip.setHelpers(helpersFor(groups[g]));
            for (size_t i = groups[g].first; i < groups[g].second; ++i)
                extractOne(*jobs[i], w, queue);
        }
        if (queue)
            handOver(w.batch, *queue);
    };
    std::vector<std::unique_ptr<Decompressor>> extra;
    {
        std::vector<std::jthread> pool;
        for (size_t t = 1; t < fds_.threads; ++t) {
            auto d = std::make_unique<Decompressor>();
            if (!d->ok())
                break;
            extra.push_back(std::move(d));
            pool.emplace_back(work, std::ref(*extra.back()));
        }
        work(cabd);
    }
    writers.reset();  // the files still queued are written before the round ends
}

}  // namespace brimlet::tool
