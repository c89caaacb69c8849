/*
 * Answers queries about a list's selection and names from its rows, and leaves range changes to
 * the list itself.
 */
#include "extraction/list_operations.h"

#include "catalogue/catalogue_model.h"
#include "extraction/selection_window.h"
#include "platform/dos_text.h"

namespace brimlet::extraction {

int GetSelCount(const SelectionList& list) {
    return list.rows().selectedCount();
}

int GetSelItems(const SelectionList& list, std::vector<int>& indices) {
    const auto& rows = list.rows();
    // Elements past the returned count stay 0, which is also a valid row number, so callers must
    // stop at the count: rows 1 and 3 selected out of 5 give 1, 3, 0, 0, 0 and the result 2.
    indices.assign(size_t(rows.size()), 0);
    int n = 0;
    for (int row = 0, total = rows.size(); row < total && n < rows.selectedCount(); ++row) {
        if (rows.isSelected(row))
            indices[size_t(n++)] = row;
    }
    return n;
}

int FindExact(const SelectionList& list, const QString& text) {
    const auto& rows = list.rows();
    const int total = rows.size();
    const QByteArray utf8 = text.toUtf8();  // the rows keep their names as UTF-8
    for (int i = 1; i <= total; ++i) {
        // Three rows are visited as 1, 2, 0; an empty list skips the loop, so there is no modulo
        // by zero.
        const int row = i % total;  // rows 1 .. last, then row 0
        if (rows.nameEqualsIgnoringCase(row, utf8))
            return row;
    }
    return -1;
}

void SelectRange(SelectionList& list, int select, int first, int last) {
    list.selectRange(select != 0, first, last);
}

catalogue::CatalogueRows& SelectionList::rows() {
    return catalogue().rows();
}

const catalogue::CatalogueRows& SelectionList::rows() const {
    return catalogue().rows();
}

}  // namespace brimlet::extraction
