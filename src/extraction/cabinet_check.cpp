#include "extraction/cabinet_check.h"

#include "catalogue/catalogue_rows.h"
#include "catalogue/listing_converter.h"

namespace brimlet::extraction {

namespace {

QByteArray foldedRowName(const catalogue::CatalogueRows& rows, int row) {
    const QUtf8StringView name = rows.name(row);
    return FoldedName(QByteArrayView(name.data(), name.size()));
}

bool hasCabinet(const catalogue::CatalogueRows& rows, int row, int cabinetCount) {
    const qint32 cabinet = rows.value(row);
    return cabinet >= 0 && cabinet < cabinetCount;
}

}  // namespace

QByteArray FoldedName(QByteArrayView utf8) {
    QByteArray out(utf8.data(), utf8.size());
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '/')
            c = '\\';
    }
    return out;
}

QSet<QByteArray> ListedNames(const QStringList& listingLines) {
    QSet<QByteArray> names;
    names.reserve(listingLines.size());
    for (const QString& line : listingLines) {
        const QByteArray bytes = line.toUtf8();
        const catalogue::ListingLine kind = catalogue::ClassifyListingLine(bytes);
        if (kind.kind == catalogue::ListingLineKind::FileLine)
            names.insert(FoldedName(kind.name));
    }
    return names;
}

bool ListingMatchesRows(const QSet<QByteArray>& listed, const catalogue::CatalogueRows& rows,
                        int cabinetCount) {
    QSet<QByteArray> own;
    own.reserve(rows.size());
    for (int row = 0, n = rows.size(); row < n; ++row) {
        if (hasCabinet(rows, row, cabinetCount))
            own.insert(foldedRowName(rows, row));
    }
    return own == listed;
}

bool ListingHoldsRows(const QSet<QByteArray>& listed, const catalogue::CatalogueRows& rows,
                      const std::vector<int>& names) {
    for (int row : names) {
        if (!listed.contains(foldedRowName(rows, row)))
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
