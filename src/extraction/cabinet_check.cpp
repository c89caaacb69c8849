#include "extraction/cabinet_check.h"

#include <cstring>

#include "catalogue/catalogue_rows.h"
#include "catalogue/listing_converter.h"
#include "common/ascii.h"

namespace brimlet::extraction {

namespace {

void foldInPlace(char* c, const char* end) {
    for (; c != end; ++c) {
        *c = common::asciiUpper(*c);
        if (*c == '/')
            *c = '\\';
    }
}

// The row's name folded into `buffer`, whose room is kept from row to row: a million rows
// cost no allocation each.
const QByteArray& foldRowName(const catalogue::CatalogueRows& rows, int row, QByteArray& buffer) {
    const QUtf8StringView name = rows.name(row);
    buffer.resize(name.size());
    std::memcpy(buffer.data(), name.data(), size_t(name.size()));
    foldInPlace(buffer.data(), buffer.data() + buffer.size());
    return buffer;
}

bool hasCabinet(const catalogue::CatalogueRows& rows, int row, int cabinetCount) {
    const qint32 cabinet = rows.value(row);
    return cabinet >= 0 && cabinet < cabinetCount;
}

}  // namespace

StoredNames ListedNames(const QStringList& listingLines) {
    StoredNames names;
    names.reserve(listingLines.size());
    for (const QString& line : listingLines) {
        // A file line as the list-file converter tells one, its name as the converter takes it.
        catalogue::ListingLine listed = catalogue::ClassifyListingLine(line.toUtf8());
        if (listed.kind != catalogue::ListingLineKind::FileLine)
            continue;
        QByteArray& bytes = listed.name;
        foldInPlace(bytes.data(), bytes.data() + bytes.size());
        // A name listed twice keeps its first place; the key shares the bytes (no copy).
        if (!names.contains(bytes))
            names.insert(bytes, int(names.size()));
    }
    return names;
}

bool ListingMatchesRows(const StoredNames& listed, const catalogue::CatalogueRows& rows,
                        int cabinetCount) {
    // Every row's name is stored, and every stored name is some row's.
    std::vector<bool> seen(size_t(listed.size()), false);
    qsizetype found = 0;
    QByteArray buffer;
    for (int row = 0, n = rows.size(); row < n; ++row) {
        if (!hasCabinet(rows, row, cabinetCount))
            continue;
        const auto it = listed.constFind(foldRowName(rows, row, buffer));
        if (it == listed.cend())
            return false;
        if (!seen[size_t(it.value())]) {
            seen[size_t(it.value())] = true;
            ++found;
        }
    }
    return found == listed.size();
}

bool ListingHoldsRows(const StoredNames& listed, const catalogue::CatalogueRows& rows,
                      const std::vector<int>& names) {
    QByteArray buffer;
    for (int row : names) {
        if (!listed.contains(foldRowName(rows, row, buffer)))
            return false;
    }
    return true;
}

std::vector<int> SelectedRowsWithoutCabinet(const catalogue::CatalogueRows& rows,
                                            int cabinetCount) {
    std::vector<int> out;
    if (rows.selectedCount() == 0)
        return out;
    for (int row = 0, n = rows.size(); row < n; ++row) {
        if (rows.isSelected(row) && !hasCabinet(rows, row, cabinetCount))
            out.push_back(row);
    }
    return out;
}

}  // namespace brimlet::extraction
