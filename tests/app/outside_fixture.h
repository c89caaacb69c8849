#pragma once

// What the suites of files opened from outside share: a home of their own (settings,
// drive C: over a temporary folder, Z: the whole file system, the real brimlet-extract), a
// chained set of three small cabinets written by the cabinet writer, and list files.

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabwriter/cab_writer.h"
#include "platform/dos_drives.h"

namespace outside_test {

namespace fs = std::filesystem;

inline QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A folder with c/ (drive C:), c/Disks (the set SET_01.CAB .. SET_03.CAB, two files each),
// c/Lists (list files go there) and config/ (XDG_CONFIG_HOME).
class Home {
public:
    Home() {
        c_ = fs::path(tmp_.path().toStdString()) / "c";
        fs::create_directories(c_ / "Disks");
        fs::create_directories(c_ / "Lists");
        fs::create_directories(config() / "brimlet");
        cabwriter::CabinetLayout set;
        for (int i = 0; i < 6; ++i) {
            cabwriter::CabFile f;
            f.name = "file" + std::to_string(i) + ".txt";
            f.data = "data " + std::to_string(i);
            set.files.push_back(f);
        }
        set.maxFilesPerCabinet = 2;
        set.cabinetNames = {"SET_01.CAB", "SET_02.CAB", "SET_03.CAB"};
        cabwriter::writeCabinetSet(set, c_ / "Disks");
        settings("");
    }

    const fs::path& c() const { return c_; }
    fs::path config() const { return fs::path(tmp_.path().toStdString()) / "config"; }
    fs::path outside() const { return fs::path(tmp_.path().toStdString()); }
    std::string drives() const { return "C=" + c_.string() + ";Z=/"; }

    // BRIMLET.INI: the list-file folder C:\Lists, then `more` lines of [Settings].
    void settings(const std::string& more) const {
        std::ofstream(config() / "brimlet" / "BRIMLET.INI", std::ios::binary)
            << "[Paths]\r\nCABListFiles=C:\\Lists\r\nExtractTo=C:\\\r\n[Settings]\r\n"
            << more;
    }

    // brimlet-extract behind a gate: a script that marks its start in `started()`, waits for
    // a line written to the FIFO `gate()`, then runs the tool. Returns the environment of a
    // Brimlet process in this home that runs it.
    QProcessEnvironment gatedEnvironment() const {
        const fs::path tool = outside() / "gated-extract";
        ::mkfifo(gate().c_str(), 0600);
        std::ofstream(tool) << "#!/bin/sh\n"
                            << ": > '" << started().string() << "'\n"
                            << "read go < '" << gate().string() << "'\n"
                            << "exec '" << BRIMLET_EXTRACT_TOOL << "' \"$@\"\n";
        fs::permissions(tool, fs::perms::owner_all);
        QProcessEnvironment env = environment();
        env.insert("BRIMLET_EXTRACT", q(tool));
        return env;
    }
    fs::path gate() const { return outside() / "gate"; }
    fs::path started() const { return outside() / "tool-started"; }

    // This process as a start of Brimlet in this home.
    void enter() const {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(q(config())));
        qputenv("BRIMLET_DRIVES", QByteArray::fromStdString(drives()));
        qputenv("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
        brimlet::platform::DosDrives::instance().reset(brimlet::drives::DriveMap::parse(drives()));
    }

    // The environment of a Brimlet process in this home.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", q(config()));
        env.insert("BRIMLET_DRIVES", QString::fromStdString(drives()));
        env.insert("BRIMLET_EXTRACT", BRIMLET_EXTRACT_TOOL);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "brimlet.launch.info=true\nbrimlet.open.info=true");
        return env;
    }

private:
    QTemporaryDir tmp_;
    fs::path c_;
};

// A list file of `cabinets` (first cabinet C:\Disks\<first>), two entries a cabinet.
inline void writeListFile(const fs::path& path, const std::vector<std::string>& cabinets) {
    std::ofstream out(path, std::ios::binary);
    out << (cabinets.size() * 2 < 10 ? "0000" : "000") << cabinets.size() * 2 << " C:\\Disks\\"
        << cabinets.front() << "\r\n";
    int index = 0;
    for (const std::string& cabinet : cabinets) {
        out << "Cabinet " << cabinet << "\r\n";
        for (int k = 0; k < 2; ++k)
            out << "entry" << index << '_' << k << ".txt\t" << index << "\r\n";
        ++index;
    }
}

}  // namespace outside_test
