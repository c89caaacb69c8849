#pragma once

// Every place where the tool works around what libmspack (0.11) does with damaged cabinets
// and merged sets. Each piece names the behaviour it answers; the set assembly
// (cabinet_set.*, cabinet_file.cpp) calls them and keeps no workaround of its own. The one
// piece that must live in the I/O table, NameSkip, is in mspack_io.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mspack_io.h"
#include "raw_header.h"

namespace brimlet::tool {

// libmspack's open() rejects a whole cabinet for one entry it cannot read (an empty name, a
// folder index the cabinet does not have). In salvage mode it skips such entries, but reads
// the entry after a name of more than 255 bytes from the middle of that name: the name skips
// (from the raw header) move it past the name. Salvage mode also lets extraction ignore bad
// checksums, so it is on for this one open() only, as are the skips.
OpenCabinet openSalvaged(Decompressor& cabd, const std::string& name,
                         const std::vector<NameSkip>& skips);

// libmspack's append() and prepend() keep one file list for the merged set and free every
// entry of the later cabinet's first folder once that folder is merged into the earlier
// cabinet's last one: not only the continuations of spanning files, but also files that
// start after them in the later cabinet, which are still in the folder's data. The entries
// are copied before the merge and those libmspack freed without a continuation are rebuilt
// (owned here). The pointers it freed are only compared with, never read.
class MergeRepair {
public:
    // Before append() or prepend(): copies of the entries of `folder` (the later cabinet's
    // first folder) among `files`.
    void snapshot(const std::vector<mscabd_file*>& files, mscabd_folder* folder);
    // After append(): the later cabinet's entries (`before`, header order) as they are now:
    // the ones libmspack kept (in the list after `oldTail`), and rebuilt in `merged` the
    // ones it dropped that `mergedFiles` (the merged folder's entries so far) does not hold.
    std::vector<mscabd_file*> afterAppend(const std::vector<mscabd_file*>& before,
                                          mscabd_file* oldTail, mscabd_folder* merged,
                                          const std::vector<mscabd_file*>& mergedFiles);
    // After prepend(): the later cabinet's entries (`rightFiles`) as they are now. A dropped
    // entry is the continuation of one of `leftFiles` in `merged` where libmspack matched it
    // so, else it is rebuilt; each dropped pointer is mapped onto its replacement in `remap`.
    // Entries rebuilt earlier that named `gone` (the folder merged away) name `merged`.
    std::vector<mscabd_file*> afterPrepend(const std::vector<mscabd_file*>& rightFiles,
                                           mscabd_file* leftTail, mscabd_folder* gone,
                                           mscabd_folder* merged,
                                           const std::vector<mscabd_file*>& leftFiles,
                                           std::unordered_map<mscabd_file*, mscabd_file*>& remap);

private:
    struct Snapshot {
        mscabd_file* file;
        mscabd_file copy;
        std::string name;
    };
    struct Rebuilt {
        mscabd_file file;
        std::string name;
    };
    const Snapshot* snapshotOf(mscabd_file* f, size_t& from) const;
    mscabd_file* rebuild(const Snapshot& s, mscabd_folder* folder);

    std::vector<Snapshot> snaps_;  // of the merge under way
    std::vector<std::unique_ptr<Rebuilt>> rebuilt_;
};

// libmspack's append() and prepend() merge cabinets of another set too (it only prints a
// warning): a header whose next or previous name points at a cabinet of another set, or files
// swapped on disk, would skip a part or take one from the wrong set without a word. Neighbours
// must share the set number and follow each other by their index in the set. The error names
// `shownName` (the cabinet just opened, on the left when `shownIsLeft`) and `otherName`.
std::optional<std::string> neighbourMismatch(const mscabd_cabinet& left,
                                             const mscabd_cabinet& right,
                                             const std::string& shownName,
                                             const std::string& otherName, bool shownIsLeft);

// A spanning file whose records in the two cabinets disagree about its size: libmspack
// refuses the merge, or keeps both records (the file listed twice, extracted short). Both
// records are given the larger size (`size`), so the file is never cut short.
struct SpanDispute {
    mscabd_file* left;
    mscabd_file* right;
    uint32_t leftLength;
    uint32_t rightLength;
    uint32_t size;
};
std::vector<SpanDispute> settleSpanSizes(const RawHeader& leftRaw, const RawHeader& rightRaw,
                                         const std::vector<mscabd_file*>& leftFiles,
                                         const std::vector<mscabd_file*>& rightFiles,
                                         mscabd_folder* rightFirst);

}  // namespace brimlet::tool
