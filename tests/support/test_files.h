#pragma once

// Looking at files in tests: a file's bytes and the names in a folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline QStringList FilesIn(const std::filesystem::path& dir) {
    QStringList out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out << QString::fromStdString(e.path().filename().string());
    }
    out.sort();
    return out;
}

// Writes a file whole (its folder made first), executable for its owner when asked.
inline void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

}  // namespace testsupport
