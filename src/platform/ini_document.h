#pragma once

// The text of an INI file as Windows reads and writes it, without any file access: bytes
// are taken apart into lines, looked up, changed and put back together. Every line that a
// change does not touch keeps its exact bytes, line end included.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace brimlet::platform {

class IniDocument {
public:
    // An empty document: written out it has CR LF line ends.
    IniDocument() = default;
    // Takes apart the bytes of a file. The line end of the first line (CR LF or LF) is the
    // one new lines get; a file without any line end gets CR LF.
    static IniDocument parse(const QByteArray& bytes);

    // The value of a key in a section (names without regard to case), surrounding blanks
    // and one pair of matching quotes removed. Nothing when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Sets a key: its line is replaced in place by KEY=VALUE (the key's name as the file
    // spells it), or a new line is added after the last non-blank line of its section, or a
    // new section is added at the end. False (and nothing changed) when a name or the value cannot
    // be written as one line: a line break anywhere, a section name with ']', a key with '=' or
    // starting with '[' or ';', or a blank name.
    bool setValue(const QString& section, const QString& key, const QString& value);

    QByteArray toBytes() const;
    QByteArray lineEnd() const { return lineEnd_; }

private:
    enum class Kind { Other, Blank, Comment, Section, Key };
    struct Line {
        QByteArray bytes;  // without its line end
        QByteArray end;    // "\r\n", "\n" or empty (a last line without an end)
        Kind kind = Kind::Other;
        QString name;      // section or key name, blanks removed
        int valueAt = 0;   // Key: byte offset of the value's first byte
        int section = -1;  // Key: index of the section line above, -1 when none
    };

    static Line makeLine(QByteArray bytes, QByteArray end, int section, bool first);
    int findSection(const QString& section) const;
    int findKey(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
    QByteArray lineEnd_ = "\r\n";
};

// Decodes one line of a settings file: UTF-8, or Windows-1252 when it is not valid UTF-8.
QString DecodeIniText(const QByteArray& bytes);

}  // namespace brimlet::platform
