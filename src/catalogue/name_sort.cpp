#include "catalogue/name_sort.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>

#include "catalogue/catalogue_rows.h"
#include "common/ascii.h"
#include "platform/memory_use.h"

namespace brimlet::catalogue {

namespace {

// The order of a name's bytes for sorting. ASCII capitals fold to small letters. The lead
// bytes of U+E000..U+FFFF (0xEE, 0xEF) move above those of the characters beyond U+FFFF
// (0xF0..0xF4), which UTF-16 writes as surrogates (0xD800..0xDFFF) and so sorts below
// U+E000: with that one change UTF-8 bytes compare as UTF-16 code units do. Continuation
// bytes (0x80..0xBF) keep their place, and 0xF5, 0xF6 never occur in valid UTF-8.
constexpr std::array<std::uint8_t, 256> makeSortBytes() {
    std::array<std::uint8_t, 256> map{};
    for (int b = 0; b < 256; ++b)
        map[size_t(b)] = std::uint8_t(common::asciiLower(b));
    map[0xEE] = 0xF5;
    map[0xEF] = 0xF6;
    return map;
}
constexpr std::array<std::uint8_t, 256> kSortByte = makeSortBytes();

constexpr size_t kSmall = 48;  // ranges up to this size are sorted by comparison
constexpr int kKeyBytes = 8;   // bytes of a name in one radix key
// Ranges up to this size are sorted to the end in one step, several side by side.
constexpr size_t kRowsPerWorker = 65536;

// The sort key of a name from byte `depth` on: eight sort bytes, most significant first.
inline std::uint64_t sortKey(const std::uint8_t* text, const CatalogueRows::Offset* offsets,
                             std::uint32_t row, size_t depth) {
    const size_t len = size_t(offsets[row + 1] - offsets[row]);
    const size_t n = depth < len ? std::min<size_t>(len - depth, kKeyBytes) : 0;
    if (n == 0)
        return 0;
    const std::uint8_t* p = text + offsets[row] + depth;
    std::uint64_t key = 0;
    for (size_t i = 0; i < n; ++i)
        key = (key << 8) | kSortByte[p[i]];
    // A name that ends within the key is padded with zero bytes.
    return n == size_t(kKeyBytes) ? key : key << (8 * (size_t(kKeyBytes) - n));
}

}  // namespace

NameSort::Room::Room(qsizetype rows) {
    const size_t n = size_t(std::max<qsizetype>(rows, 0));
    keys_.reserve(n);
    positions_.reserve(n);
    platform::PreferLargePages(keys_.data(), keys_.capacity() * sizeof(std::uint64_t));
    platform::PreferLargePages(positions_.data(), positions_.capacity() * sizeof(std::uint32_t));
}

NameSort::NameSort(CatalogueRows& rows, Room room)
    : rows_(rows),
      text_(reinterpret_cast<const std::uint8_t*>(rows.text_.data())),
      offsets_(rows.offsets_),
      sortedPositions_(std::move(room.positions_)),
      keys_(std::move(room.keys_)),
      threads_(std::max(1, QThread::idealThreadCount())) {
    // Within the room's capacity when it was made for these rows: nothing is allocated.
    std::vector<std::uint32_t>& order = rows.order_;
    const size_t n = order.size();
    std::uint32_t expected = 0;
    const bool fresh = std::all_of(order.begin(), order.end(),
                                   [&](std::uint32_t row) { return row == expected++; });
    if (fresh) {
        sortedPositions_ = {};
        order_ = order.data();
    } else {
        sortedPositions_.resize(n);
        std::iota(sortedPositions_.begin(), sortedPositions_.end(), std::uint32_t(0));
        order_ = sortedPositions_.data();
        positions_ = order.data();
    }
    keys_.resize(n);
    if (n > 1)
        main_.push_back({0, n, 0, kNoKeys});
}

NameSort::~NameSort() {
    // Fresh rows are sorted in place: a sort given up puts them back in the order they were
    // added in.
    if (!done_ && positions_ == nullptr)
        std::iota(rows_.order_.begin(), rows_.order_.end(), std::uint32_t(0));
}

bool NameSort::run(int budgetMs) {
    if (done_)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (!main_.empty()) {
        step();
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            return false;
    }
    finish();
    return true;
}

void NameSort::finish() {
    if (positions_) {
        for (std::uint32_t& element : sortedPositions_)
            element = positions_[element];
        rows_.order_.swap(sortedPositions_);
    }
    sortedPositions_ = {};
    keys_ = {};
    done_ = true;
}

// Every name of the range agrees with the others in its first `depth` sort bytes. Equal
// names go by their position before the sort.
bool NameSort::lessFrom(std::uint32_t a, std::uint32_t b, size_t depth) const {
    const std::uint32_t ra = stored(a), rb = stored(b);
    const size_t la = size_t(offsets_[ra + 1] - offsets_[ra]);
    const size_t lb = size_t(offsets_[rb + 1] - offsets_[rb]);
    const std::uint8_t* pa = text_ + offsets_[ra];
    const std::uint8_t* pb = text_ + offsets_[rb];
    const size_t n = std::min(la, lb);
    for (size_t i = depth; i < n; ++i) {
        const std::uint8_t x = kSortByte[pa[i]], y = kSortByte[pb[i]];
        if (x != y)
            return x < y;
    }
    return la != lb ? la < lb : a < b;
}

void NameSort::step() {
    if (!sortBatch())
        step(main_);
}

bool NameSort::sortBatch() {
    // A batch is about a few milliseconds of work on every CPU.
    const size_t batchRows = size_t(threads_) * kRowsPerWorker;
    size_t rows = 0;
    size_t taken = 0;
    while (taken < main_.size()) {
        const Range& top = main_[main_.size() - 1 - taken];
        const size_t size = top.last - top.first;
        if (size > kRowsPerWorker || rows + size > batchRows)
            break;
        rows += size;
        ++taken;
    }
    // A large range alone would keep one CPU busy and the others idle: it is split once
    // more first, and its buckets go into batches.
    if (taken == 0 || (taken == 1 && rows > kRowsPerWorker / 16))
        return false;
    const Ranges batch(main_.end() - std::ptrdiff_t(taken), main_.end());
    main_.resize(main_.size() - taken);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        Ranges ranges;
        for (size_t i = next++; i < batch.size(); i = next++) {
            ranges.push_back(batch[i]);
            while (!ranges.empty())
                step(ranges);
        }
    };
    const int helpers = int(std::min<size_t>(size_t(threads_), batch.size())) - 1;
    std::vector<std::thread> running;
    running.reserve(size_t(std::max(helpers, 0)));
    try {
        for (int i = 0; i < helpers; ++i)
            running.emplace_back(worker);
    } catch (const std::system_error&) {
        // No thread to be had (the memory for its stack, say): the threads started so far
        // and this one share the batch.
    }
    worker();
    for (std::thread& t : running)
        t.join();
    return true;
}

void NameSort::step(Ranges& ranges) {
    Range range = ranges.back();
    ranges.pop_back();
    if (range.last - range.first <= kSmall)
        return sortSmall(range);
    if (range.byte == kNoKeys) {
        computeKeys(range);
        ranges.push_back(range);  // split in the next step
        return;
    }
    if (range.byte == kKeyBytes)
        return splitEqualKeys(ranges, range);
    splitByByte(ranges, range);
}

// A small range is sorted by comparison, on its keys (computed here if they are not yet)
// so that most comparisons need no look at the names, scattered in memory as they are; the
// names decide only between equal keys. A key orders names as their sort bytes from `depth`
// on do: a name that ends within it is padded with zeros, and two keys that tie there
// (a zero byte against the padding) are settled by the names.
void NameSort::sortSmall(const Range& range) {
    std::array<std::pair<std::uint64_t, std::uint32_t>, kSmall> items;
    const size_t n = range.last - range.first;
    for (size_t i = 0; i < n; ++i) {
        const std::uint32_t element = order_[range.first + i];
        const std::uint64_t key =
            range.byte == kNoKeys ? sortKey(text_, offsets_.data(), stored(element), range.depth)
                                  : keys_[range.first + i];
        items[i] = {key, element};
    }
    std::sort(items.begin(), items.begin() + std::ptrdiff_t(n), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : lessFrom(a.second, b.second, range.depth);
    });
    for (size_t i = 0; i < n; ++i)
        order_[range.first + i] = items[i].second;
}

void NameSort::computeKeys(Range& range) {
    std::uint64_t* keys = keys_.data();
    const CatalogueRows::Offset* offsets = offsets_.data();
    // Two loops: the first only loads the names, scattered in memory once the rows have
    // moved, and fetches those of the rows ahead (their offsets first), so that many of
    // those loads are under way at once.
    constexpr size_t kAhead = 16;  // rows whose name is fetched ahead; twice that, its offset
    for (size_t i = range.first; i < range.last; ++i) {
        if (i + 2 * kAhead < range.last)
            __builtin_prefetch(offsets + stored(order_[i + 2 * kAhead]));
        if (i + kAhead < range.last)
            __builtin_prefetch(text_ + offsets[stored(order_[i + kAhead])] + range.depth);
        keys[i] = sortKey(text_, offsets, stored(order_[i]), range.depth);
    }
    // The bytes in which the keys differ at all: the others need no counting.
    const std::uint64_t base = keys[range.first];
    std::uint64_t varying = 0;
    for (size_t i = range.first; i < range.last; ++i)
        varying |= keys[i] ^ base;
    range.byte = 0;
    range.varying = varying;
}

// The range's keys agree in their first `range.byte` bytes: counted by the next byte in
// which they differ, permuted in place into one bucket for each of its values, the buckets
// pushed last first so that the work goes on from the front.
void NameSort::splitByByte(Ranges& ranges, Range range) {
    std::uint64_t* keys = keys_.data();
    const size_t first = range.first, last = range.last, n = last - first;
    std::array<size_t, 256> count{};
    int shift = 0;
    for (;; ++range.byte) {
        if (range.byte == kKeyBytes)
            return splitEqualKeys(ranges, range);
        shift = 8 * (kKeyBytes - 1 - range.byte);
        if (((range.varying >> shift) & 0xFF) == 0)
            continue;  // every key has the same byte here
        count.fill(0);
        for (size_t i = first; i < last; ++i)
            ++count[(keys[i] >> shift) & 0xFF];
        if (std::find(count.begin(), count.end(), n) == count.end())
            break;  // the keys differ in this byte
    }
    std::array<size_t, 256> next{}, end{};
    size_t sum = first;
    for (size_t c = 0; c < 256; ++c) {
        next[c] = sum;
        sum += count[c];
        end[c] = sum;
    }
    for (size_t c = 0; c < 256; ++c) {
        while (next[c] < end[c]) {
            // The element at the bucket's next place travels along its cycle until an
            // element of this bucket comes back to fill the place.
            const size_t at = next[c];
            std::uint64_t key = keys[at];
            std::uint32_t element = order_[at];
            for (size_t d = (key >> shift) & 0xFF; d != c; d = (key >> shift) & 0xFF) {
                const size_t to = next[d]++;
                std::swap(key, keys[to]);
                std::swap(element, order_[to]);
            }
            keys[at] = key;
            order_[at] = element;
            ++next[c];
        }
    }
    for (size_t c = 256; c-- > 0;) {
        const size_t bucketFirst = end[c] - count[c];
        if (count[c] > 1)
            ranges.push_back({bucketFirst, end[c], range.depth, range.byte + 1, range.varying});
    }
}

// All keys of the range are equal: the names that end within the key go first, shorter
// before longer (a shorter one is a prefix of a longer one with the same key) and equal
// ones by their position; the rest are sorted on the next eight bytes.
void NameSort::splitEqualKeys(Ranges& ranges, const Range& range) {
    const size_t end = range.depth + kKeyBytes;
    auto ends = [&](std::uint32_t element) { return length(element) <= end; };
    std::uint32_t* rest = std::partition(order_ + range.first, order_ + range.last, ends);
    std::sort(order_ + range.first, rest, [&](std::uint32_t a, std::uint32_t b) {
        const size_t la = length(a), lb = length(b);
        return la != lb ? la < lb : a < b;
    });
    if (order_ + range.last - rest > 1)
        ranges.push_back({size_t(rest - order_), range.last, end, kNoKeys});
}

}  // namespace brimlet::catalogue
