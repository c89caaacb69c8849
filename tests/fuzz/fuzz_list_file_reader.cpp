// The list-file reader on arbitrary bytes: decoded as the reader decodes a file, the header
// taken apart, the body read into rows and sorted. Besides running clean under the
// sanitizers, the rows must account for the lines: one row per cabinet line or line with a
// TAB, names without line breaks, cabinet names in upper case and numbered in file order.

#include <QString>

#include <algorithm>
#include <string>

#include "catalogue/catalogue_rows.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/list_file_text.h"
#include "fuzz_check.h"
#include "platform/dos_text.h"

using namespace brimlet::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = DecodeListFileText(bytes);
    // Either decoding keeps one character per byte or is valid UTF-8.
    FUZZ_CHECK(text.size() <= bytes.size(), "%lld characters from %lld bytes",
               qlonglong(text.size()), qlonglong(bytes.size()));

    // The header line ends at the first CR or LF (CR LF counts as one line end).
    qsizetype headerEnd = 0;
    while (headerEnd < text.size() && text[headerEnd] != u'\n' && text[headerEnd] != u'\r')
        ++headerEnd;
    QStringView header = QStringView(text).left(headerEnd);
    const ListFileHeader parsed = ParseListFileHeader(header);
    FUZZ_CHECK(parsed.entryCount >= -99999 && parsed.entryCount <= 99999,
               "a five-character count read as %lld", qlonglong(parsed.entryCount));
    const qint64 anyNumber = LeadingNumber(text);
    FUZZ_CHECK(anyNumber >= -qint64(INT32_MAX) && anyNumber <= INT32_MAX,
               "leading number %lld beyond 32 bits", qlonglong(anyNumber));

    CatalogueRows files;
    CatalogueRows cabinets;
    files.reserve(qMax<qint64>(parsed.entryCount, 0), text.size());
    const qsizetype bodyStart =
        std::min(text.size(), headerEnd + (text.mid(headerEnd, 2) == u"\r\n" ? 2 : 1));
    qint64 lastLine = -1;
    const bool complete = ParseListFileBody(text, bodyStart, files, cabinets, [&](qint64 line) {
        FUZZ_CHECK(line >= lastLine, "line count went back from %lld to %lld", qlonglong(lastLine),
                   qlonglong(line));
        lastLine = line;
        return true;
    });
    FUZZ_CHECK(complete, "reading stopped although it was never asked to");

    // Count what the body holds, line by line, the way the format defines the two kinds.
    qint64 cabinetLines = 0;
    qint64 fileLines = 0;
    // Lines end with CR LF, LF or a CR alone.
    for (qsizetype pos = bodyStart; pos < text.size();) {
        qsizetype eol = pos;
        while (eol < text.size() && text[eol] != u'\n' && text[eol] != u'\r')
            ++eol;
        QStringView line = QStringView(text).mid(pos, eol - pos);
        pos = eol + (eol + 1 < text.size() && text[eol] == u'\r' && text[eol + 1] == u'\n' ? 2 : 1);
        if (IsCabinetLine(line))
            ++cabinetLines;
        else if (line.contains(u'\t'))
            ++fileLines;
    }
    FUZZ_CHECK(cabinets.size() == cabinetLines, "%d cabinet rows for %lld cabinet lines",
               cabinets.size(), qlonglong(cabinetLines));
    FUZZ_CHECK(files.size() == fileLines, "%d file rows for %lld file lines", files.size(),
               qlonglong(fileLines));
    for (int i = 0; i < cabinets.size(); ++i) {
        FUZZ_CHECK(cabinets.value(i) == i, "cabinet row %d numbered %d", i, cabinets.value(i));
        const QString name = cabinets.text(i);
        FUZZ_CHECK(brimlet::platform::UpperCase(name) == name, "cabinet name not in upper case");
        FUZZ_CHECK(!name.contains(u'\n') && !name.contains(u'\r'),
                   "cabinet name with a line break");
    }

    // Sorted on names with ASCII letters folded to lower case, compared by UTF-16 units.
    auto folded = [](QStringView name) {
        std::u16string out(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
        for (char16_t& c : out)
            c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        return out;
    };
    files.sortByName();
    FUZZ_CHECK(files.size() == fileLines, "sorting changed the row count");
    for (int i = 0; i < files.size(); ++i) {
        const QString name = files.text(i);
        FUZZ_CHECK(!name.contains(u'\n') && !name.contains(u'\r') && !name.contains(u'\t'),
                   "file name with a line break or TAB");
        if (i > 0) {
            FUZZ_CHECK(folded(files.text(i - 1)) <= folded(name), "rows %d and %d out of order",
                       i - 1, i);
        }
    }
    return 0;
}
