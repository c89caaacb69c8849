#include "mspack_workarounds.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace brimlet::tool {

namespace {

const char* nameOf(const mscabd_file& f) {
    return f.filename ? f.filename : "";
}

// An entry as libmspack matches a continuation: offset, length and name. The name is viewed,
// not copied.
struct EntryKey {
    uint32_t offset;
    uint32_t length;
    std::string_view name;
    bool operator==(const EntryKey&) const = default;
};
struct EntryKeyHash {
    size_t operator()(const EntryKey& k) const {
        return std::hash<std::string_view>()(k.name) ^ (size_t(k.offset) * 0x9E3779B97F4A7C15ull) ^
               k.length;
    }
};

// Which of `entries` (one cabinet's, in header order) libmspack still lists after `tail`,
// leaving out the ones in `ours` (entries rebuilt here, never in its list). A merge keeps
// the order of the entries it keeps, so the two lists are walked side by side; only where
// they do not pair up is the list after `tail` put into a hash set.
std::vector<bool> stillListed(const std::vector<mscabd_file*>& entries, mscabd_file* tail,
                              const std::unordered_set<mscabd_file*>& ours) {
    std::vector<bool> listed(entries.size(), false);
    mscabd_file* next = tail->next;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!ours.count(entries[i]) && entries[i] == next) {
            listed[i] = true;
            next = next->next;
        }
    }
    if (!next)
        return listed;
    std::unordered_set<mscabd_file*> alive;
    for (mscabd_file* f = tail->next; f; f = f->next)
        alive.insert(f);
    for (size_t i = 0; i < entries.size(); ++i)
        listed[i] = !ours.count(entries[i]) && alive.count(entries[i]) > 0;
    return listed;
}

}  // namespace

OpenCabinet openSalvaged(Decompressor& cabd, const std::string& name,
                         const std::vector<NameSkip>& skips) {
    cabd.setNameSkips(skips);
    cabd->set_param(cabd.get(), MSCABD_PARAM_SALVAGE, 1);
    OpenCabinet cab = cabd.open(name);
    cabd->set_param(cabd.get(), MSCABD_PARAM_SALVAGE, 0);
    cabd.setNameSkips({});
    return cab;
}

void MergeRepair::snapshot(const std::vector<mscabd_file*>& files, mscabd_folder* folder) {
    snaps_.clear();
    for (mscabd_file* f : files) {
        if (f->folder == folder)
            snaps_.push_back(Snapshot{f, *f, nameOf(*f)});
    }
}

// The copy of a dropped entry, searched from `from` on (the entries come in header order).
const MergeRepair::Snapshot* MergeRepair::snapshotOf(mscabd_file* f, size_t& from) const {
    while (from < snaps_.size() && snaps_[from].file != f)
        ++from;
    return from < snaps_.size() ? &snaps_[from] : nullptr;
}

mscabd_file* MergeRepair::rebuild(const Snapshot& s, mscabd_folder* folder) {
    auto entry = std::make_unique<Rebuilt>();
    entry->name = s.name;
    entry->file = s.copy;
    entry->file.next = nullptr;
    entry->file.folder = folder;
    entry->file.filename = entry->name.data();
    rebuilt_.push_back(std::move(entry));
    return &rebuilt_.back()->file;
}

std::vector<mscabd_file*> MergeRepair::afterAppend(const std::vector<mscabd_file*>& before,
                                                   mscabd_file* oldTail, mscabd_folder* merged,
                                                   const std::vector<mscabd_file*>& mergedFiles) {
    const std::vector<bool> listed = stillListed(before, oldTail, {});
    std::vector<mscabd_file*> now;
    now.reserve(before.size());
    std::unordered_set<EntryKey, EntryKeyHash> mergedKeys;
    bool builtKeys = false;
    size_t from = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        mscabd_file* f = before[i];
        if (listed[i]) {
            now.push_back(f);
            continue;
        }
        const Snapshot* s = snapshotOf(f, from);
        if (!s)
            continue;
        if (!builtKeys) {
            // Built once per merge, and only when an entry was dropped.
            mergedKeys.reserve(mergedFiles.size());
            for (mscabd_file* k : mergedFiles)
                mergedKeys.insert(EntryKey{k->offset, k->length, nameOf(*k)});
            builtKeys = true;
        }
        // One the merged folder holds already was the continuation of a spanning file.
        if (!mergedKeys.count(EntryKey{s->copy.offset, s->copy.length, s->name}))
            now.push_back(rebuild(*s, merged));
    }
    return now;
}

std::vector<mscabd_file*> MergeRepair::afterPrepend(
    const std::vector<mscabd_file*>& rightFiles, mscabd_file* leftTail, mscabd_folder* gone,
    mscabd_folder* merged, const std::vector<mscabd_file*>& leftFiles,
    std::unordered_map<mscabd_file*, mscabd_file*>& remap) {
    std::unordered_set<mscabd_file*> ours;
    for (auto& entry : rebuilt_) {
        if (entry->file.folder == gone)
            entry->file.folder = merged;
        ours.insert(&entry->file);
    }
    const std::vector<bool> listed = stillListed(rightFiles, leftTail, ours);
    std::vector<mscabd_file*> now;
    size_t from = 0;
    for (size_t i = 0; i < rightFiles.size(); ++i) {
        mscabd_file* f = rightFiles[i];
        if (ours.count(f) || listed[i]) {
            now.push_back(f);
            continue;
        }
        const Snapshot* s = snapshotOf(f, from);
        if (!s)
            continue;
        // The entry of the merged folder that the dropped one continued, matched as
        // libmspack matches them; only entries it kept are looked at.
        mscabd_file* replacement = nullptr;
        for (auto it = leftFiles.rbegin(); it != leftFiles.rend() && !replacement; ++it) {
            mscabd_file* l = *it;
            if (l->folder == merged && l->offset == s->copy.offset && l->length == s->copy.length &&
                s->name == nameOf(*l))
                replacement = l;
        }
        if (!replacement)
            replacement = rebuild(*s, merged);
        remap[f] = replacement;
        now.push_back(replacement);
    }
    return now;
}

std::optional<std::string> neighbourMismatch(const mscabd_cabinet& left,
                                             const mscabd_cabinet& right,
                                             const std::string& shownName,
                                             const std::string& otherName, bool shownIsLeft) {
    if (left.set_id != right.set_id)
        return shownName + ": belongs to another cabinet set than " + otherName;
    if (right.set_index != left.set_index + 1) {
        const mscabd_cabinet& shown = shownIsLeft ? left : right;
        const mscabd_cabinet& other = shownIsLeft ? right : left;
        return shownName + ": is cabinet " + std::to_string(unsigned(shown.set_index) + 1) +
               " of its set, not a neighbour of " + otherName + " (cabinet " +
               std::to_string(unsigned(other.set_index) + 1) + ")";
    }
    return std::nullopt;
}

std::vector<SpanDispute> settleSpanSizes(const RawHeader& leftRaw, const RawHeader& rightRaw,
                                         const std::vector<mscabd_file*>& leftFiles,
                                         const std::vector<mscabd_file*>& rightFiles,
                                         mscabd_folder* rightFirst) {
    std::vector<SpanDispute> disputes;
    // The left cabinet's records that go on into the next cabinet: a few in a sound set.
    std::vector<const RawEntry*> going;
    for (const RawEntry& e : leftRaw.entries) {
        if (e.readable() && e.toNext())
            going.push_back(&e);
    }
    if (going.empty() || !rightRaw.continuesFromPrevious())
        return disputes;
    for (mscabd_file* r : rightFiles) {
        if (r->folder != rightFirst)
            continue;
        const char* name = nameOf(*r);
        const RawEntry* rr = rightRaw.findSame(r->offset, r->length, name);
        if (!rr || !rr->fromPrevious())
            continue;
        for (mscabd_file* l : leftFiles) {
            if (l->offset != r->offset || std::strcmp(nameOf(*l), name) != 0)
                continue;
            const bool spans = std::any_of(going.begin(), going.end(), [&](const RawEntry* e) {
                return e->offset == l->offset && leftRaw.name(*e) == name;
            });
            if (!spans || l->length == r->length)
                break;
            const uint32_t size = std::max(l->length, r->length);
            disputes.push_back(SpanDispute{l, r, l->length, r->length, size});
            l->length = size;
            r->length = size;
            break;
        }
    }
    return disputes;
}

}  // namespace brimlet::tool
