// The raw-listing converter on arbitrary bytes. The list file it writes must be what the
// list-file reader expects: a header with the zero-padded count, one CR LF line per cabinet
// header and per file line, names copied byte for byte apart from ASCII case; read back, it
// gives as many rows as were written. Stopping part way must give a prefix of the whole
// conversion with the count left at 00000.

#include <QByteArray>
#include <QString>

#include "catalogue/catalogue_rows.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/list_file_text.h"
#include "catalogue/listing_converter.h"
#include "fuzz_check.h"

using namespace brimlet::catalogue;

namespace {

const QString kCabinetPath = QStringLiteral(u"C:\\CABS\\Set \u00e9 01.CAB");

QByteArray lowerAscii(QByteArray s) {
    for (char& c : s)
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return s;
}

QByteArray upperAscii(QByteArray s) {
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const ConvertedListing whole = ConvertListing(raw, kCabinetPath);
    FUZZ_CHECK(whole.complete, "a conversion without keepGoing stopped");

    const QByteArray header = EntryCountField(whole.entries) + ' ' + kCabinetPath.toUtf8() + "\r\n";
    FUZZ_CHECK(whole.listFile.startsWith(header), "header is not the count and the path");
    FUZZ_CHECK(whole.listFile.endsWith("\r\n"), "list file does not end in CR LF");

    // Walk the raw listing and the list file side by side.
    qsizetype out = header.size();
    qint64 entries = 0;
    int cabinets = 0;
    qint64 rawLines = 0;
    // Lines end with CR LF, LF or a CR alone.
    for (qsizetype pos = 0; pos < raw.size();) {
        qsizetype eol = pos;
        while (eol < raw.size() && raw[eol] != '\n' && raw[eol] != '\r')
            ++eol;
        QByteArrayView line = raw.sliced(pos, eol - pos);
        pos = eol + (eol + 1 < raw.size() && raw[eol] == '\r' && raw[eol + 1] == '\n' ? 2 : 1);
        ++rawLines;
        QByteArray expected;
        if (line.startsWith(" Cabinet")) {
            expected = "Cabinet " +
                       upperAscii(line.sliced(qMin<qsizetype>(9, line.size())).toByteArray()) +
                       "\r\n";
            ++cabinets;
        } else if (line.size() >= 2 && IsNumericPrefix(line.first(2))) {
            expected = lowerAscii(line.sliced(qMin<qsizetype>(40, line.size())).toByteArray()) +
                       '\t' + QByteArray::number(cabinets - 1) + "\r\n";
            ++entries;
        } else {
            continue;
        }
        FUZZ_CHECK(whole.listFile.sliced(out).startsWith(expected), "line at output byte %lld",
                   qlonglong(out));
        out += expected.size();
    }
    FUZZ_CHECK(out == whole.listFile.size(), "%lld bytes after the last line",
               qlonglong(whole.listFile.size() - out));
    FUZZ_CHECK(entries == whole.entries && cabinets == whole.cabinets,
               "counted %lld entries and %d cabinets, converter says %lld and %d",
               qlonglong(entries), cabinets, qlonglong(whole.entries), whole.cabinets);

    // Read back: every written line is a row of one kind or the other.
    const QString text = DecodeListFileText(whole.listFile);
    const qsizetype headerEnd = text.indexOf(u'\n');
    FUZZ_CHECK(headerEnd >= 0, "no header line");
    QStringView headerLine = QStringView(text).left(headerEnd);
    headerLine.chop(1);
    FUZZ_CHECK(headerLine.size() >= 7 && headerLine[5] == u' ' && headerLine[0].isDigit(),
               "the reader would not take the header");
    const ListFileHeader parsed = ParseListFileHeader(headerLine);
    FUZZ_CHECK(parsed.entryCount == qMin<qint64>(whole.entries, 99999),
               "header count %lld for %lld entries", qlonglong(parsed.entryCount),
               qlonglong(whole.entries));
    CatalogueRows files;
    CatalogueRows cabinetRows;
    ParseListFileBody(text, headerEnd + 1, files, cabinetRows, [](qint64) { return true; });
    FUZZ_CHECK(files.size() + cabinetRows.size() == whole.entries + whole.cabinets,
               "read back %d files and %d cabinets from %lld entries and %d cabinets", files.size(),
               cabinetRows.size(), qlonglong(whole.entries), whole.cabinets);

    // Stopped part way (the line taken from the input's length): a prefix, count 00000.
    const qint64 stopAt = qint64(size % 7) + 1;
    const ConvertedListing part =
        ConvertListing(raw, kCabinetPath, [stopAt](qint64 line) { return line < stopAt; });
    const QByteArray zeroHeader = "00000 " + kCabinetPath.toUtf8() + "\r\n";
    FUZZ_CHECK(part.complete || part.listFile.startsWith(zeroHeader),
               "a stopped conversion's header");
    FUZZ_CHECK(whole.listFile.sliced(header.size()).startsWith(part.listFile.sliced(header.size())),
               "a stopped conversion is not a prefix of the whole one");
    FUZZ_CHECK(part.complete == (rawLines < stopAt), "stopped at line %lld of %lld: complete %d",
               qlonglong(stopAt), qlonglong(rawLines), int(part.complete));
    if (part.complete)
        FUZZ_CHECK(part.listFile == whole.listFile, "a run not stopped differs");
    return 0;
}
