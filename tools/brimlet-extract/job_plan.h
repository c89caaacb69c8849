#pragma once

// Which entries a run extracts, and how: the entries selected by name, the neighbouring
// cabinets their folders need, and everything about names settled in cabinet order before
// any thread starts (folder spellings, entries of one name, entries whose paths conflict), so
// that the result is the same on every machine.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet_set.h"
#include "name_match.h"
#include "reporter.h"
#include "safe_output.h"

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
    size_t seq = 0;        // position in cabinet order (header order through the set)
    size_t order = 0;      // folder position in the set
    int same = -1;         // index into the groups of entries of one name (with /Y)
    bool standby = false;  // with /Y: an earlier entry of its name, taken only if a later fails
    bool badData = false;  // its data failed the checks (set by the thread that extracted it)
    std::unique_ptr<JobNotes> extra;

    const std::string& cabinet() const { return *cabinetName; }
    JobNotes& notes() {
        if (!extra)
            extra = std::make_unique<JobNotes>();
        return *extra;
    }
    bool blocked() const { return extra && extra->blocked; }
};

class JobPlan {
public:
    JobPlan(Reporter& r, CabinetSet& s, Destination& dest, bool overwrite)
        : report_(r), set_(s), dest_(dest), overwrite_(overwrite) {}

    // The entries of the cabinets asked for that match (all when the matcher is empty).
    void select(NameMatcher& matcher);
    // Opens the cabinets before and after the loaded ones that selected files need, settles
    // the names, then puts the jobs in folder and offset order.
    void loadNeighbours();

    std::vector<Job>& jobs() { return jobs_; }
    // The name an entry of a group of one name is written under (the first entry's).
    const std::string& sameLeaf(const Job& j) const { return sameNames_[size_t(j.same)].leaf; }
    // With /Y, after a round: for each name whose entry taken had bad data, the entry before
    // it in cabinet order is taken instead. The jobs of the next round, in folder order.
    std::vector<Job*> fallBack();

private:
    // Entries of one target name, with /Y: only the last in cabinet order is extracted, an
    // earlier one only where every later one had bad data.
    struct SameName {
        std::string leaf;          // spelled as the first entry spells it
        std::vector<size_t> seqs;  // the entries, in cabinet order
        size_t taken = 0;          // index into seqs of the entry extracted last
    };

    void loadEarlier();
    void loadLater();
    // Folders are spelled, entries of one name grouped, and entries whose paths conflict
    // (a file where another entry needs a folder) blocked, all in cabinet order.
    void settleNames();
    void settleConflicts(const std::vector<std::vector<std::string>>& paths);
    void settleSameNames(std::vector<std::vector<size_t>> groups);

    Reporter& report_;
    CabinetSet& set_;
    Destination& dest_;
    const bool overwrite_;
    std::vector<Job> jobs_;
    std::vector<SameName> sameNames_;
};

}  // namespace brimlet::tool
