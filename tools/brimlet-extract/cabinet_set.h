#pragma once

// The cabinets of one run: the given cabinet, the ones after it (with /A) and any neighbour
// that a spanning file needs, merged by libmspack into one set.
//
// libmspack keeps one file list for a merged set. The set records, per cabinet, the entries
// that start there (the listing groups by them); what libmspack's merge loses is put back by
// mspack_workarounds.*, which holds every workaround of libmspack's behaviour.

#include <sys/types.h>

#include <cstdint>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mspack_io.h"
#include "mspack_workarounds.h"
#include "mszip_inflate.h"
#include "raw_header.h"

namespace brimlet::tool {

// An entry libmspack could not take from a header, as the tool names it.
struct DamagedEntry {
    std::string shown;  // display name
    std::string why;    // "its entry names folder index 9, ..."
};

struct CabinetPart {
    std::string native;    // the file
    std::string path;      // the name libmspack opens (windowName); it keeps a pointer to it
    std::string diskName;  // the file name on disk, no folder
    uint64_t base = 0;     // where the cabinet starts in the file (0 but for embedded ones)
    uint64_t fileSize = 0;
    uint32_t headerSize = 0;  // the cabinet size its header gives
    mscabd_cabinet* cab = nullptr;
    // Owns cab until it is merged into the set (then the set's first owner closes it all).
    OpenCabinet own;
    std::vector<mscabd_file*> files;    // the entries that start in this cabinet, header order
    std::vector<DamagedEntry> damaged;  // entries libmspack dropped, header order
    std::vector<RawFolder> rawFolders;  // the folder entries of its header
    uint8_t dataReserve = 0;            // reserve bytes after each CFDATA header
    std::optional<RawHeader> raw;       // read on demand
    bool rawRead = false;
};

class CabinetSet {
public:
    explicit CabinetSet(Decompressor& cabd) : cabd_(cabd) {}
    CabinetSet(const CabinetSet&) = delete;
    CabinetSet& operator=(const CabinetSet&) = delete;

    // Each returns an error message ("NAME: text") or nothing on success.
    std::optional<std::string> openFirst(const std::filesystem::path& native);
    // Opens the cabinet the last one names as next and appends it.
    std::optional<std::string> appendNext();
    // Opens the cabinet the first one names as previous and prepends it. Entries of the old
    // first cabinet that libmspack replaced are mapped onto their new entries in `remap`.
    std::optional<std::string> prependPrevious(
        std::unordered_map<mscabd_file*, mscabd_file*>& remap);
    // For a listing that starts in a cabinet continued from an earlier one: the earlier
    // cabinet's header is read (it is not merged), and a spanning file whose records there
    // disagree with the first cabinet's is warned about as if the two were merged. Nothing
    // when that cabinet is missing or not the one before.
    void compareWithPrevious();
    // An error naming shownName when right cannot follow left in one set.
    static std::optional<std::string> checkNeighbours(const CabinetPart& left,
                                                      const CabinetPart& right,
                                                      const std::string& shownName);

    // Warnings collected while opening cabinets; the caller reports and clears them.
    std::vector<std::string>& warnings() { return warnings_; }

    // The error of the last appendNext() that failed: the chain ends there.
    const std::optional<std::string>& nextFailure() const { return nextFailure_; }

    bool hasNext() const;
    bool hasPrevious() const;
    std::string nextName() const;
    std::string previousName() const;

    std::deque<std::unique_ptr<CabinetPart>>& parts() { return parts_; }
    CabinetPart& front() { return *parts_.front(); }
    CabinetPart& back() { return *parts_.back(); }
    // The first cabinet the caller asked for (parts before it were prepended).
    size_t givenIndex() const { return prepended_; }
    const RawHeader* raw(CabinetPart& part);

    mscabd_folder* firstFolder() const;
    mscabd_folder* lastFolder() const;

    // Why an entry libmspack kept still cannot be read from the cabinets loaded (its folder's
    // data starts beyond the end of the cabinet, or it lies beyond the end of its folder),
    // or nothing. Folders that may go on in a cabinet not loaded are given the benefit.
    std::optional<std::string> unreadable(const mscabd_file& f) const;
    // Where an MSZIP folder's blocks are, when they all lie in one loaded cabinet (libdeflate
    // can then decode it); nothing for any other folder.
    std::optional<MszipFolder> wholeMszipFolder(const mscabd_folder* folder) const;
    // "set_02.cab is cut short (N of M bytes)" for the first loaded cabinet shorter than its
    // header says, or empty.
    std::string truncation() const;
    // Spanning files whose parts disagree about their size: what to add to their messages.
    const std::unordered_map<const mscabd_file*, std::string>& disagreements() const {
        return disagreements_;
    }

private:
    // Where a folder's data starts, for the folders whose data starts in a loaded cabinet.
    struct FolderData {
        const CabinetPart* part;
        uint64_t start;  // in the file
        uint16_t blocks;
    };

    std::optional<std::string> openPart(const std::string& headerName,
                                        std::unique_ptr<CabinetPart>& out);
    std::optional<std::string> openNative(const std::filesystem::path& native,
                                          const std::string& shownName,
                                          std::unique_ptr<CabinetPart>& out);
    // Where the cabinet that stands for part.native starts (part.base), or the error.
    std::optional<std::string> locate(CabinetPart& part, const std::string& shownName);
    struct Search {
        std::optional<uint64_t> found;  // the first cabinet libmspack reads
        std::optional<uint64_t> cut;    // else the first header of one cut short, if any
        uint32_t cutSize = 0;           // the size that header gives
    };
    // The first cabinet inside a file from byte `from` on. Not libmspack's search(): it reads
    // the whole file and opens every cabinet in it, where only the first one is wanted.
    Search findEmbedded(const std::string& native, uint64_t size, uint64_t from);
    // What a file that holds no cabinet is, for the message; `falseHeader` says why the
    // MSCF it begins with starts no cabinet header (empty: it does not begin so).
    static std::string describeNonCabinet(const std::string& native, uint64_t size,
                                          const std::string& falseHeader);
    // libmspack's reading of the part's header (salvaged where it refuses entries).
    std::optional<std::string> readHeader(CabinetPart& part, const std::string& shownName);
    void nameDamaged(CabinetPart& part, const RawHeader& raw, const std::string& shownName);
    // Notes the folders of a newly opened part, and forgets the ones merged away.
    // `own` are the part's folders as it was opened; those still in the merged list are noted.
    void noteFolders(const CabinetPart& part, const std::vector<mscabd_folder*>& own);
    // Makes the records of a file that spans from left into right agree (the larger size
    // wins, so the file is never cut short), with a warning naming both cabinets.
    void reconcileSpans(CabinetPart& left, const std::vector<mscabd_file*>& leftFiles,
                        CabinetPart& right);

    Decompressor& cabd_;
    std::filesystem::path folder_;
    std::deque<std::unique_ptr<CabinetPart>> parts_;
    MergeRepair repair_;
    std::vector<std::pair<dev_t, ino_t>> seen_;
    size_t prepended_ = 0;
    std::optional<std::string> nextFailure_;
    mscabd_file* listTail_ = nullptr;  // the last entry of the merged list, once known
    std::vector<std::string> warnings_;
    std::unordered_map<const mscabd_folder*, FolderData> folderData_;
    // What unreadable() found for the folder it looked at last: the entries of a folder
    // come one after the other.
    struct FolderFacts {
        const mscabd_folder* folder = nullptr;
        const FolderData* data = nullptr;  // nullptr: none noted
        bool mayGoOn = false;              // it may go on in a cabinet not loaded
    };
    mutable FolderFacts facts_;
    std::unordered_map<const mscabd_file*, std::string> disagreements_;
};

}  // namespace brimlet::tool
