#include "catalogue/listing_converter.h"

namespace brimlet::catalogue {

namespace {

constexpr QByteArrayView kCabinetHeader = " Cabinet";
constexpr qsizetype kCabinetNameStart = 9;  // character 10
constexpr qsizetype kFileNameStart = 40;    // character 41
constexpr qint64 kLargestCount = 99999;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// ASCII case only: bytes of UTF-8 sequences are left alone.
QByteArray upperAscii(QByteArrayView s) {
    QByteArray out(s.data(), s.size());
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

QByteArray lowerAscii(QByteArrayView s) {
    QByteArray out(s.data(), s.size());
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool IsNumericPrefix(QByteArrayView firstTwo) {
    qsizetype begin = 0;
    qsizetype end = firstTwo.size();
    while (begin < end && isBlank(firstTwo[begin]))
        ++begin;
    while (end > begin && isBlank(firstTwo[end - 1]))
        --end;
    if (begin < end && (firstTwo[begin] == '+' || firstTwo[begin] == '-'))
        ++begin;
    bool digit = false;
    bool point = false;
    for (qsizetype i = begin; i < end; ++i) {
        const char c = firstTwo[i];
        if (isDigit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

ListingLine ClassifyListingLine(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith(kCabinetHeader))
        return {ListingLineKind::CabinetHeader,
                upperAscii(line.sliced(qMin(kCabinetNameStart, line.size())))};
    if (line.size() >= 2 && IsNumericPrefix(line.first(2)))
        return {ListingLineKind::FileLine,
                lowerAscii(line.sliced(qMin(kFileNameStart, line.size())))};
    return {};
}

QByteArray EntryCountField(qint64 count) {
    const qint64 shown = qBound<qint64>(0, count, kLargestCount);
    return QByteArray::number(shown).rightJustified(kEntryCountDigits, '0');
}

ConvertedListing ConvertListing(QByteArrayView rawListing, const QString& cabinetPath,
                                const std::function<bool(qint64 line)>& keepGoing) {
    ConvertedListing result;
    QByteArray& out = result.listFile;
    // A file line of the list is at most as long as its raw line.
    out.reserve(rawListing.size() + cabinetPath.size() * 3 + 16);
    out += QByteArray(kEntryCountDigits, '0') + ' ' + cabinetPath.toUtf8() + "\r\n";

    int cabinetIndex = -1;
    qint64 lineNumber = 0;
    qsizetype pos = 0;
    const qsizetype size = rawListing.size();
    while (pos < size) {
        ++lineNumber;
        if (keepGoing && !keepGoing(lineNumber)) {
            result.complete = false;
            return result;
        }
        qsizetype eol = rawListing.indexOf('\n', pos);
        if (eol < 0)
            eol = size;
        const ListingLine line = ClassifyListingLine(rawListing.sliced(pos, eol - pos));
        pos = eol + 1;
        switch (line.kind) {
            case ListingLineKind::CabinetHeader:
                ++cabinetIndex;
                ++result.cabinets;
                out += "Cabinet " + line.name + "\r\n";
                break;
            case ListingLineKind::FileLine:
                out += line.name + '\t' + QByteArray::number(cabinetIndex) + "\r\n";
                ++result.entries;
                break;
            case ListingLineKind::Other:
                break;
        }
    }
    out.replace(0, kEntryCountDigits, EntryCountField(result.entries));
    return result;
}

}  // namespace brimlet::catalogue
