#pragma once

// The rows of one catalogue list: names, one 32-bit item value per row (the cabinet index)
// and a selection flag per row. Built for a million rows: the names are UTF-8 bytes, one
// after the other in one buffer with an offset per row (decoded only where a row is shown
// or compared), the selection is one byte per row with a running count, and sorting
// permutes row numbers.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <cstdint>
#include <functional>
#include <vector>

namespace brimlet::catalogue {

class CatalogueRows {
public:
    // Where a stored name starts. Names take less than 4 GiB in all: 32-bit offsets, 4 MB
    // less at a million rows.
    using Offset = std::uint32_t;

    void clear();
    // Room for `rows` rows whose names take `bytes` bytes in all. Throws std::bad_alloc when
    // there is not enough memory, or when the names would take 4 GiB or more.
    void reserve(qsizetype rows, qsizetype bytes);

    // Adds a row at the end and returns its row number; std::bad_alloc as for reserve().
    int append(QStringView name, qint32 value);
    // The same for a name given as UTF-8 (the caller has checked that it is valid UTF-8).
    int appendUtf8(QByteArrayView name, qint32 value);

    int size() const { return int(order_.size()); }
    bool empty() const { return order_.empty(); }

    // The row's name as stored (UTF-8), and decoded.
    QUtf8StringView name(int row) const;
    QString text(int row) const { return name(row).toString(); }
    // True when the row's name equals `utf8` with ASCII letters compared without regard to
    // case.
    bool nameEqualsIgnoringCase(int row, QByteArrayView utf8) const;
    qint32 value(int row) const { return values_[size_t(order_[size_t(row)])]; }

    bool isSelected(int row) const { return selected_[size_t(order_[size_t(row)])] != 0; }
    void setSelected(int row, bool on);
    void setAllSelected(bool on);
    int selectedCount() const { return selectedCount_; }

    // Sorts the rows by name without regard to case (see NameSort, which sorts in steps).
    // Selection flags travel with their rows. `keepGoing`, when given, is asked between
    // steps of the sort, every few milliseconds of work; when it returns false the sort
    // stops, the rows keep their former order, and the result is false.
    bool sortByName(const std::function<bool()>& keepGoing = {});

private:
    friend class NameSort;

    void preferLargePages() const;

    std::vector<char> text_;              // all names (UTF-8), one after the other
    std::vector<Offset> offsets_;         // start of each stored name in text_, plus the end
    std::vector<qint32> values_;          // by stored row
    std::vector<std::uint8_t> selected_;  // by stored row
    std::vector<std::uint32_t> order_;    // displayed row -> stored row
    int selectedCount_ = 0;
};

}  // namespace brimlet::catalogue
