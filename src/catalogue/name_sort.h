#pragma once

// Sorting catalogue rows by name without regard to case, in steps: a sort of a million rows
// takes longer than one turn of the event loop may, so it runs on from where it stopped.

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

namespace brimlet::catalogue {

class CatalogueRows;

// A stable multi-key radix sort of row numbers by their names' sort bytes: the first eight
// bytes of every name as one 64-bit key, sorted least significant byte first (passes where
// all rows share the byte are left out), then each run of equal keys sorted in the same way
// on the next eight bytes. Names that end inside a run's key come first, shorter before
// longer. Small ranges are sorted by comparing the names' bytes.
//
// The order is: ASCII letters folded, then the names compared as their UTF-16 code units
// compare; ties keep their order. The rows must not change while a sort is under way; the
// new order is put in place only when the sort is complete, so a sort given up leaves the
// rows as they were.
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
        std::vector<std::uint32_t> order_, orderTmp_;
        std::vector<std::uint64_t> keys_, keysTmp_;
    };

    explicit NameSort(CatalogueRows& rows, Room room = Room());

    // Sorts on for about `budgetMs` milliseconds, or to the end when it is negative. True
    // once the sort is complete and the rows are in their new order.
    bool run(int budgetMs);
    bool done() const { return done_; }

private:
    struct Range {
        size_t first, last, depth;
    };
    // The radix sort of one large range, one byte pass per step.
    struct Radix {
        Range range{};
        int byte = 0;         // the next pass
        bool inTmp = false;   // the range's keys and rows are in the spare buffers
        bool active = false;  // keys counted, passes under way
        std::array<std::array<size_t, 256>, 8> counts{};
    };
    // The ranges still to sort and the radix sort under way: the main thread's, and one for
    // each worker thread that sorts a batch of ranges of its own to the end. The ranges of
    // different workers never overlap, so they share the buffers.
    struct Work {
        std::vector<Range> ranges;
        Radix radix;
        bool empty() const { return !radix.active && ranges.empty(); }
    };

    size_t length(std::uint32_t row) const { return size_t(offsets_[row + 1] - offsets_[row]); }
    bool lessFrom(std::uint32_t a, std::uint32_t b, size_t depth) const;

    // One bounded piece of work: a small range sorted, a large one's keys counted, one byte
    // pass, or a sorted range's runs of equal keys handed on; or a batch of ranges sorted
    // to the end on all CPUs.
    void step();
    // The same within one worker's work.
    void step(Work& work);
    void startRange(Work& work, const Range& range);
    void pass(Work& work);
    void splitRuns(Work& work, const Range& range);
    // Ranges from the top of the main stack, small enough to be sorted to the end in one
    // step, sorted side by side; false when the top range is too large for that.
    bool sortBatch();

    CatalogueRows& rows_;
    const std::uint8_t* text_;
    const std::vector<std::uint64_t>& offsets_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint64_t> keys_, keysTmp_;
    std::vector<std::uint32_t> orderTmp_;
    Work main_;
    int threads_;
    bool done_ = false;
};

}  // namespace brimlet::catalogue
