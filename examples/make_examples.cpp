// Writes the example cabinet set of examples/: three chained cabinets of text files, one of
// which spans two cabinets, with folders in names and a name with non-ASCII letters.
//
//   brimlet-make-examples <folder>

#include <cstdio>
#include <string>

#include "cabwriter/cab_writer.h"

namespace {

std::string lines(const std::string& title, int count) {
    std::string text = title + "\r\n\r\n";
    for (int i = 1; i <= count; ++i) {
        text += "Line " + std::to_string(i) + " of " + title +
                ": the quick brown fox jumps over the lazy dog.\r\n";
    }
    return text;
}

// Text that does not compress much: lines of pseudo-random hexadecimal digits.
std::string noise(size_t bytes) {
    std::string text;
    uint32_t x = 12345;
    const char* digits = "0123456789ABCDEF";
    while (text.size() < bytes) {
        for (int i = 0; i < 64; ++i) {
            x = x * 1103515245u + 12345u;
            text += digits[(x >> 16) & 15];
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimlet-make-examples <folder>\n");
        return 2;
    }
    using namespace cabwriter;
    CabinetLayout layout;
    layout.folders = {CabFolder{Compression::MsZip}};
    auto add = [&](std::string name, std::string data, uint16_t attribs = attr::Archive) {
        CabFile f;
        f.name = std::move(name);
        f.data = std::move(data);
        f.date = dosDate(2026, 12, 1);
        f.time = dosTime(9, 30, 0);
        f.attribs = attribs;
        layout.files.push_back(std::move(f));
    };
    add("README.TXT", lines("README", 40));
    add("SETUP.INF", "[Version]\r\nSignature=\"$Chicago$\"\r\n\r\n[Files]\r\nguide.txt\r\n");
    add("DATA\\BIG.DAT", noise(30000));  // spans the first two cabinets
    add("DOCS\\GUIDE.TXT", lines("the guide", 900));
    add("DOCS\\LICENCE.TXT", lines("the licence", 120), attr::Archive | attr::ReadOnly);
    add("DATA\\MORE.DAT", noise(25000));
    add("DATA\\Grüße.txt", lines("greetings", 30), attr::Archive | attr::NameIsUtf8);
    add("DATA\\TABLES\\UNITS.CSV", "name,factor\r\ninch,2.54\r\nfoot,30.48\r\n");
    layout.splitSize = 15000;
    layout.cabinetNames = {"SAMPLE-1.CAB", "SAMPLE-2.CAB", "SAMPLE-3.CAB"};
    layout.setId = 0x0B71;
    try {
        for (const auto& cab : writeCabinetSet(layout, argv[1]))
            std::printf("%s\n", cab.name.c_str());
    } catch (const CabWriterError& e) {
        std::fprintf(stderr, "brimlet-make-examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
