// The INI reader and writer on arbitrary file bytes and an arbitrary change. Parsing and
// writing back must give the same bytes; a change must touch only the key's own line (or add
// its lines), so every other line of the file comes out as it went in; the value then reads
// back as set, and another key's value is what it was.
//
// Input: section, key, value, another section and key (strings as FuzzInput reads them),
// then the file.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/ini_document.h"

using brimlet::platform::DecodeIniText;
using brimlet::platform::IniDocument;

namespace {

std::vector<QByteArray> linesOf(const QByteArray& file) {
    std::vector<QByteArray> out;
    for (qsizetype at = 0; at < file.size();) {
        qsizetype nl = file.indexOf('\n', at);
        qsizetype next = nl < 0 ? file.size() : nl + 1;
        out.push_back(file.mid(at, next - at));
        at = next;
    }
    return out;
}

// What reading gives for a value as written: blanks around it removed, then one pair of
// matching quotes.
QString readBack(const QString& written) {
    QString v = DecodeIniText(written.toUtf8()).trimmed();
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString fromInput(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const QString section = fromInput(input.takeString(64));
    const QString key = fromInput(input.takeString(64));
    const QString value = fromInput(input.takeString(64));
    const QString otherSection = fromInput(input.takeString(64));
    const QString otherKey = fromInput(input.takeString(64));
    const std::string rest = input.takeRest();
    const QByteArray file(rest.data(), qsizetype(rest.size()));

    IniDocument doc = IniDocument::parse(file);
    FUZZ_CHECK(doc.toBytes() == file, "parse and write back changed the bytes");
    FUZZ_CHECK(doc.lineEnd() == "\r\n" || doc.lineEnd() == "\n", "line end of %lld bytes",
               qlonglong(doc.lineEnd().size()));

    const auto otherBefore = doc.value(otherSection, otherKey);
    const bool changed = doc.setValue(section, key, value);
    const QByteArray after = doc.toBytes();
    if (!changed) {
        FUZZ_CHECK(after == file, "a refused change changed the file");
        return 0;
    }
    const auto now = doc.value(section, key);
    FUZZ_CHECK(now.has_value(), "the key just set cannot be read");
    FUZZ_CHECK(*now == readBack(value), "value read back differs from the value set");
    if (!(sameName(section, otherSection) && sameName(key, otherKey))) {
        FUZZ_CHECK(doc.value(otherSection, otherKey) == otherBefore,
                   "setting one key changed another");
    }

    // Every other line is kept: strip the common leading and trailing lines; what is left
    // is at most the key's old line on one side and at most three new lines (a blank line,
    // the section and the key) on the other. A last line without a line end may get one.
    const std::vector<QByteArray> before = linesOf(file);
    const std::vector<QByteArray> written = linesOf(after);
    const QByteArray end = doc.lineEnd();
    auto same = [&](size_t b, size_t w) {
        const QByteArray& x = before[b];
        const QByteArray& y = written[w];
        if (x == y)
            return true;
        return b + 1 == before.size() && !x.endsWith('\n') && y == x + end;
    };
    size_t head = 0;
    while (head < before.size() && head < written.size() && same(head, head))
        ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < written.size() - head &&
           same(before.size() - 1 - tail, written.size() - 1 - tail))
        ++tail;
    const size_t removed = before.size() - head - tail;
    const size_t added = written.size() - head - tail;
    FUZZ_CHECK(removed <= 1 && added <= 3 && added >= removed,
               "%zu lines replaced by %zu (of %zu, now %zu)", removed, added, before.size(),
               written.size());
    if (removed == 1) {
        // The key's line, changed in place: the file's spelling of the name, without its
        // blanks, then '=' and the value.
        FUZZ_CHECK(added == 1, "a changed key line became %zu lines", added);
        const QByteArray& old = before[head];
        const QByteArray& line = written[head];
        const qsizetype eq = old.indexOf('=');
        FUZZ_CHECK(eq >= 0 && line.startsWith(old.left(eq).trimmed() + '='),
                   "the key's name was not kept");
    }
    return 0;
}
