#include "catalogue/list_file_body.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue_rows.h"
#include "common/ascii.h"

namespace brimlet::catalogue {

ListFileBodyParser::ListFileBodyParser(QByteArrayView text, qsizetype start, CatalogueRows& files,
                                       CatalogueRows& cabinets)
    : split_(text, start), files_(files), cabinets_(cabinets) {}

ListFileBodyParser::ListFileBodyParser(BlockLines& lines, CatalogueRows& files,
                                       CatalogueRows& cabinets)
    : split_(QByteArrayView()), blocks_(&lines), files_(files), cabinets_(cabinets) {}

bool ListFileBodyParser::run(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    QByteArrayView current;
    unsigned sinceLook = 0;
    while (!done_) {
        // Looking at the clock on every line would cost more than the line itself; every
        // call reads some lines before it looks.
        if (budgetMs >= 0 && (++sinceLook & 255) == 0 && clock.elapsed() >= budgetMs)
            return false;
        if (!nextLine(current)) {
            done_ = true;
            break;
        }
        ++line_;
        take(current);
    }
    return true;
}

void ListFileBodyParser::take(QByteArrayView line) {
    if (IsCabinetLine(line)) {
        // Upper case for ASCII letters only, so that every other character stays as it is.
        QByteArray upper = line.sliced(8).toByteArray();
        for (char& c : upper)
            c = common::asciiUpper(c);
        cabinets_.appendUtf8(upper, cabinets_.size());
        return;
    }
    const char* tab = static_cast<const char*>(std::memchr(line.data(), '\t', size_t(line.size())));
    if (!tab)
        return;  // neither kind of line
    const qsizetype nameLength = tab - line.data();
    files_.appendUtf8(line.first(nameLength), qint32(LeadingNumber(line.sliced(nameLength + 1))));
}

bool ParseListFileBody(QByteArrayView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing) {
    constexpr int kStepMs = 5;  // the longest stretch of reading between two looks at events
    ListFileBodyParser parser(text, start, files, cabinets);
    while (!parser.run(kStepMs)) {
        if (!keepGoing(parser.lines()))
            return false;
    }
    return keepGoing(parser.lines());
}

bool ParseListFileBody(QStringView text, qsizetype start, CatalogueRows& files,
                       CatalogueRows& cabinets, const std::function<bool(qint64 line)>& keepGoing) {
    const QByteArray utf8 = text.mid(std::min(std::max<qsizetype>(start, 0), text.size())).toUtf8();
    return ParseListFileBody(QByteArrayView(utf8), 0, files, cabinets, keepGoing);
}

}  // namespace brimlet::catalogue
