#include "job_plan.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "name_text.h"

namespace brimlet::tool {

void JobPlan::select(NameMatcher& matcher) {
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
void JobPlan::loadEarlier() {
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
void JobPlan::loadLater() {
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
                              raw->name(*e) == (j.file->filename ? j.file->filename : "");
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

void JobPlan::loadNeighbours() {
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
    settleNames();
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

std::vector<Job*> JobPlan::fallBack() {
    std::vector<Job*> next;
    if (sameNames_.empty())
        return next;
    std::vector<Job*> bySeq(jobs_.size(), nullptr);
    for (Job& j : jobs_)
        bySeq[j.seq] = &j;
    for (SameName& same : sameNames_) {
        if (same.taken >= same.seqs.size() || !bySeq[same.seqs[same.taken]]->badData)
            continue;
        // The one before it that can be extracted at all; with none left the name is done.
        size_t k = same.taken;
        same.taken = same.seqs.size();
        while (k-- > 0) {
            Job* j = bySeq[same.seqs[k]];
            if (!j->blocked()) {
                same.taken = k;
                j->standby = false;
                next.push_back(j);
                break;
            }
        }
    }
    // One pass per folder, as in the first round.
    std::sort(next.begin(), next.end());  // jobs_ is in folder and offset order
    return next;
}

}  // namespace brimlet::tool
