#include "catalogue/name_sort.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

NameSort::NameSort(CatalogueRows& rows)
    : rows_(rows),
      text_(reinterpret_cast<const std::uint8_t*>(rows.text_.data())),
      offsets_(rows.offsets_),
      order_(rows.order_) {
    if (order_.size() > 1)
        ranges_.push_back({0, order_.size(), 0});
}

bool NameSort::run(int budgetMs) {
    if (done_)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (radix_.active || !ranges_.empty()) {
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

std::uint64_t NameSort::keyAt(std::uint32_t row, size_t depth) const {
    const size_t len = length(row);
    const size_t n = depth < len ? std::min<size_t>(len - depth, kKeyBytes) : 0;
    if (n == 0)
        return 0;
    const std::uint8_t* p = text_ + offsets_[row] + depth;
    std::uint64_t key = 0;
    for (size_t i = 0; i < n; ++i)
        key = (key << 8) | kSortByte[p[i]];
    // A name that ends within the key is padded with zero bytes.
    return n == size_t(kKeyBytes) ? key : key << (8 * (size_t(kKeyBytes) - n));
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
    if (radix_.active)
        return pass();
    const Range range = ranges_.back();
    ranges_.pop_back();
    if (range.last - range.first <= kSmall) {
        std::stable_sort(
            order_.begin() + std::ptrdiff_t(range.first),
            order_.begin() + std::ptrdiff_t(range.last),
            [&](std::uint32_t a, std::uint32_t b) { return lessFrom(a, b, range.depth); });
        return;
    }
    startRange(range);
}

void NameSort::startRange(const Range& range) {
    if (keys_.empty()) {
        keys_.resize(order_.size());
        keysTmp_.resize(order_.size());
        orderTmp_.resize(order_.size());
    }
    radix_ = Radix();
    radix_.range = range;
    radix_.active = true;
    for (size_t i = range.first; i < range.last; ++i) {
        const std::uint64_t k = keyAt(order_[i], range.depth);
        keys_[i] = k;
        for (int b = 0; b < kKeyBytes; ++b)
            ++radix_.counts[size_t(b)][(k >> (8 * b)) & 0xFF];
    }
}

// One pass of the stable LSD radix sort on the next byte whose value differs between rows.
void NameSort::pass() {
    const size_t first = radix_.range.first;
    const size_t n = radix_.range.last - first;
    while (radix_.byte < kKeyBytes) {
        std::array<size_t, 256>& count = radix_.counts[size_t(radix_.byte)];
        if (std::find(count.begin(), count.end(), n) == count.end())
            break;
        ++radix_.byte;  // every key has the same byte here
    }
    if (radix_.byte == kKeyBytes) {
        if (radix_.inTmp) {
            std::memcpy(keys_.data() + first, keysTmp_.data() + first, n * sizeof(std::uint64_t));
            std::memcpy(order_.data() + first, orderTmp_.data() + first, n * sizeof(std::uint32_t));
        }
        radix_.active = false;
        return splitRuns(radix_.range);
    }
    const int b = radix_.byte++;
    std::uint64_t* keysIn = (radix_.inTmp ? keysTmp_ : keys_).data() + first;
    std::uint32_t* rowsIn = (radix_.inTmp ? orderTmp_ : order_).data() + first;
    std::uint64_t* keysOut = (radix_.inTmp ? keys_ : keysTmp_).data() + first;
    std::uint32_t* rowsOut = (radix_.inTmp ? order_ : orderTmp_).data() + first;
    std::array<size_t, 256>& count = radix_.counts[size_t(b)];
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
    radix_.inTmp = !radix_.inTmp;
}

// Runs of equal keys are sorted on the next bytes; later runs are pushed first so that the
// work goes on from the front.
void NameSort::splitRuns(const Range& range) {
    const size_t first = range.first, last = range.last, depth = range.depth;
    const size_t before = ranges_.size();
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
                ranges_.push_back({rest, j, end});
        }
        i = j;
    }
    std::reverse(ranges_.begin() + std::ptrdiff_t(before), ranges_.end());
}

}  // namespace brimlet::catalogue
