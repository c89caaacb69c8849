// Makes the benchmark cabinets with the project's cabinet writer:
//   many-1.cab, many-2.cab   a chained set holding 100,000 small files (a folder spans the two)
//   big-mszip.cab            about 300 MB of text-like data, MSZIP
//   big-stored.cab           the same data, uncompressed
//   sixty.cab                60,000 files in 12 MSZIP folders
//   sixty-names.txt          1,000 of its names, spread through it, one a line ('\' separators)
//   sixty-names-slash.txt    the same names with '/' separators
//   one-folder.cab           one file of 310 MB in one MSZIP folder (as gcab writes it)
//   ten-folders.cab          310 MB in 310 files, 10 MSZIP folders
//   small.cab                65,535 files of 64-1,000 bytes in 4 MSZIP folders
//   flat.cab                 65,535 such files in one MSZIP folder, all in one folder
//   one-folder-small.cab     65,535 such files in one MSZIP folder (as gcab writes them)
//   *.expect                 "files N bytes B" that a complete extraction holds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cabwriter/cab_writer.h"

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return next() % n; }

private:
    uint64_t s_;
};

// Text-like bytes from a skewed vocabulary of made-up words: compresses about 3:1.
class TextMaker {
public:
    TextMaker() : rng_(1) {
        Rng r(7);
        for (int i = 0; i < 4096; ++i) {
            std::string w;
            const size_t len = 2 + r.below(9);
            for (size_t k = 0; k < len; ++k) {
                w.push_back(static_cast<char>('a' + r.below(26)));
            }
            w.push_back(i % 17 == 0 ? '\n' : ' ');
            words_.push_back(w);
        }
    }
    std::string make(size_t n) {
        std::string s;
        s.reserve(n + 16);
        while (s.size() < n) {
            // Two draws, the smaller wins: frequent words are frequent.
            const size_t a = rng_.below(words_.size());
            const size_t b = rng_.below(words_.size());
            s += words_[std::min(a, b)];
        }
        s.resize(n);
        return s;
    }
    size_t below(size_t n) { return rng_.below(n); }

private:
    Rng rng_;
    std::vector<std::string> words_;
};

std::string numbered(const char* fmt, unsigned a, unsigned b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

template <typename F>
void timed(const char* what, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    std::cout << what << ": " << d.count() << " s\n";
}

// What a complete extraction holds: "files N bytes B", for run.sh to check a tool's output.
void writeExpect(const fs::path& path, const std::vector<const CabFile*>& files) {
    uint64_t bytes = 0;
    for (const CabFile* f : files) {
        bytes += f->data.size();
    }
    std::ofstream(path) << "files " << files.size() << " bytes " << bytes << '\n';
}

std::vector<const CabFile*> all(const CabinetLayout& s) {
    std::vector<const CabFile*> v;
    for (const auto& f : s.files) {
        v.push_back(&f);
    }
    return v;
}

uint64_t totalSize(const std::vector<CabinetImage>& set) {
    uint64_t n = 0;
    for (const auto& c : set) {
        n += c.layout.size;
    }
    return n;
}

void makeMany(const fs::path& dir, TextMaker& text) {
    CabinetLayout s;
    s.folders = {
        {Compression::MsZip}, {Compression::MsZip}, {Compression::MsZip}, {Compression::MsZip}};
    for (unsigned i = 0; i < 100000; ++i) {
        CabFile f;
        f.name = numbered("many\\dir%03u\\file%06u.txt", i / 1000, i);
        f.data = text.make(64 + text.below(200));
        f.folder = static_cast<int>(i / 25000);
        f.time = dosTime(12, i % 60, (i * 2) % 60);
        s.files.push_back(std::move(f));
    }
    s.cabinetNames = {"many-1.cab", "many-2.cab"};
    // Split into two cabinets of about the same size, wherever that falls.
    s.maxFilesPerCabinet = 65535;
    s.splitSize = uint64_t(1) << 40;
    const uint64_t whole = totalSize(buildCabinetSet(s));
    s.splitSize = whole / 2 + 4096;
    auto set = writeCabinetSet(s, dir);
    if (set.size() != 2) {
        throw CabWriterError("many: expected 2 cabinets, made " + std::to_string(set.size()));
    }
    writeExpect(dir / "many.expect", all(s));
}

void makeBig(const fs::path& dir, TextMaker& text) {
    CabinetLayout s;
    s.folders = {{Compression::MsZip}, {Compression::MsZip}, {Compression::MsZip}};
    for (unsigned i = 0; i < 300; ++i) {
        CabFile f;
        f.name = numbered("big\\part%u\\chunk%03u.dat", i / 100, i);
        f.data = text.make(1000000 + text.below(100000));
        f.folder = static_cast<int>(i / 100);
        s.files.push_back(std::move(f));
    }
    s.cabinetNames = {"big-mszip.cab"};
    writeCabinetSet(s, dir);
    writeExpect(dir / "big.expect", all(s));
    for (auto& f : s.folders) {
        f.compression = Compression::None;
    }
    s.cabinetNames = {"big-stored.cab"};
    writeCabinetSet(s, dir);
}

void makeSixty(const fs::path& dir, TextMaker& text) {
    CabinetLayout s;
    s.folders.assign(12, CabFolder{Compression::MsZip});
    std::vector<size_t> picked;
    for (unsigned i = 0; i < 60000; ++i) {
        CabFile f;
        f.name = numbered("sixty\\g%02u\\item%05u.dat", i / 5000, i);
        f.data = text.make(100 + text.below(1900));
        f.folder = static_cast<int>(i / 5000);
        if (i % 60 == 17) {
            picked.push_back(i);
        }
        s.files.push_back(std::move(f));
    }
    s.cabinetNames = {"sixty.cab"};
    writeCabinetSet(s, dir);
    writeExpect(dir / "sixty.expect", all(s));
    std::vector<const CabFile*> named;
    std::ofstream back(dir / "sixty-names.txt");
    std::ofstream slash(dir / "sixty-names-slash.txt");
    for (size_t i : picked) {
        named.push_back(&s.files[i]);
        std::string n = s.files[i].name;
        back << n << '\n';
        for (auto& c : n) {
            if (c == '\\') {
                c = '/';
            }
        }
        slash << n << '\n';
    }
    writeExpect(dir / "sixty-named.expect", named);
}

// 310 MB of text, as one file in one folder and as 310 files in 10 folders.
void makeLarge(const fs::path& dir, TextMaker& text) {
    CabinetLayout ten;
    ten.folders.assign(10, CabFolder{Compression::MsZip});
    std::string whole;
    for (unsigned i = 0; i < 310; ++i) {
        CabFile f;
        f.name = numbered("large\\part%u\\piece%03u.dat", i / 31, i);
        f.data = text.make(1000000);
        f.folder = static_cast<int>(i / 31);
        whole += f.data;
        ten.files.push_back(std::move(f));
    }
    ten.cabinetNames = {"ten-folders.cab"};
    writeCabinetSet(ten, dir);
    writeExpect(dir / "ten-folders.expect", all(ten));
    ten.files.clear();

    CabinetLayout one;
    CabFile f;
    f.name = "large\\whole.dat";
    f.data = std::move(whole);
    one.files.push_back(std::move(f));
    one.cabinetNames = {"one-folder.cab"};
    writeCabinetSet(one, dir);
    writeExpect(dir / "one-folder.expect", all(one));
}

// 65,535 files of 64-1,000 bytes in `folders` MSZIP folders, named by `name(i)`.
void makeSmallFiles(const fs::path& dir, TextMaker& text, const std::string& cabinet,
                    unsigned folders, const std::function<std::string(unsigned)>& name) {
    CabinetLayout s;
    s.folders.assign(folders, CabFolder{Compression::MsZip});
    for (unsigned i = 0; i < 65535; ++i) {
        CabFile f;
        f.name = name(i);
        f.data = text.make(64 + text.below(937));
        f.folder = static_cast<int>(i * folders / 65535);
        s.files.push_back(std::move(f));
    }
    s.cabinetNames = {cabinet + ".cab"};
    writeCabinetSet(s, dir);
    writeExpect(dir / (cabinet + ".expect"), all(s));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brimlet-bench-gen OUTDIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    try {
        fs::create_directories(dir);
        TextMaker text;
        timed("many-1.cab, many-2.cab", [&] { makeMany(dir, text); });
        timed("big-mszip.cab, big-stored.cab", [&] { makeBig(dir, text); });
        timed("sixty.cab", [&] { makeSixty(dir, text); });
        timed("ten-folders.cab, one-folder.cab", [&] { makeLarge(dir, text); });
        // Four folders of 256 names each at a time, and one MSZIP folder into one folder (as
        // gcab makes such a cabinet): one decompressing thread, every name in one folder.
        timed("small.cab", [&] {
            makeSmallFiles(dir, text, "small", 4, [](unsigned i) {
                return numbered("small\\d%03u\\f%05u.txt", i / 256, i);
            });
        });
        timed("flat.cab", [&] {
            makeSmallFiles(dir, text, "flat", 1,
                           [](unsigned i) { return numbered("flat\\f%05u.txt", i, 0); });
        });
        // The same shape under its own name, for listing and extracting a cabinet of many
        // small files in one folder.
        timed("one-folder-small.cab", [&] {
            makeSmallFiles(dir, text, "one-folder-small", 1, [](unsigned i) {
                return numbered("one-folder-small\\f%05u.txt", i, 0);
            });
        });
    } catch (const std::exception& e) {
        std::cerr << "brimlet-bench-gen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
