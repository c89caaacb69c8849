// Writes the seed inputs of every fuzz target into <folder>/<target>/: cabinets made by the
// project's cabinet writer, their listings as brimlet-extract writes them, the list files the
// converter makes of those, and settings files, command lines and DOS paths like the ones
// the program handles.

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabwriter/cab_writer.h"
#include "catalogue/listing_converter.h"
#include "command_line.h"
#include "fuzz_check.h"
#include "reporter.h"
#include "runs.h"

namespace fs = std::filesystem;
using namespace cabwriter;

namespace {

// The output folder. main sets it from its argument before the first seed() call, and seed()
// writes everything below it.
fs::path gRoot;

// Writes one input to gRoot/target/name and makes the target's folder on first use. Two seeds with
// the same name in one target would share a path, so names have to differ there.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = gRoot / target;
    fs::create_directories(dir);
    writeFile(dir / name, bytes);
}

// Builds one entry for a layout. folder is an index into the layout's folders, so a layout with
// several folders has to pass it for entries outside the first.
CabFile file(std::string name, std::string data, int folder = 0, uint16_t attribs = attr::Archive) {
    CabFile f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.folder = folder;
    f.attribs = attribs;
    return f;
}

// Builds the test cabinets as pairs of seed name and bytes. Later layouts start as copies of
// earlier ones, so changing stored, mszip, twoFolders or split also changes the seeds derived from
// them.
std::vector<std::pair<std::string, std::string>> cabinets() {
    std::vector<std::pair<std::string, std::string>> out;
    // One layout can give several cabinets, so the image's own name is added to keep the seed
    // names apart: the split layout gives split-set_01.cab and so on.
    auto add = [&](const std::string& name, const CabinetLayout& layout) {
        for (const CabinetImage& image : buildCabinetSet(layout))
            out.emplace_back(name + "-" + image.name, image.bytes);
    };
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\r\n";

    CabinetLayout stored;
    stored.folders = {{Compression::None}};
    stored.files = {file("readme.txt", "hello\r\n")};
    add("stored", stored);

    CabinetLayout mszip;
    mszip.files = {file("setup.inf", text), file("SYSTEM\\FOO.DLL", std::string(5000, 'x')),
                   file("empty.dat", ""), file("Docs\\Read Me.txt", "a b c")};
    add("mszip", mszip);

    CabinetLayout twoFolders;
    twoFolders.folders = {{Compression::MsZip}, {Compression::None}};
    twoFolders.files = {file("a.txt", text, 0), file("b.txt", "plain", 1),
                        file("c.txt", "ro", 1, attr::ReadOnly | attr::Hidden | attr::System)};
    add("folders", twoFolders);

    CabinetLayout hostile;
    hostile.folders = {{Compression::None}};
    // Names that climb out with either separator, absolute names, names that are just dots,
    // control characters, a name flagged as UTF-8 and one with a high byte and no flag. The last
    // two differ in case alone. The extraction target checks that none of them puts anything
    // outside its output folder.
    hostile.files = {file("..\\..\\escape.txt", "1"),
                     file("C:\\drive.txt", "2"),
                     file("\\leading.txt", "3"),
                     file("/etc/abs.txt", "4"),
                     file("a/../../slash.txt", "5"),
                     file(".", "6"),
                     file("..", "7"),
                     file("dir\\..\\..\\up.txt", "8"),
                     file("con\x01trol\x7f.txt", "9"),
                     file("d\xc3\xa9j\xc3\xa0.txt", "10", 0, attr::Archive | attr::NameIsUtf8),
                     file("caf\xe9.txt", "11"),
                     file("same.txt", "12"),
                     file("SAME.TXT", "13")};
    add("hostile", hostile);

    CabinetLayout split;
    split.files = {file("one.bin", text + text), file("two.bin", text), file("three.bin", "3")};
    split.splitSize = 9000;
    // Level 0 makes zlib store instead of compress. The 48,871 bytes of content then stay far
    // above the split size of 9000; compressed, this repetitive text could fit in one cabinet and
    // nothing would be split.
    split.zlibLevel = 0;
    split.cabinetNames = {"set_01.cab", "set_02.cab", "set_03.cab"};
    add("split", split);

    // A chain whose next cabinet is the cabinet itself (the input is always set_01.cab).
    CabinetLayout loop = split;
    loop.headerNames = {"SET_01.CAB", "SET_01.CAB", "SET_01.CAB"};
    add("loop", loop);

    CabinetLayout reserved = mszip;
    // The three reserved areas have different lengths (3, 2 and 1 bytes), so a reader that takes
    // one length for another loses its place.
    reserved.reserve = CabReserve{"hdr", "fo", "d"};
    reserved.checksums = false;
    add("reserve", reserved);

    CabinetLayout many;
    many.folders = {{Compression::None}};
    // Twelve files go into each of dir0 to dir4; i = 7, for example, gives dir2\f7.
    for (int i = 0; i < 60; ++i)
        many.files.push_back(file("dir" + std::to_string(i % 5) + "\\f" + std::to_string(i), "x"));
    add("many", many);

    // One MSZIP folder of a dozen blocks, each referring back into the one before, and one
    // of 150 blocks whose 4.6 MB go mostly to one large file: decoded on helper threads
    // where there are CPUs to spare. Text that repeats every few kilobytes packs each block
    // into a few hundred bytes.
    CabinetLayout blocks;
    std::string longText;
    // 7919 shares no factor with 1000, so the numbers (0, 919, 838, ...) run through all 1000
    // values before they repeat, about every 10,000 bytes. That is well within the 32 KB that
    // MSZIP can refer back, so matches reach across block borders.
    for (int i = 0; longText.size() < 400000; ++i)
        longText += "entry " + std::to_string(i * 7919 % 1000) + (i % 9 ? " " : "\r\n");
    // The second large file begins at byte 150,000 of the folder, which is 18,928 bytes into the
    // fifth 32,768-byte block, so it does not start on a block border. The empty file sits at the
    // same offset.
    blocks.files = {file("long.txt", longText.substr(0, 150000)), file("empty", ""),
                    file("Dir\\rest.txt", longText.substr(150000))};
    add("blocks", blocks);

    CabinetLayout helped;
    std::string large;
    // The size grows by 3000 a round, so the start offsets cycle through 0, 9000 and 18000, all
    // well inside longText. The loop ends after 1534 pieces, at 4,602,000 bytes.
    while (large.size() < 4600000)
        large += longText.substr(large.size() % 9000 * 3, 3000);
    helped.files = {file("start.txt", longText.substr(0, 70000)), file("large.txt", large),
                    file("Dir\\end.txt", longText.substr(0, 3))};
    add("helped", helped);

    CabinetLayout broken = stored;
    broken.files[0].terminateName = false;
    add("unterminated", broken);

    // A cabinet inside another file, after bytes that spell MSCF without a header.
    std::string installer = "MZ installer stub MSCF" + std::string(300, '\0') + "MSCF";
    installer += buildCabinet(twoFolders) + "trailer";
    out.emplace_back("embedded-setup.exe", installer);

    // An entry whose folder index the cabinet does not have.
    std::vector<CabinetImage> badFolder = buildCabinetSet(twoFolders);
    // The folder index is the 16-bit field 8 bytes into a file entry, after the 32-bit size and
    // offset. The third entry gets 9, while twoFolders has just folders 0 and 1. Checksums in a
    // cabinet cover data blocks, not file entries, so none has to be redone.
    putU16(badFolder[0].bytes, badFolder[0].layout.fileEntries[2] + 8, 9);
    out.emplace_back("bad-folder-" + badFolder[0].name, badFolder[0].bytes);
    return out;
}

// brimlet-extract's listing of a cabinet, as it writes it to standard output.
std::string listingOf(const fs::path& cabinet) {
    // The listing goes to standard output, so descriptor 1 is pointed at a file beside the cabinet
    // for the length of the call and put back afterwards.
    const fs::path captured = cabinet.parent_path() / "listing.txt";
    // Text still buffered from before would otherwise be written after the switch and end up in
    // the listing.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    // The same path is used for every cabinet, so without O_TRUNC a short listing would keep the
    // tail of a longer one before it.
    const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    {
        brimlet::tool::ParseResult parsed =
            brimlet::tool::parseCommandLine({"/D", "/A", cabinet.string()});
        brimlet::tool::Reporter report;
        brimlet::tool::runList(*parsed.options, report);
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::ifstream in(captured, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes settings files, each with one change to make and another key whose value has to survive
// it.
void iniSeeds() {
    const std::string typical =
        "[Brimlet]\r\nCabinetPath=C:\\CABS\\SET_01.CAB\r\nListFile = \"C:\\LISTS\\A.CCF\"\r\n"
        "\r\n[Window]\r\nLeft=120\r\nTop=80\r\n; a comment\r\n";
    struct Case {
        const char* name;
        std::string section, key, value, other, otherKey, file;
    };
    // Some cases rest on the target's rules: "cabinetpath" has to find CabinetPath and keep the
    // file's spelling, " 640 " reads back as 640, 'quoted' loses its quotes, and in "no-end" the
    // last line has to gain a line end before a key can follow. The literals are broken before "e"
    // because a hex escape takes in every hex digit after it: \x9fe would be one escape, not two
    // characters.
    const std::vector<Case> cases = {
        {"replace", "Brimlet", "cabinetpath", "D:\\NEW.CAB", "Window", "Left", typical},
        {"add-key", "window", "Width", " 640 ", "Brimlet", "ListFile", typical},
        {"add-section", "New Section", "Key", "'quoted'", "Window", "Top", typical},
        {"lf-ends", "a", "k", "v", "b", "k", "[a]\nk=1\n\n[b]\nk=2"},
        {"no-end", "a", "x", "1", "a", "k", "[a]\r\nk=1"},
        {"bom", "S", "K", "V", "S", "K", "\xEF\xBB\xBF[S]\r\nK=old\r\n"},
        {"cp1252", "Pfad", "Ordner",
         "C:\\Gr\xc3\xbc\xc3\x9f"
         "e",
         "Pfad", "Alt",
         "[Pfad]\r\nAlt=C:\\Gr\xfc\xdf"
         "e\r\n"},
        {"duplicates", "s", "k", "new", "s", "j", "[s]\r\nk=1\r\n[S]\r\nj=2\r\nk=3\r\n"},
        {"odd-lines", "x", "y", "z", "q", "r",
         "junk\r\n  ; c\r\n=v\r\n[open\r\n[q]\rr=1\r\n\r\r\n"},
        {"refused", "a]b", "k", "v", "a", "k", "[a]\r\nk=1\r\n"},
        {"empty", "s", "k", "v", "s", "k", ""},
    };
    for (const Case& c : cases) {
        // The order has to match the target's takeString calls. The file comes last and unencoded,
        // since the target takes whatever remains as the file.
        seed("ini_document", c.name,
             EncodeFuzzString(c.section) + EncodeFuzzString(c.key) + EncodeFuzzString(c.value) +
                 EncodeFuzzString(c.other) + EncodeFuzzString(c.otherKey) + c.file);
    }
}

void commandLineSeeds() {
    const std::vector<std::vector<std::string>> lines = {
        {"EXTRACT.EXE", "/Y", "/L", "C:\\Target Dir\\", "C:\\CABS\\SET_01.CAB", "setup.inf"},
        {"brimrun.bat", "EXTRACT", "/D", "/A", "C:\\CABS\\SET 01.CAB", ">", "C:\\A.CAL"},
        {"prog", "", "a\"b", "\\\\server\\share\\", "tab\there", "trailing\\\\", "\"\""},
        {"x", "line\r\nbreak", "\\\"", "a\\\\\"b", "   "},
        {"d\xc3\xa9j\xc3\xa0", "\xe2\x82\xac", "\xf0\x9f\x93\xa6 box"},
    };
    int n = 0;
    for (const auto& args : lines) {
        // An even first byte selects UTF-8 in the target, an odd one UTF-16.
        std::string bytes(1, '\0');
        // Separators go between arguments, not before the first. An empty argument therefore shows
        // as two in a row: "prog" and "" followed by another argument give prog FF FF.
        for (size_t i = 0; i < args.size(); ++i)
            bytes += (i ? "\xFF" : "") + args[i];
        // n goes up here and is used again for the UTF-16 seed, so both forms of one line carry
        // the same number.
        seed("command_line", "utf8-" + std::to_string(++n), bytes);
        // The same arguments as UTF-16 units.
        std::string units(1, '\1');
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                units += "\xFF\xFF";
            const QString a = QString::fromUtf8(args[i].data(), qsizetype(args[i].size()));
            for (QChar c : a) {
                // Low byte first, as the target puts the units together: U+20AC becomes AC 20. A
                // character beyond U+FFFF comes out as its two surrogates, four bytes.
                units += char(c.unicode() & 0xFF);
                units += char(c.unicode() >> 8);
            }
        }
        seed("command_line", "utf16-" + std::to_string(n), units);
    }
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop. After the encoding byte come the units D800, space and a double quote: one argument
    // that needs quoting and holds half a surrogate pair.
    seed("command_line", "lone-surrogate", std::string("\1\x00\xD8 \0\"\0", 7));
}

void driveMapSeeds() {
    struct Case {
        const char* name;
        std::string layout, cwd, dos;
        char drive;
    };
    // The target only parses the layout text. It converts cwd and dos on its own tree, where D:
    // lies inside C: at Nested/d, C:\Link leads to a folder outside C:, and E: names a folder that
    // is not created.
    const std::vector<Case> cases = {
        {"absolute", "C=/tmp/c;D=/media/cd", "C:\\", "C:\\CABS\\SET_01.CAB", 'C'},
        {"relative", "c = /home/ann ; z=/", "C:\\Cabs", "Disk 1\\a.cab", 'C'},
        {"dotdot", "C=/a/b/../c/", "C:\\WINDOWS\\SYSTEM", "..\\..\\..\\..\\x", 'C'},
        {"other-drive", "D=/", "D:\\SETUP", "D:..\\..\\Setup\\.\\x", 'D'},
        {"no-drive", "", "", "\\cabs\\disk 1", 0},
        {"nested", "C=/x;C=/y;Q=relative;=/z;CC=/w", "C:\\NESTED\\D", "C:\\Nested\\d\\SETUP", 'C'},
        {"link", "E=/", "C:\\LINK", "C:\\Link\\..\\..\\..\\outside", 'C'},
        {"unmapped", "", "", "E:\\missing\\name", 'E'},
    };
    for (const Case& c : cases) {
        // The drive has to be the very last byte, because the target takes it from the end before
        // it reads the rest as the path. A drive of 0 still adds its byte; without it the path
        // would lose its last character.
        seed("drive_map", c.name,
             EncodeFuzzString(c.layout) + EncodeFuzzString(c.cwd) + c.dos + c.drive);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    gRoot = argv[1];
    // Everything already in the given folder is deleted, so it must not hold inputs worth keeping.
    fs::remove_all(gRoot);
    const fs::path scratch = gRoot / "scratch";
    fs::create_directories(scratch);

    int listings = 0;
    for (const auto& [name, bytes] : cabinets()) {
        seed("extract", name, bytes);
        // The extraction target uses this file name too, and the loop cabinet names it as its own
        // successor. Each round replaces the file, so the other cabinets of a split set are not
        // beside it when it is listed.
        const fs::path cabinet = scratch / "set_01.cab";
        writeFile(cabinet, bytes);
        const std::string listing = listingOf(cabinet);
        seed("listing_converter", name + ".cal", listing);
        // The view does not own its bytes; listing has to live until the conversion returns.
        // Without a keepGoing callback the conversion runs to the end, so the header gets the real
        // count.
        const auto converted = brimlet::catalogue::ConvertListing(
            QByteArrayView(listing.data(), qsizetype(listing.size())),
            QStringLiteral("C:\\CABS\\SET_01.CAB"));
        seed("list_file_reader", name + ".ccf", converted.listFile.toStdString());
        ++listings;
    }
    // The listing format's own example, and list files written by hand.
    seed("listing_converter", "example.cal",
         "brimlet-extract 1.0\n\n Cabinet SET_01.CAB\n\n"
         "08-24-1996   9:50:00a  A---      36,352 setup.inf\n"
         "08-24-1996  11:13:52p  A-R-   1,234,567 system\\foo.dll\n\n"
         "       2 Files      1,270,919 bytes\n\n Cabinet SET_02.CAB\n");
    // "no tab" must give no row, the number on the last line does not fit in 32 bits, and that
    // line has no line end.
    seed("list_file_reader", "hand.ccf",
         "00003 C:\\DISKS\\SET_01.CAB\r\nCabinet SET_01.CAB\r\nsetup.inf\t0\r\n"
         "cabinet x\t1\r\nB.TXT\t-1\r\nno tab\r\nlast\t99999999999");
    iniSeeds();
    commandLineSeeds();
    driveMapSeeds();
    // The scratch folder lies inside the output folder and would otherwise stay there like a
    // target's seeds.
    fs::remove_all(scratch);
    std::printf("seeds written to %s (%d cabinets listed)\n", gRoot.c_str(), listings);
    return listings > 0 ? 0 : 1;
}
