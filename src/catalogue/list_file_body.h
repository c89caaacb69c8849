#pragma once

// The body of a list file, everything after its header line, read into rows: cabinet names
// go to the cabinet rows (upper case), file lines to the file rows (unsorted). A line that
// is neither kind is skipped. The reading goes in steps, so that a list of a million
// entries does not hold up the event loop.

#include <QByteArrayView>
#include <QStringView>

#include <functional>

#include "catalogue/list_file_text.h"

namespace brimlet::catalogue {

class CatalogueRows;

class ListFileBodyParser {
public:
    // The text is UTF-8 (as ListFileTextAsUtf8 gives it) and must outlive the parser, as
    // must the rows.
    ListFileBodyParser(QByteArrayView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets);
    // The same for the lines of a file read block by block (the header read already); the
    // file is valid UTF-8. The lines must outlive the parser.
    ListFileBodyParser(BlockLines& lines, CatalogueRows& files, CatalogueRows& cabinets);

    // Reads on for about `budgetMs` milliseconds, or to the end when it is negative. True
    // once the last line has been read.
    bool run(int budgetMs);
    // The lines read so far.
    qint64 lines() const { return line_; }

private:
    bool nextLine(QByteArrayView& line) {
        return blocks_ ? blocks_->next(line) : split_.next(line);
    }
    void take(QByteArrayView line);

    LineSplitter split_;
    BlockLines* blocks_ = nullptr;
    CatalogueRows& files_;
    CatalogueRows& cabinets_;
    qint64 line_ = 0;
    bool done_ = false;
};

// Reads the whole body in one call. `keepGoing` is asked between lines, at most every few
// milliseconds of work, and once at the end; reading stops when it returns false. Returns
// false when stopped. The text is UTF-8 or, in the second form, decoded.
bool ParseListFileBody(QByteArrayView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing);
bool ParseListFileBody(QStringView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing);

}  // namespace brimlet::catalogue
