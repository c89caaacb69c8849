#include "cabinet_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "listing.h"
#include "name_text.h"
#include "platform/drive_map.h"
#include "unique_fd.h"

namespace fs = std::filesystem;

namespace brimlet::tool {

namespace {

// A set's cabinet names come from a header: only the last component counts, so that a
// name cannot lead out of the given cabinet's folder.
std::string plainName(const char* headerName) {
    std::string name = headerName ? headerName : "";
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    if (name == "." || name == "..")
        name.clear();
    return name;
}

std::vector<mscabd_file*> listOf(mscabd_cabinet* cab) {
    std::vector<mscabd_file*> files;
    for (mscabd_file* f = cab->files; f; f = f->next)
        files.push_back(f);
    return files;
}

std::string keyOf(const mscabd_file& f, const std::string& name) {
    return std::to_string(f.offset) + ':' + std::to_string(f.length) + ':' + name;
}

std::string keyOf(const mscabd_file& f) {
    return keyOf(f, f.filename ? f.filename : "");
}

std::vector<mscabd_folder*> foldersOf(mscabd_cabinet* cab) {
    std::vector<mscabd_folder*> folders;
    for (mscabd_folder* f = cab->folders; f; f = f->next)
        folders.push_back(f);
    return folders;
}

mscabd_file* lastOf(mscabd_file* f) {
    while (f && f->next)
        f = f->next;
    return f;
}

}  // namespace

CabinetSet::~CabinetSet() {
    // After merging, closing any one cabinet closes the whole set.
    if (!parts_.empty())
        cabd_->close(cabd_.get(), parts_.front()->cab);
}

namespace {

bool beginsWithSignature(int fd) {
    char sig[4];
    return ::pread(fd, sig, 4, 0) == 4 && std::memcmp(sig, "MSCF", 4) == 0;
}

uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether the 36 bytes at `at` can be the header of a cabinet inside a file of `size` bytes:
// version 1.3, known flags, at least one folder and one file, a file list after the folder
// entries and inside the cabinet, and a cabinet that fits in the file.
bool plausibleHeader(const unsigned char* h, uint64_t at, uint64_t size) {
    const uint32_t cabinetSize = le32(h + 8);
    const uint32_t filesAt = le32(h + 16);
    const uint16_t folders = le16(h + 26);
    const uint16_t files = le16(h + 28);
    const uint16_t flags = le16(h + 30);
    return h[24] == 3 && h[25] == 1 && (flags & ~0x0007) == 0 && folders > 0 && files > 0 &&
           filesAt >= 36 + 8u * folders && filesAt < cabinetSize && at + cabinetSize <= size;
}

std::string withCount(uint64_t n) {
    return groupedCount(n);
}

}  // namespace

std::optional<uint64_t> CabinetSet::findEmbedded(const std::string& native, uint64_t size) {
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    constexpr size_t kChunk = 1 << 20;
    constexpr size_t kHeader = 36;
    std::vector<unsigned char> buf(kChunk + kHeader);
    for (uint64_t at = 0; at < size; at += kChunk) {
        // Each chunk reads the 36 bytes after it too, so no header is cut in two.
        ssize_t got = ::pread(fd.get(), buf.data(), buf.size(), off_t(at));
        if (got <= 0)
            return std::nullopt;
        const size_t n = size_t(got);
        const size_t scan = std::min(n, kChunk);
        for (size_t i = 0; i + 4 <= n && i < scan; ++i) {
            const void* hit = std::memchr(buf.data() + i, 'M', scan - i);
            if (!hit)
                break;
            i = size_t(static_cast<const unsigned char*>(hit) - buf.data());
            if (i + kHeader > n || std::memcmp(buf.data() + i, "MSCF", 4) != 0)
                continue;
            if (!plausibleHeader(buf.data() + i, at + i, size))
                continue;
            // The last word is libmspack's: it reads the whole header and file list.
            const std::string name = windowName(native, at + i);
            if (mscabd_cabinet* cab = cabd_->open(cabd_.get(), name.c_str())) {
                cabd_->close(cabd_.get(), cab);
                return at + i;
            }
        }
    }
    return std::nullopt;
}

std::string CabinetSet::describeNonCabinet(const std::string& native, uint64_t size) {
    if (size == 0)
        return "the file is empty";
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char head[4096];
    ssize_t n = fd.valid() ? ::pread(fd.get(), head, sizeof head, 0) : -1;
    bool text = n > 0;
    for (ssize_t i = 0; i < n && text; ++i) {
        const unsigned char c = head[i];
        text = c == '\t' || c == '\n' || c == '\r' || c >= 0x20;
    }
    std::string what = text ? "a text file of " : "a file of ";
    what += withCount(size) + (size == 1 ? " byte" : " bytes");
    return what + ", with no cabinet header at its start or inside it";
}

std::optional<std::string> CabinetSet::openNative(const fs::path& native,
                                                  const std::string& shownName,
                                                  std::unique_ptr<CabinetPart>& out) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(st.st_mode)) {
        return shownName + ": not a cabinet (" +
               (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file") + ")";
    }
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) {
        return shownName + ": the cabinet set loops back to this cabinet";
    }
    auto part = std::make_unique<CabinetPart>();
    part->native = native.string();
    part->diskName = native.filename().string();
    part->fileSize = uint64_t(st.st_size);
    {
        UniqueFd fd(::open(part->native.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid())
            return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
        if (!beginsWithSignature(fd.get())) {
            // An installer or a disk image: the first cabinet inside it stands for the file.
            auto found = findEmbedded(part->native, part->fileSize);
            if (!found)
                return shownName +
                       ": not a cabinet: " + describeNonCabinet(part->native, part->fileSize);
            part->base = *found;
        }
    }
    part->path = windowName(part->native, part->base);
    part->cab = cabd_->open(cabd_.get(), part->path.c_str());
    int code = part->cab ? MSPACK_ERR_OK : cabd_.lastError();
    bool salvaged = false;
    if (code == MSPACK_ERR_DATAFORMAT) {
        // Entries libmspack cannot take (an empty name, a bad folder index) reject the whole
        // cabinet; read it again without them. Salvage mode is for reading headers only: it
        // would also let extraction ignore bad checksums.
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 1);
        part->cab = cabd_->open(cabd_.get(), part->path.c_str());
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 0);
        salvaged = part->cab != nullptr;
    }
    // Entries libmspack dropped, each named.
    auto nameDamaged = [&](const RawHeader& raw) {
        for (const RawEntry& e : raw.entries) {
            if (e.readable())
                continue;
            std::string shown = displayName(e.name, e.attribs & MSCAB_ATTRIB_UTF_NAME);
            if (shown.size() > 60)
                shown = shown.substr(0, 60) + "...";
            if (shown.empty())
                shown = "(no name)";
            std::string warning = shown;
            warning += " (in " + shownName + "): its entry " + e.fault + "; skipped";
            warnings_.push_back(std::move(warning));
            part->damaged.push_back(
                DamagedEntry{shown, "its entry in " + shownName + " " + e.fault});
        }
    };
    if (!part->cab) {
        std::string why;
        auto raw = readRawHeader(part->native, part->base, true, &why);
        if (raw) {
            nameDamaged(*raw);
            why =
                part->damaged.size() == raw->entries.size()
                    ? "none of its " + withCount(raw->entries.size()) + " file entries can be read"
                    : std::string(mspackErrorText(code));
        }
        return shownName + ": cannot read the cabinet: " + why;
    }
    if (salvaged) {
        part->raw = readRawHeader(part->native, part->base, true);
        part->rawRead = true;
        if (part->raw)
            nameDamaged(*part->raw);
    }
    if (auto head = part->rawRead ? part->raw : readRawHeader(part->native, part->base, false)) {
        part->headerSize = head->cabinetSize;
        part->rawFolders = head->folders;
        part->dataReserve = head->dataReserve;
    }
    part->files = listOf(part->cab);
    seen_.push_back(id);
    out = std::move(part);
    return std::nullopt;
}

void CabinetSet::noteFolders(const CabinetPart& part, const std::vector<mscabd_folder*>& own) {
    std::unordered_set<const mscabd_folder*> alive;
    for (mscabd_folder* f = firstFolder(); f; f = f->next)
        alive.insert(f);
    // A merge frees the continued folder of the later cabinet.
    std::erase_if(folderData_, [&](const auto& entry) { return !alive.count(entry.first); });
    for (size_t i = 0; i < own.size() && i < part.rawFolders.size(); ++i) {
        if (alive.count(own[i])) {
            folderData_.try_emplace(own[i],
                                    FolderData{&part, part.base + part.rawFolders[i].dataOffset,
                                               part.rawFolders[i].blocks});
        }
    }
}

std::optional<std::string> CabinetSet::unreadable(const mscabd_file& f) const {
    if (!f.folder)
        return "its entry names no folder";
    if (auto it = folderData_.find(f.folder); it != folderData_.end()) {
        const FolderData& d = it->second;
        if (d.blocks > 0 && d.start + 8 > d.part->fileSize) {
            return "its folder's data would start at byte " + withCount(d.start) +
                   ", beyond the end of " + d.part->diskName + " (" + withCount(d.part->fileSize) +
                   " bytes)";
        }
    }
    const bool mayGoOn =
        (f.folder == firstFolder() && hasPrevious()) || (f.folder == lastFolder() && hasNext());
    const uint64_t most = uint64_t(f.folder->num_blocks) * 32768;
    if (!mayGoOn && uint64_t(f.offset) + f.length > most) {
        return "its data (" + withCount(f.length) + " bytes at " + withCount(f.offset) +
               ") lies beyond the end of its folder, which holds at most " + withCount(most) +
               " bytes";
    }
    return std::nullopt;
}

std::optional<MszipFolder> CabinetSet::wholeMszipFolder(const mscabd_folder* folder) const {
    if (!folder || (folder->comp_type & 0x000F) != 0x0001)
        return std::nullopt;
    if ((folder == firstFolder() && hasPrevious()) || (folder == lastFolder() && hasNext()))
        return std::nullopt;  // it may go on in a cabinet before or after
    auto it = folderData_.find(folder);
    if (it == folderData_.end() || it->second.blocks != folder->num_blocks)
        return std::nullopt;  // merged with the next cabinet's first folder
    const FolderData& d = it->second;
    return MszipFolder{folder, d.part->native, d.start, d.blocks, d.part->dataReserve};
}

std::string CabinetSet::truncation() const {
    for (const auto& part : parts_) {
        if (part->headerSize > 0 && part->base + part->headerSize > part->fileSize) {
            return part->diskName + " is cut short (" + withCount(part->fileSize - part->base) +
                   " of " + withCount(part->headerSize) + " bytes)";
        }
    }
    return {};
}

std::optional<std::string> CabinetSet::openFirst(const fs::path& native) {
    folder_ = native.parent_path();
    if (folder_.empty())
        folder_ = ".";
    std::unique_ptr<CabinetPart> part;
    if (auto error = openNative(native, native.filename().string(), part))
        return error;
    parts_.push_back(std::move(part));
    noteFolders(*parts_.back(), foldersOf(parts_.back()->cab));
    return std::nullopt;
}

std::optional<std::string> CabinetSet::openPart(const std::string& headerName,
                                                std::unique_ptr<CabinetPart>& out) {
    std::string name = plainName(headerName.c_str());
    if (name.empty())
        return "\"" + headerName + "\": not a usable cabinet name";
    auto found = drives::findEntryIgnoringCase(folder_, name);
    if (!found)
        return name + ": missing part of the cabinet set (not found)";
    return openNative(folder_ / *found, name, out);
}

bool CabinetSet::hasNext() const {
    return !parts_.empty() && (parts_.back()->cab->flags & MSCAB_HDR_NEXTCAB) &&
           parts_.back()->cab->nextname;
}

bool CabinetSet::hasPrevious() const {
    return !parts_.empty() && (parts_.front()->cab->flags & MSCAB_HDR_PREVCAB) &&
           parts_.front()->cab->prevname;
}

std::string CabinetSet::nextName() const {
    return hasNext() ? plainName(parts_.back()->cab->nextname) : std::string();
}

std::string CabinetSet::previousName() const {
    return hasPrevious() ? plainName(parts_.front()->cab->prevname) : std::string();
}

const RawHeader* CabinetSet::raw(CabinetPart& part) {
    if (!part.rawRead) {
        part.raw = readRawHeader(part.native, part.base, true);
        part.rawRead = true;
    }
    return part.raw ? &*part.raw : nullptr;
}

mscabd_folder* CabinetSet::firstFolder() const {
    return parts_.empty() ? nullptr : parts_.front()->cab->folders;
}

mscabd_folder* CabinetSet::lastFolder() const {
    if (parts_.empty())
        return nullptr;
    mscabd_folder* f = parts_.front()->cab->folders;
    while (f && f->next)
        f = f->next;
    return f;
}

std::vector<CabinetSet::Snapshot> CabinetSet::snapshotFolder(const std::vector<mscabd_file*>& files,
                                                             mscabd_folder* folder) const {
    std::vector<Snapshot> out;
    for (mscabd_file* f : files) {
        if (f->folder != folder)
            continue;
        out.push_back(Snapshot{f, *f, f->filename ? f->filename : ""});
    }
    return out;
}

// The entry of `folder` that a dropped entry continued, matched as libmspack matches them.
// Only entries libmspack kept are looked at: the dropped ones are freed.
mscabd_file* CabinetSet::findContinued(const std::vector<mscabd_file*>& files,
                                       mscabd_folder* folder, const Snapshot& s) const {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        mscabd_file* f = *it;
        if (f->folder == folder && f->offset == s.copy.offset && f->length == s.copy.length &&
            s.name == (f->filename ? f->filename : "")) {
            return f;
        }
    }
    return nullptr;
}

mscabd_file* CabinetSet::synthesize(const Snapshot& s, mscabd_folder* folder) {
    auto syn = std::make_unique<Synthetic>();
    syn->name = s.name;
    syn->file = s.copy;
    syn->file.next = nullptr;
    syn->file.folder = folder;
    syn->file.filename = syn->name.data();
    synthetic_.push_back(std::move(syn));
    return &synthetic_.back()->file;
}

// A header's next or previous name can point at a cabinet of another set, or the files on
// disk can be swapped; libmspack merges them anyway (it only prints a warning), so a part
// would be skipped or taken from the wrong set without a word. Neighbours must share the set
// number and follow each other by their number in the set.
std::optional<std::string> CabinetSet::checkNeighbours(const CabinetPart& left,
                                                       const CabinetPart& right,
                                                       const std::string& shownName) {
    const CabinetPart& other = shownName == left.diskName ? right : left;
    const CabinetPart& shown = shownName == left.diskName ? left : right;
    if (left.cab->set_id != right.cab->set_id)
        return shownName + ": belongs to another cabinet set than " + other.diskName;
    if (right.cab->set_index != left.cab->set_index + 1)
        return shownName + ": is cabinet " + std::to_string(unsigned(shown.cab->set_index) + 1) +
               " of its set, not a neighbour of " + other.diskName + " (cabinet " +
               std::to_string(unsigned(other.cab->set_index) + 1) + ")";
    return std::nullopt;
}

std::optional<std::string> CabinetSet::appendNext() {
    if (!hasNext())
        return std::nullopt;
    if (nextFailure_)
        return nextFailure_;
    std::unique_ptr<CabinetPart> right;
    if (auto error = openPart(parts_.back()->cab->nextname, right)) {
        nextFailure_ = error;
        return error;
    }
    if (auto error = checkNeighbours(*parts_.back(), *right, right->diskName)) {
        cabd_->close(cabd_.get(), right->cab);
        nextFailure_ = error;
        return error;
    }

    mscabd_folder* leftFolder = lastFolder();
    if (!listTail_)
        listTail_ = lastOf(parts_.front()->cab->files);
    mscabd_file* leftTail = listTail_;
    std::vector<mscabd_file*> leftSpan;
    for (const auto& part : parts_) {
        for (mscabd_file* k : part->files) {
            if (k->folder == leftFolder)
                leftSpan.push_back(k);
        }
    }
    reconcileSpans(*parts_.back(), leftSpan, *right);
    std::vector<Snapshot> snaps = snapshotFolder(right->files, right->cab->folders);
    std::vector<mscabd_file*> before = right->files;
    const std::vector<mscabd_folder*> rightFolders = foldersOf(right->cab);

    int err = cabd_->append(cabd_.get(), parts_.back()->cab, right->cab);
    if (err != MSPACK_ERR_OK) {
        std::string name = right->diskName;
        cabd_->close(cabd_.get(), right->cab);
        nextFailure_ = name + ": does not continue " + parts_.back()->diskName + " (" +
                       mspackErrorText(err) + ")";
        return nextFailure_;
    }

    // The right cabinet's entries that libmspack kept follow the old end of the list.
    std::unordered_set<mscabd_file*> alive;
    for (mscabd_file* f = leftTail->next; f; f = f->next)
        alive.insert(f);
    right->files.clear();
    std::unordered_set<std::string> leftKeys;
    bool builtKeys = false;
    auto snap = snaps.begin();
    for (mscabd_file* f : before) {
        if (alive.count(f)) {
            right->files.push_back(f);
            continue;
        }
        while (snap != snaps.end() && snap->file != f)
            ++snap;
        if (snap == snaps.end())
            continue;
        if (!builtKeys) {
            // Keys of the entries the merged folder holds so far, built once per merge.
            for (const auto& part : parts_) {
                for (mscabd_file* k : part->files) {
                    if (k->folder == leftFolder)
                        leftKeys.insert(keyOf(*k));
                }
            }
            builtKeys = true;
        }
        if (!leftKeys.count(keyOf(snap->copy, snap->name))) {
            right->files.push_back(synthesize(*snap, leftFolder));
        }
    }
    parts_.push_back(std::move(right));
    noteFolders(*parts_.back(), rightFolders);
    return std::nullopt;
}

std::optional<std::string> CabinetSet::prependPrevious(
    std::unordered_map<mscabd_file*, mscabd_file*>& remap) {
    if (!hasPrevious())
        return std::nullopt;
    std::unique_ptr<CabinetPart> left;
    if (auto error = openPart(parts_.front()->cab->prevname, left))
        return error;
    if (auto error = checkNeighbours(*left, *parts_.front(), left->diskName)) {
        cabd_->close(cabd_.get(), left->cab);
        return error;
    }

    CabinetPart& right = *parts_.front();
    mscabd_folder* rightFolder = right.cab->folders;
    mscabd_folder* leftFolder = left->cab->folders;
    while (leftFolder->next)
        leftFolder = leftFolder->next;
    mscabd_file* leftTail = left->files.back();
    std::vector<mscabd_file*> leftSpan;
    for (mscabd_file* k : left->files) {
        if (k->folder == leftFolder)
            leftSpan.push_back(k);
    }
    reconcileSpans(*left, leftSpan, right);
    std::vector<Snapshot> snaps = snapshotFolder(right.files, rightFolder);
    const std::vector<mscabd_folder*> leftFolders = foldersOf(left->cab);

    int err = cabd_->prepend(cabd_.get(), right.cab, left->cab);
    if (err != MSPACK_ERR_OK) {
        std::string name = left->diskName;
        cabd_->close(cabd_.get(), left->cab);
        return name + ": is not the cabinet before " + right.diskName + " (" +
               mspackErrorText(err) + ")";
    }

    std::unordered_set<mscabd_file*> alive;
    for (mscabd_file* f = leftTail->next; f; f = f->next)
        alive.insert(f);
    // Entries rebuilt earlier may point at the folder libmspack just merged away.
    for (auto& syn : synthetic_) {
        if (syn->file.folder == rightFolder)
            syn->file.folder = leftFolder;
    }
    parts_.push_front(std::move(left));
    ++prepended_;
    noteFolders(*parts_.front(), leftFolders);

    std::unordered_set<mscabd_file*> ours;
    for (auto& syn : synthetic_)
        ours.insert(&syn->file);
    std::vector<mscabd_file*> kept;
    auto snap = snaps.begin();
    for (mscabd_file* f : right.files) {
        if (ours.count(f) || alive.count(f)) {
            kept.push_back(f);
            continue;
        }
        while (snap != snaps.end() && snap->file != f)
            ++snap;
        if (snap == snaps.end())
            continue;
        mscabd_file* now = findContinued(parts_.front()->files, leftFolder, *snap);
        if (!now)
            now = synthesize(*snap, leftFolder);
        remap[f] = now;
        kept.push_back(now);
    }
    right.files = std::move(kept);
    return std::nullopt;
}

// The records of a spanning file in the cabinets it passes through give one size in a sound
// set. Where they do not, libmspack would refuse the merge or keep both records (the file
// listed twice, extracted short). The larger size is taken for both, so that the file is
// extracted whole where the data holds it, and fails where it does not; never cut short.
void CabinetSet::reconcileSpans(CabinetPart& left, const std::vector<mscabd_file*>& leftFiles,
                                CabinetPart& right) {
    const RawHeader* leftRaw = raw(left);
    const RawHeader* rightRaw = raw(right);
    if (!leftRaw || !rightRaw || right.files.empty())
        return;
    mscabd_folder* rightFirst = right.cab->folders;
    for (mscabd_file* r : right.files) {
        if (r->folder != rightFirst)
            continue;
        const char* name = r->filename ? r->filename : "";
        const RawEntry* rr = rightRaw->findSame(r->offset, r->length, name);
        if (!rr || !rr->fromPrevious())
            continue;
        for (mscabd_file* l : leftFiles) {
            if (l->offset != r->offset || std::strcmp(l->filename ? l->filename : "", name) != 0)
                continue;
            bool spans = false;
            for (const RawEntry& e : leftRaw->entries)
                spans = spans ||
                        (e.readable() && e.toNext() && e.offset == l->offset && e.name == name);
            if (!spans || l->length == r->length)
                break;
            const uint32_t size = std::max(l->length, r->length);
            const std::string shown = displayName(name, l->attribs & MSCAB_ATTRIB_UTF_NAME);
            warnings_.push_back(shown +
                                ": the cabinets disagree about its size: " + withCount(l->length) +
                                " bytes in " + left.diskName + ", " + withCount(r->length) +
                                " in " + right.diskName + "; taken as " + withCount(size));
            disagreements_[l] =
                " (" + left.diskName + " and " + right.diskName + " disagree about its size)";
            l->length = size;
            r->length = size;
            break;
        }
    }
}

}  // namespace brimlet::tool
