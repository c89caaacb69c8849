#pragma once

// The rows of one catalogue list: names, one 32-bit item value per row (the cabinet index)
// and a selection flag per row. Built for a million rows: the names share one UTF-16 buffer,
// the selection is one byte per row with a running count, and sorting permutes row numbers.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace brimlet::catalogue {

class CatalogueRows {
public:
    void clear();
    void reserve(qsizetype rows, qsizetype characters);

    // Adds a row at the end and returns its row number.
    int append(QStringView name, qint32 value);

    int size() const { return int(order_.size()); }
    bool empty() const { return order_.empty(); }

    QStringView name(int row) const;
    qint32 value(int row) const { return values_[order_[row]]; }

    bool isSelected(int row) const { return selected_[order_[row]] != 0; }
    void setSelected(int row, bool on);
    void setAllSelected(bool on);
    int selectedCount() const { return selectedCount_; }

    // Sorts the rows by name without regard to case (ties keep their order). Selection
    // flags travel with their rows.
    void sortByName();

private:
    QString text_;                        // all names, one after the other
    std::vector<qsizetype> offsets_;      // start of each stored name in text_, plus the end
    std::vector<qint32> values_;          // by stored row
    std::vector<std::uint8_t> selected_;  // by stored row
    std::vector<int> order_;              // displayed row -> stored row
    int selectedCount_ = 0;
};

}  // namespace brimlet::catalogue
