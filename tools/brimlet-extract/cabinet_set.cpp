#include "cabinet_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/drive_map.h"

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

std::optional<std::string> CabinetSet::openNative(const fs::path& native,
                                                  const std::string& shownName,
                                                  std::unique_ptr<CabinetPart>& out) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        return shownName + ": cannot open cabinet (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(st.st_mode))
        return shownName + ": not a cabinet (not a regular file)";
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) {
        return shownName + ": the cabinet set loops back to this cabinet";
    }
    auto part = std::make_unique<CabinetPart>();
    part->path = native.string();
    part->diskName = native.filename().string();
    part->cab = cabd_->open(cabd_.get(), part->path.c_str());
    int code = part->cab ? MSPACK_ERR_OK : cabd_.lastError();
    if (code == MSPACK_ERR_DATAFORMAT) {
        // Entries libmspack cannot take (an empty name, a bad folder index) reject the whole
        // cabinet; read it again without them. Salvage mode is for reading headers only: it
        // would also let extraction ignore bad checksums.
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 1);
        part->cab = cabd_->open(cabd_.get(), part->path.c_str());
        cabd_->set_param(cabd_.get(), MSCABD_PARAM_SALVAGE, 0);
        if (part->cab)
            warnings_.push_back(shownName + ": damaged file entries were skipped");
    }
    if (!part->cab) {
        if (code == MSPACK_ERR_OK)
            code = MSPACK_ERR_SIGNATURE;
        return shownName + ": " + mspackErrorText(code);
    }
    part->files = listOf(part->cab);
    seen_.push_back(id);
    out = std::move(part);
    return std::nullopt;
}

std::optional<std::string> CabinetSet::openFirst(const fs::path& native) {
    folder_ = native.parent_path();
    if (folder_.empty())
        folder_ = ".";
    std::unique_ptr<CabinetPart> part;
    if (auto error = openNative(native, native.filename().string(), part))
        return error;
    parts_.push_back(std::move(part));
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
        part.raw = readRawHeader(part.path);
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
    std::vector<Snapshot> snaps = snapshotFolder(right->files, right->cab->folders);
    std::vector<mscabd_file*> before = right->files;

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
    std::vector<Snapshot> snaps = snapshotFolder(right.files, rightFolder);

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

}  // namespace brimlet::tool
