/*
 * Keeps the catalogue's names end to end in one UTF-8 buffer, with offsets, values and selection
 * flags in parallel arrays by stored index. Callers speak of rows as displayed; order_ maps such a
 * row to its stored index, so names and flags need not move when the order changes.
 */
#include "catalogue/catalogue_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

#include "catalogue/name_sort.h"
#include "common/ascii.h"
#include "platform/memory_use.h"

namespace brimlet::catalogue {

namespace {

bool foldedEqual(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (common::asciiLower(a[i]) != common::asciiLower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

void CatalogueRows::clear() {
    *this = CatalogueRows();
}

// Negative sizes count as zero. The offsets get one entry more than the rows, because each name
// ends where the next begins.
void CatalogueRows::reserve(qsizetype rows, qsizetype bytes) {
    if (quint64(std::max<qsizetype>(bytes, 0)) > std::numeric_limits<Offset>::max())
        throw std::bad_alloc();
    text_.reserve(size_t(std::max<qsizetype>(bytes, 0)));
    offsets_.reserve(size_t(std::max<qsizetype>(rows, 0)) + 1);
    values_.reserve(size_t(std::max<qsizetype>(rows, 0)));
    selected_.reserve(size_t(std::max<qsizetype>(rows, 0)));
    order_.reserve(size_t(std::max<qsizetype>(rows, 0)));
    preferLargePages();
}

// Works on capacities, not sizes, since reserve() calls it before the new space is filled.
void CatalogueRows::preferLargePages() const {
    platform::PreferLargePages(text_.data(), text_.capacity());
    platform::PreferLargePages(offsets_.data(), offsets_.capacity() * sizeof(Offset));
    platform::PreferLargePages(values_.data(), values_.capacity() * sizeof(qint32));
    platform::PreferLargePages(selected_.data(), selected_.capacity());
    platform::PreferLargePages(order_.data(), order_.capacity() * sizeof(std::uint32_t));
}

int CatalogueRows::append(QStringView name, qint32 value) {
    const QByteArray utf8 = name.toUtf8();
    return appendUtf8(utf8, value);
}

// Appending "ab" and then "cde" to an empty catalogue makes offsets_ 0, 2, 5, so the second name
// is bytes 2 to 5. The new row comes last in the display order, even after a sort.
int CatalogueRows::appendUtf8(QByteArrayView name, qint32 value) {
    if (offsets_.empty())
        offsets_.push_back(0);
    // Subtracting on the right keeps the check itself from overflowing.
    if (quint64(name.size()) > std::numeric_limits<Offset>::max() - text_.size())
        throw std::bad_alloc();
    text_.insert(text_.end(), name.begin(), name.end());
    offsets_.push_back(Offset(text_.size()));
    values_.push_back(value);
    selected_.push_back(0);
    order_.push_back(std::uint32_t(values_.size() - 1));
    return int(order_.size() - 1);
}

// The view points into text_, so a later append may leave it dangling.
QUtf8StringView CatalogueRows::name(int row) const {
    const size_t stored = order_[size_t(row)];
    return QUtf8StringView(text_.data() + offsets_[stored],
                           qsizetype(offsets_[stored + 1] - offsets_[stored]));
}

bool CatalogueRows::nameEqualsIgnoringCase(int row, QByteArrayView utf8) const {
    const QUtf8StringView own = name(row);
    // The sizes are compared first because foldedEqual reads the same number of bytes from both.
    return own.size() == utf8.size() && foldedEqual(own.data(), utf8.data(), size_t(utf8.size()));
}

void CatalogueRows::setSelected(int row, bool on) {
    std::uint8_t& flag = selected_[order_[size_t(row)]];
    // An unchanged flag must return early, or selectedCount_ would count the row twice.
    if (bool(flag) == on)
        return;
    flag = on ? 1 : 0;
    selectedCount_ += on ? 1 : -1;
}

void CatalogueRows::setAllSelected(bool on) {
    std::fill(selected_.begin(), selected_.end(), on ? 1 : 0);
    selectedCount_ = on ? int(selected_.size()) : 0;
}

bool CatalogueRows::sortByName(const std::function<bool()>& keepGoing) {
    constexpr int kStepMs = 5;  // the longest stretch of sorting between two looks at events
    NameSort sort(*this);
    // Without a callback the sort runs in a single call.
    if (!keepGoing)
        return sort.run(-1);
    // keepGoing is asked only after a step that left the sort unfinished, so a sort done within
    // the first step never calls it. False means the sort was given up.
    while (!sort.run(kStepMs)) {
        if (!keepGoing())
            return false;
    }
    return true;
}

}  // namespace brimlet::catalogue
