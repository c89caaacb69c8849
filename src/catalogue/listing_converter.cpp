#include "catalogue/listing_converter.h"

#include <cstring>

#include "catalogue/list_file_text.h"
#include "common/ascii.h"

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
    for (char& c : out)
        c = common::asciiUpper(c);
    return out;
}

QByteArray lowerAscii(QByteArrayView s) {
    QByteArray out(s.data(), s.size());
    for (char& c : out)
        c = common::asciiLower(c);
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

ListingConversion::ListingConversion(QByteArrayView rawListing, const QString& cabinetPath)
    : raw_(rawListing), lines_(rawListing) {
    QByteArray& out = result_.listFile;
    // A file line of the list is at most as long as its raw line (the index in decimal and
    // CR LF take no more room than the 40 characters before the name).
    out.reserve(rawListing.size() + cabinetPath.size() * 3 + 32);
    out += QByteArray(kEntryCountDigits, '0') + ' ' + cabinetPath.toUtf8() + "\r\n";
}

// Each line goes straight onto the end of the list file, its case changed in place there:
// one pass over the listing, nothing built per line. Lines end as a list file's do (CR LF,
// LF or a CR alone), so that no name written holds a CR the reader would take for a line end.
bool ListingConversion::convertLine() {
    QByteArrayView line;
    if (!lines_.next(line))
        return false;
    QByteArray& out = result_.listFile;
    if (line.startsWith(kCabinetHeader)) {
        ++cabinetIndex_;
        ++result_.cabinets;
        index_ = QByteArray::number(cabinetIndex_);
        out += "Cabinet ";
        const qsizetype from = out.size();
        out += line.sliced(qMin(kCabinetNameStart, line.size()));
        for (char *c = out.data() + from, *last = out.data() + out.size(); c != last; ++c)
            *c = common::asciiUpper(*c);
        out += "\r\n";
    } else if (line.size() >= 2 && IsNumericPrefix(line.first(2))) {
        const qsizetype from = out.size();
        out += line.sliced(qMin(kFileNameStart, line.size()));
        for (char *c = out.data() + from, *last = out.data() + out.size(); c != last; ++c)
            *c = common::asciiLower(*c);
        out += '\t';
        out += index_;
        out += "\r\n";
        ++result_.entries;
    }
    return true;
}

ConvertedListing ListingConversion::finish(bool complete) {
    result_.complete = complete;
    if (complete)
        result_.listFile.replace(0, kEntryCountDigits, EntryCountField(result_.entries));
    return std::move(result_);
}

ConvertedListing ConvertListing(QByteArrayView rawListing, const QString& cabinetPath,
                                const std::function<bool(qint64 line)>& keepGoing) {
    ListingConversion conversion(rawListing, cabinetPath);
    for (qint64 lineNumber = 1;; ++lineNumber) {
        if (keepGoing && !conversion.atEnd() && !keepGoing(lineNumber))
            return conversion.finish(false);
        if (!conversion.convertLine())
            break;
    }
    return conversion.finish(true);
}

}  // namespace brimlet::catalogue
