// The names of a run's jobs, settled in cabinet order before any thread starts: the spelling
// of each folder, entries of one name, and entries whose paths conflict.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/ascii.h"
#include "job_plan.h"

namespace brimlet::tool {

namespace {

// The folded path of the first `n` components of a name, '/' between them.
std::string foldedPath(const std::vector<std::string>& parts, size_t n) {
    std::string key;
    for (size_t i = 0; i < n; ++i) {
        if (!key.empty())
            key += '/';
        for (char c : parts[i])
            key += common::asciiLower(c);
    }
    return key;
}

std::string foldedPath(const std::vector<std::string>& parts) {
    return foldedPath(parts, parts.size());
}

}  // namespace

void JobPlan::settleNames() {
    // Names are compared by a hash first, so that a run of 65,535 files holds no second copy
    // of every name; only names whose hashes meet are compared in full. Folders are few: their
    // folded paths are kept, to find a file whose path is another entry's folder.
    std::vector<std::pair<size_t, size_t>> hashes;  // hash of the folded path, job
    hashes.reserve(jobs_.size());
    std::unordered_set<std::string> folders;
    std::vector<size_t> folderHashes;
    for (size_t i = 0; i < jobs_.size(); ++i) {
        if (jobs_[i].blocked())
            continue;
        std::vector<std::string> parts = safeComponents(jobs_[i].shown);
        if (parts.empty())
            continue;
        hashes.emplace_back(std::hash<std::string>{}(foldedPath(parts)), i);
        dest_.spellFolders(parts);  // before the threads make any folder
        for (size_t n = 1; n < parts.size(); ++n) {
            auto [it, added] = folders.insert(foldedPath(parts, n));
            if (added)
                folderHashes.push_back(std::hash<std::string>{}(*it));
        }
    }
    std::sort(folderHashes.begin(), folderHashes.end());
    std::vector<std::vector<std::string>> both;  // folded paths that are a file and a folder
    for (const auto& [hash, i] : hashes) {
        if (std::binary_search(folderHashes.begin(), folderHashes.end(), hash)) {
            std::vector<std::string> parts = safeComponents(jobs_[i].shown);
            if (folders.count(foldedPath(parts)))
                both.push_back(std::move(parts));
        }
    }
    if (!both.empty()) {
        settleConflicts(both);
        hashes.erase(std::remove_if(hashes.begin(), hashes.end(),
                                    [&](const auto& h) { return jobs_[h.second].blocked(); }),
                     hashes.end());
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
    settleSameNames(std::move(groups));
}

// Walks the entries in cabinet order. A path that is both a file and a folder goes to the
// first entry that needs it; a later entry that needs it the other way is blocked, naming the
// earlier one. A blocked entry claims nothing.
void JobPlan::settleConflicts(const std::vector<std::vector<std::string>>& paths) {
    struct Claim {
        bool asFile = false;
        size_t by = SIZE_MAX;  // the job that took the path; SIZE_MAX: none yet
    };
    std::unordered_map<std::string, Claim> claims;
    for (const auto& p : paths)
        claims.emplace(foldedPath(p), Claim{});
    auto earlier = [&](const Job& j, size_t e) {
        std::string s = " (the earlier entry " + jobs_[e].shown;
        if (jobs_[e].cabinetName != j.cabinetName)
            s += ", in " + jobs_[e].cabinet();
        return s + ")";
    };
    std::vector<std::pair<Claim*, bool>> wanted;  // the claims an entry takes, as a file?
    for (size_t i = 0; i < jobs_.size(); ++i) {
        Job& j = jobs_[i];
        if (j.blocked())
            continue;
        const std::vector<std::string> parts = safeComponents(j.shown);
        wanted.clear();
        for (size_t n = 1; n <= parts.size() && !j.blocked(); ++n) {
            auto it = claims.find(foldedPath(parts, n));
            if (it == claims.end())
                continue;
            const bool asFile = n == parts.size();
            const Claim& claim = it->second;
            if (claim.by == SIZE_MAX) {
                wanted.emplace_back(&it->second, asFile);
            } else if (claim.asFile && !asFile) {
                std::string folder = parts[0];
                for (size_t k = 1; k < n; ++k)
                    folder += "\\" + parts[k];
                j.notes().blocked = "its folder " + folder + " is a file" + earlier(j, claim.by);
            } else if (!claim.asFile && asFile) {
                j.notes().blocked = "a folder of this name is needed" + earlier(j, claim.by);
            }
        }
        if (j.blocked())
            continue;
        for (auto [claim, asFile] : wanted)
            *claim = Claim{asFile, i};
    }
}

void JobPlan::settleSameNames(std::vector<std::vector<size_t>> groups) {
    for (auto& group : groups)
        std::sort(group.begin(), group.end());  // jobs_ is still in cabinet order here
    std::sort(groups.begin(), groups.end());
    for (const auto& group : groups) {
        if (!overwrite_) {
            for (size_t k = 1; k < group.size(); ++k) {
                jobs_[group[k]].notes().keptBack =
                    "an earlier entry has the same name; kept back, not extracted (" +
                    std::to_string(group.size()) + " entries of this name; /Y takes the last)";
            }
            continue;
        }
        // As if each replaced the one before it: only the last is extracted; an earlier one
        // only where every later one turns out to have bad data (see fallBack).
        SameName same;
        same.leaf = safeComponents(jobs_[group.front()].shown).back();
        for (size_t i : group) {
            jobs_[i].same = int(sameNames_.size());
            jobs_[i].standby = i != group.back();
            same.seqs.push_back(jobs_[i].seq);
        }
        same.taken = group.size() - 1;
        sameNames_.push_back(std::move(same));
        report_.warning(jobs_[group.front()].shown + ": " + std::to_string(group.size()) +
                        " entries of this name; the last, in " + jobs_[group.back()].cabinet() +
                        ", replaces the others (one before it is extracted only where the later "
                        "ones have bad data)");
    }
}

}  // namespace brimlet::tool
