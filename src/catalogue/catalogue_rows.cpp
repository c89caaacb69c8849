#include "catalogue/catalogue_rows.h"

#include <algorithm>
#include <numeric>

namespace brimlet::catalogue {

void CatalogueRows::clear() {
    text_.clear();
    offsets_.clear();
    values_.clear();
    selected_.clear();
    order_.clear();
    selectedCount_ = 0;
}

void CatalogueRows::reserve(qsizetype rows, qsizetype characters) {
    text_.reserve(characters);
    offsets_.reserve(rows + 1);
    values_.reserve(rows);
    selected_.reserve(rows);
    order_.reserve(rows);
}

int CatalogueRows::append(QStringView name, qint32 value) {
    if (offsets_.empty())
        offsets_.push_back(0);
    text_.append(name);
    offsets_.push_back(text_.size());
    values_.push_back(value);
    selected_.push_back(0);
    order_.push_back(int(values_.size() - 1));
    return int(order_.size() - 1);
}

QStringView CatalogueRows::name(int row) const {
    int stored = order_[row];
    return QStringView(text_).mid(offsets_[stored], offsets_[stored + 1] - offsets_[stored]);
}

void CatalogueRows::setSelected(int row, bool on) {
    std::uint8_t& flag = selected_[order_[row]];
    if (bool(flag) == on)
        return;
    flag = on ? 1 : 0;
    selectedCount_ += on ? 1 : -1;
}

void CatalogueRows::setAllSelected(bool on) {
    std::fill(selected_.begin(), selected_.end(), on ? 1 : 0);
    selectedCount_ = on ? int(selected_.size()) : 0;
}

void CatalogueRows::sortByName() {
    // Fold each name once; comparing folded keys is far cheaper than a case-insensitive
    // compare in every step of the sort.
    std::vector<QString> keys(values_.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        int stored = int(i);
        keys[i] = QStringView(text_)
                      .mid(offsets_[stored], offsets_[stored + 1] - offsets_[stored])
                      .toString()
                      .toCaseFolded();
    }
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return keys[a] < keys[b]; });
}

}  // namespace brimlet::catalogue
