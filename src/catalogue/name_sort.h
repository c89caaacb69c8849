#pragma once

// Sorting catalogue rows by name without regard to case, in steps: a sort of a million rows
// takes longer than one turn of the event loop may, so it runs on from where it stopped.

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace brimlet::catalogue {

class CatalogueRows;

// An in-place multi-key radix sort (American flag sort) of row numbers by their names' sort
// bytes: the first eight bytes of every name as one 64-bit key, the range's keys counted by
// their most significant byte and permuted in place by cycles, each bucket sorted on in the
// same way by the next byte (bytes where all keys agree are left out); after the eighth byte
// the names that end inside the key come first, shorter before longer, and the rest are
// sorted on the next eight bytes. Small ranges are sorted by comparing their keys, and
// the names' bytes where keys tie.
//
// The order is: ASCII letters folded, then the names compared as their UTF-16 code units
// compare; ties keep their order. The radix sort is not stable by itself, so ties are broken
// by each row's position before the sort: rows whose displayed order is the order they were
// added in (as the list-file reader hands them) are sorted in place and ties go by row
// number; rows in any other order are sorted through their positions, and the new order is
// put in place only at the end. A sort given up leaves the rows as they were.
//
// The rows must not change, nor be looked at, while a sort is under way.
class NameSort {
public:
    // The sort's working memory for a number of rows: taken (address space) up front, so
    // that a sort too large for the memory left is found before anything is changed, and
    // touched only when the sort begins.
    class Room {
    public:
        Room() = default;
        explicit Room(qsizetype rows);

    private:
        friend class NameSort;
        std::vector<std::uint64_t> keys_;
        std::vector<std::uint32_t> positions_;  // used only for rows that are not fresh
    };

    explicit NameSort(CatalogueRows& rows, Room room = Room());
    ~NameSort();
    NameSort(const NameSort&) = delete;
    NameSort& operator=(const NameSort&) = delete;

    // Sorts on for about `budgetMs` milliseconds, or to the end when it is negative. True
    // once the sort is complete and the rows are in their new order.
    bool run(int budgetMs);
    bool done() const { return done_; }

private:
    // A range of `order_` whose names agree in their first `depth` sort bytes. With `byte`
    // at kNoKeys its keys are still to be computed; otherwise they hold the names' sort
    // bytes from `depth` on and agree in their first `byte` bytes, and in every byte that
    // is zero in `varying`.
    struct Range {
        size_t first, last, depth;
        int byte;
        std::uint64_t varying = ~std::uint64_t(0);
    };
    using Ranges = std::vector<Range>;
    static constexpr int kNoKeys = -1;

    // The stored row that an element of `order_` stands for.
    std::uint32_t stored(std::uint32_t element) const {
        return positions_ ? positions_[element] : element;
    }
    size_t length(std::uint32_t element) const {
        const std::uint32_t row = stored(element);
        return size_t(offsets_[row + 1] - offsets_[row]);
    }
    bool lessFrom(std::uint32_t a, std::uint32_t b, size_t depth) const;

    // One bounded piece of work: a small range sorted, a large one's keys computed, a large
    // one split into buckets by one byte, or a run of equal keys handed on; or a batch of
    // ranges sorted to the end on all CPUs.
    void step();
    // The same within one stack of ranges (the main one or a worker's).
    void step(Ranges& ranges);
    void sortSmall(const Range& range);
    void computeKeys(Range& range);
    void splitByByte(Ranges& ranges, Range range);
    void splitEqualKeys(Ranges& ranges, const Range& range);
    // Ranges from the top of the main stack, small enough to be sorted to the end in one
    // step, sorted side by side; false when the top range is too large for that.
    bool sortBatch();
    void finish();

    CatalogueRows& rows_;
    const std::uint8_t* text_;
    const std::vector<std::uint32_t>& offsets_;  // CatalogueRows::Offset
    // The elements sorted: the rows' own order when they are fresh, else the positions.
    std::vector<std::uint32_t> sortedPositions_;
    std::uint32_t* order_ = nullptr;
    const std::uint32_t* positions_ = nullptr;  // position -> stored row; null when fresh
    std::vector<std::uint64_t> keys_;
    Ranges main_;
    int threads_;
    bool done_ = false;
};

}  // namespace brimlet::catalogue
