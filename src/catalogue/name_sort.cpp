#include "catalogue/name_sort.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "catalogue/catalogue_rows.h"
#include "common/ascii.h"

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
constexpr size_t kRowsPerWorker = 32768;

// The sort key of a name from byte `depth` on: eight sort bytes, most significant first.
inline std::uint64_t sortKey(const std::uint8_t* text, const std::uint64_t* offsets,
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
    order_.reserve(n);
    orderTmp_.reserve(n);
    keys_.reserve(n);
    keysTmp_.reserve(n);
}

NameSort::NameSort(CatalogueRows& rows, Room room)
    : rows_(rows),
      text_(reinterpret_cast<const std::uint8_t*>(rows.text_.data())),
      offsets_(rows.offsets_),
      order_(std::move(room.order_)),
      keys_(std::move(room.keys_)),
      keysTmp_(std::move(room.keysTmp_)),
      orderTmp_(std::move(room.orderTmp_)),
      threads_(std::max(1, QThread::idealThreadCount())) {
    // Within the room's capacity when it was made for these rows: nothing is allocated.
    order_.assign(rows.order_.begin(), rows.order_.end());
    keys_.resize(order_.size());
    keysTmp_.resize(order_.size());
    orderTmp_.resize(order_.size());
    if (order_.size() > 1)
        main_.ranges.push_back({0, order_.size(), 0});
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
    rows_.order_ = std::move(order_);
    order_ = {};
    keys_ = keysTmp_ = {};
    orderTmp_ = {};
    done_ = true;
    return true;
}

// Every name of the range agrees with the others in its first `depth` sort bytes.
bool NameSort::lessFrom(std::uint32_t a, std::uint32_t b, size_t depth) const {
    const size_t la = length(a), lb = length(b);
    const std::uint8_t* pa = text_ + offsets_[a];
    const std::uint8_t* pb = text_ + offsets_[b];
    const size_t n = std::min(la, lb);
    for (size_t i = depth; i < n; ++i) {
        const std::uint8_t x = kSortByte[pa[i]], y = kSortByte[pb[i]];
        if (x != y)
            return x < y;
    }
    return la < lb;
}

void NameSort::step() {
    if (main_.radix.active || !sortBatch())
        step(main_);
}

bool NameSort::sortBatch() {
    // A batch is about a few milliseconds of work on every CPU.
    const size_t batchRows = size_t(threads_) * kRowsPerWorker;
    std::vector<Range>& ranges = main_.ranges;
    size_t rows = 0;
    size_t taken = 0;
    while (taken < ranges.size()) {
        const Range& top = ranges[ranges.size() - 1 - taken];
        const size_t size = top.last - top.first;
        if (size > kRowsPerWorker || rows + size > batchRows)
            break;
        rows += size;
        ++taken;
    }
    if (taken == 0)
        return false;
    std::vector<Range> batch(ranges.end() - std::ptrdiff_t(taken), ranges.end());
    ranges.resize(ranges.size() - taken);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        Work work;
        for (size_t i = next++; i < batch.size(); i = next++) {
            work.ranges.push_back(batch[i]);
            while (!work.empty())
                step(work);
        }
    };
    const int helpers = int(std::min<size_t>(size_t(threads_), batch.size())) - 1;
    std::vector<std::thread> running;
    running.reserve(size_t(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i)
        running.emplace_back(worker);
    worker();
    for (std::thread& t : running)
        t.join();
    return true;
}

void NameSort::step(Work& work) {
    if (work.radix.active)
        return pass(work);
    const Range range = work.ranges.back();
    work.ranges.pop_back();
    if (range.last - range.first <= kSmall) {
        std::stable_sort(
            order_.begin() + std::ptrdiff_t(range.first),
            order_.begin() + std::ptrdiff_t(range.last),
            [&](std::uint32_t a, std::uint32_t b) { return lessFrom(a, b, range.depth); });
        return;
    }
    startRange(work, range);
}

void NameSort::startRange(Work& work, const Range& range) {
    Radix& radix = work.radix;
    radix.range = range;
    radix.byte = 0;
    radix.inTmp = false;
    radix.active = true;
    // Counted locally, for the reason pass() copies them.
    std::array<std::array<size_t, 256>, kKeyBytes> counts{};
    std::uint64_t* keys = keys_.data();
    const std::uint32_t* order = order_.data();
    const std::uint64_t* offsets = offsets_.data();
    // Two loops: the first only loads the names, scattered in memory, so that many of those
    // loads are under way at once; counting in the same loop would hold them up.
    for (size_t i = range.first; i < range.last; ++i)
        keys[i] = sortKey(text_, offsets, order[i], range.depth);
    for (size_t i = range.first; i < range.last; ++i) {
        const std::uint64_t k = keys[i];
        for (int b = 0; b < kKeyBytes; ++b)
            ++counts[size_t(b)][(k >> (8 * b)) & 0xFF];
    }
    radix.counts = counts;
}

// One pass of the stable LSD radix sort on the next byte whose value differs between rows.
void NameSort::pass(Work& work) {
    Radix& radix = work.radix;
    const size_t first = radix.range.first;
    const size_t n = radix.range.last - first;
    while (radix.byte < kKeyBytes) {
        std::array<size_t, 256>& count = radix.counts[size_t(radix.byte)];
        if (std::find(count.begin(), count.end(), n) == count.end())
            break;
        ++radix.byte;  // every key has the same byte here
    }
    if (radix.byte == kKeyBytes) {
        if (radix.inTmp) {
            std::memcpy(keys_.data() + first, keysTmp_.data() + first, n * sizeof(std::uint64_t));
            std::memcpy(order_.data() + first, orderTmp_.data() + first, n * sizeof(std::uint32_t));
        }
        radix.active = false;
        return splitRuns(work, radix.range);
    }
    const int b = radix.byte++;
    std::uint64_t* keysIn = (radix.inTmp ? keysTmp_ : keys_).data() + first;
    std::uint32_t* rowsIn = (radix.inTmp ? orderTmp_ : order_).data() + first;
    std::uint64_t* keysOut = (radix.inTmp ? keys_ : keysTmp_).data() + first;
    std::uint32_t* rowsOut = (radix.inTmp ? order_ : orderTmp_).data() + first;
    // A local copy: stores through the output pointers could otherwise alias the counts and
    // make the compiler reload them on every row.
    std::array<size_t, 256> count = radix.counts[size_t(b)];
    size_t sum = 0;
    for (size_t& c : count) {
        const size_t here = c;
        c = sum;
        sum += here;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t at = count[(keysIn[i] >> (8 * b)) & 0xFF]++;
        keysOut[at] = keysIn[i];
        rowsOut[at] = rowsIn[i];
    }
    radix.inTmp = !radix.inTmp;
}

// Runs of equal keys are sorted on the next bytes; later runs are pushed first so that the
// work goes on from the front.
void NameSort::splitRuns(Work& work, const Range& range) {
    std::vector<Range>& ranges = work.ranges;
    const size_t first = range.first, last = range.last, depth = range.depth;
    const size_t before = ranges.size();
    for (size_t i = first; i < last;) {
        size_t j = i + 1;
        while (j < last && keys_[j] == keys_[i])
            ++j;
        if (j - i > 1) {
            // Names that end within this key go first, shorter before longer (a shorter one
            // is a prefix of a longer one with the same key); the rest go on.
            const size_t end = depth + kKeyBytes;
            auto ends = [&](std::uint32_t row) { return length(row) <= end; };
            const auto runBegin = order_.begin() + std::ptrdiff_t(i);
            const auto runEnd = order_.begin() + std::ptrdiff_t(j);
            if (std::any_of(runBegin, runEnd, ends)) {
                std::stable_sort(runBegin, runEnd, [&](std::uint32_t a, std::uint32_t b) {
                    const size_t la = ends(a) ? length(a) : end + 1;
                    const size_t lb = ends(b) ? length(b) : end + 1;
                    return la < lb;
                });
            }
            size_t rest = i;
            while (rest < j && ends(order_[rest]))
                ++rest;
            if (j - rest > 1)
                ranges.push_back({rest, j, end});
        }
        i = j;
    }
    std::reverse(ranges.begin() + std::ptrdiff_t(before), ranges.end());
}

}  // namespace brimlet::catalogue
