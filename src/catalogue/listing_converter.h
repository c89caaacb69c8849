#pragma once

// The cabinet tool's raw directory listing (".CAL") turned into a list file, as pure
// functions over bytes: no files, no windows, so every case can be tested (and fuzzed) on
// its own.
//
// The raw listing, as far as it is relied on:
//   " Cabinet SET_01.CAB"                                  a cabinet header: its first 8
//       characters are exactly " Cabinet"; the name is character 10 to the end
//   "08-24-1996  9:50:00a  A---        36,352 setup.inf"  a file line: its first two
//       characters read as a number; the name is character 41 to the end
//   anything else (blank lines, the tool's banner, "   2 Files ..." summaries)  ignored
//
// The list file: a header "NNNNN " + the first cabinet's path, then "Cabinet NAME" (upper
// case) per cabinet header and "name<TAB>index" (lower case) per file line, every line
// ending in CR LF. The index counts cabinet headers from 0; a file line before the first
// header gets -1. Bytes are copied as they are apart from ASCII case, so UTF-8 names stay
// intact.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

#include "catalogue/list_file_text.h"

namespace brimlet::catalogue {

enum class ListingLineKind { CabinetHeader, FileLine, Other };

struct ListingLine {
    ListingLineKind kind = ListingLineKind::Other;
    QByteArray name;  // header: upper case; file line: lower case, not trimmed; else empty
};

// What one line of the raw listing is (without its line end; a trailing CR is ignored).
ListingLine ClassifyListingLine(QByteArrayView line);

// True when two characters read as a number, as a text-to-number test would: blanks around
// them are allowed, then an optional sign and ASCII digits with at most one decimal point.
bool IsNumericPrefix(QByteArrayView firstTwo);

// The header's entry count: five digits, zero-padded. A list file holds five digits there;
// a count above 99999 is written as 99999, so a huge list still reads as a long one (the
// count only decides whether the reader shows its progress window).
QByteArray EntryCountField(qint64 count);

// The five-digit count placeholder the header starts with, "00000".
inline constexpr int kEntryCountDigits = 5;

struct ConvertedListing {
    QByteArray listFile;   // the whole list file
    qint64 entries = 0;    // file lines written
    int cabinets = 0;      // cabinet lines written
    bool complete = true;  // false: stopped by keepGoing; the header count is then 00000
};

// A conversion in steps, for a caller that converts a long listing a slice at a time: each
// convertLine() converts the next line of the listing (which must outlive the conversion),
// and finish() gives the list file, its count set when `complete`, else left at 00000.
class ListingConversion {
public:
    ListingConversion(QByteArrayView rawListing, const QString& cabinetPath);

    // True once every line has been converted.
    bool atEnd() const { return lines_.position() >= raw_.size(); }
    // Converts the next line; false when there is none left.
    bool convertLine();
    ConvertedListing finish(bool complete);

private:
    QByteArrayView raw_;
    LineSplitter lines_;
    ConvertedListing result_;
    QByteArray index_ = QByteArray::number(-1);
    int cabinetIndex_ = -1;
};

// Converts a whole raw listing. `keepGoing(line)` is asked before each line (1-based count
// of the lines seen so far plus one); when it returns false the conversion stops there and
// the list file written so far is returned with the count left at 00000. The cabinet path
// is written into the header as given (UTF-8).
ConvertedListing ConvertListing(QByteArrayView rawListing, const QString& cabinetPath,
                                const std::function<bool(qint64 line)>& keepGoing = {});

}  // namespace brimlet::catalogue
