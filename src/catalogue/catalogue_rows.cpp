#include "catalogue/catalogue_rows.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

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
    // Fold the names once, ASCII letters only, into one buffer beside the names, and give
    // each row the first four folded characters as a number: most comparisons are decided by
    // that number alone, and the rest compare the folded texts.
    const qsizetype n = qsizetype(values_.size());
    std::u16string folded(size_t(text_.size()), u'\0');
    const char16_t* src = reinterpret_cast<const char16_t*>(text_.constData());
    for (size_t i = 0; i < folded.size(); ++i) {
        const char16_t c = src[i];
        folded[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    std::vector<std::uint64_t> prefix(static_cast<size_t>(n));
    for (qsizetype row = 0; row < n; ++row) {
        std::uint64_t key = 0;
        const qsizetype begin = offsets_[row], end = offsets_[row + 1];
        for (qsizetype k = 0; k < 4; ++k) {
            key = (key << 16) | (begin + k < end ? folded[size_t(begin + k)] : 0);
        }
        prefix[size_t(row)] = key;
    }
    auto view = [&](int row) {
        return std::u16string_view(folded).substr(size_t(offsets_[row]),
                                                  size_t(offsets_[row + 1] - offsets_[row]));
    };
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        if (prefix[size_t(a)] != prefix[size_t(b)])
            return prefix[size_t(a)] < prefix[size_t(b)];
        return view(a) < view(b);
    });
}

}  // namespace brimlet::catalogue
