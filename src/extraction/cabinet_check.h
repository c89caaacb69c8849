#pragma once

// Whether the cabinets still hold what the loaded list file says, judged from the tool's own
// listing ("/D") made just before a run. A cabinet replaced by another of the same name, or a
// list file edited since, would otherwise make the tool write files nobody chose: the
// whole-cabinet run writes whatever the cabinets hold now, and a name that is not stored is
// taken by the tool as a wildcard pattern.
//
// Names are compared as the tool compares them: ASCII letters without regard to case, '/'
// the same as '\'.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace brimlet::catalogue {
class CatalogueRows;
}

namespace brimlet::extraction {

// The stored names of a listing, folded, each once, with its place among them (0, 1, ...).
using StoredNames = QHash<QByteArray, int>;

// The stored names of the file lines of a listing, as the tool wrote it (line by line).
StoredNames ListedNames(const QStringList& listingLines);

// A whole-cabinet run: the listing of its cabinets holds exactly the names of the rows whose
// cabinet index names one of the `cabinetCount` cabinets, none missing and none more.
bool ListingMatchesRows(const StoredNames& listed, const catalogue::CatalogueRows& rows,
                        int cabinetCount);

// A run naming entries: every one of the rows' names is a stored name of the listing.
bool ListingHoldsRows(const StoredNames& listed, const catalogue::CatalogueRows& rows,
                      const std::vector<int>& names);

// The selected rows whose cabinet index names none of the `cabinetCount` cabinets (only a
// malformed list file has them), in row order.
std::vector<int> SelectedRowsWithoutCabinet(const catalogue::CatalogueRows& rows, int cabinetCount);

}  // namespace brimlet::extraction
