#include "catalogue/catalogue_rows.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstring>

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

bool foldedEqual(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (common::asciiLower(a[i]) != common::asciiLower(b[i]))
            return false;
    }
    return true;
}

constexpr int kYieldMs = 5;    // the longest stretch of sorting between two looks at events
constexpr size_t kSmall = 48;  // ranges up to this size are sorted by comparison
constexpr int kKeyBytes = 8;   // bytes of a name in one radix key

// A stable multi-key radix sort of row numbers by their names' sort bytes: the first eight
// bytes of every name as one 64-bit key, sorted least significant byte first (passes
// where all rows share the byte are left out), then each run of equal keys sorted in the
// same way on the next eight bytes. Names that end inside a run's key come first, shorter
// before longer. Small ranges are sorted by comparing the names' bytes.
class NameSorter {
public:
    NameSorter(const std::vector<char>& text, const std::vector<std::uint64_t>& offsets,
               const std::function<bool()>& keepGoing)
        : text_(reinterpret_cast<const std::uint8_t*>(text.data())),
          offsets_(offsets),
          keepGoing_(keepGoing) {
        sinceYield_.start();
    }

    bool sort(std::vector<std::uint32_t>& rows) {
        rows_ = &rows;
        keys_.resize(rows.size());
        rowsTmp_.resize(rows.size());
        keysTmp_.resize(rows.size());
        std::vector<Task> tasks{{0, rows.size(), 0}};
        while (!tasks.empty()) {
            const Task task = tasks.back();
            tasks.pop_back();
            if (!sortRange(task, tasks))
                return false;
        }
        return true;
    }

private:
    struct Task {
        size_t first, last, depth;
    };

    size_t length(std::uint32_t row) const { return size_t(offsets_[row + 1] - offsets_[row]); }

    // Asks whether to go on, at most once per few milliseconds.
    bool tick() {
        if (!keepGoing_ || sinceYield_.elapsed() < kYieldMs)
            return true;
        sinceYield_.restart();
        return keepGoing_();
    }

    std::uint64_t keyAt(std::uint32_t row, size_t depth) const {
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
    bool lessFrom(std::uint32_t a, std::uint32_t b, size_t depth) const {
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

    bool sortRange(const Task& task, std::vector<Task>& tasks) {
        std::vector<std::uint32_t>& rows = *rows_;
        const size_t first = task.first, last = task.last, depth = task.depth;
        if (last - first <= kSmall) {
            std::stable_sort(
                rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last),
                [&](std::uint32_t a, std::uint32_t b) { return lessFrom(a, b, depth); });
            return tick();
        }
        for (size_t i = first; i < last; ++i)
            keys_[i] = keyAt(rows[i], depth);
        if (!tick() || !radix(first, last))
            return false;
        // Runs of equal keys are sorted on the next bytes; later runs are pushed first so
        // that the work goes on from the front.
        std::vector<Task> runs;
        for (size_t i = first; i < last;) {
            size_t j = i + 1;
            while (j < last && keys_[j] == keys_[i])
                ++j;
            if (j - i > 1) {
                // Names that end within this key go first, shorter before longer (a shorter
                // one is a prefix of a longer one with the same key); the rest go on.
                const size_t end = depth + kKeyBytes;
                auto ends = [&](std::uint32_t row) { return length(row) <= end; };
                if (std::any_of(rows.begin() + std::ptrdiff_t(i), rows.begin() + std::ptrdiff_t(j),
                                ends)) {
                    std::stable_sort(rows.begin() + std::ptrdiff_t(i),
                                     rows.begin() + std::ptrdiff_t(j),
                                     [&](std::uint32_t a, std::uint32_t b) {
                                         const size_t la = ends(a) ? length(a) : end + 1;
                                         const size_t lb = ends(b) ? length(b) : end + 1;
                                         return la < lb;
                                     });
                }
                size_t rest = i;
                while (rest < j && ends(rows[rest]))
                    ++rest;
                if (j - rest > 1)
                    runs.push_back({rest, j, end});
            }
            i = j;
        }
        tasks.insert(tasks.end(), runs.rbegin(), runs.rend());
        return true;
    }

    // Stable LSD radix sort of keys_[first, last) with their rows.
    bool radix(size_t first, size_t last) {
        std::vector<std::uint32_t>& rows = *rows_;
        std::array<std::array<size_t, 256>, kKeyBytes> counts{};
        for (size_t i = first; i < last; ++i) {
            const std::uint64_t k = keys_[i];
            for (int b = 0; b < kKeyBytes; ++b)
                ++counts[size_t(b)][(k >> (8 * b)) & 0xFF];
        }
        const size_t n = last - first;
        std::uint64_t* keys = keys_.data() + first;
        std::uint32_t* rowsIn = rows.data() + first;
        std::uint64_t* keysOut = keysTmp_.data() + first;
        std::uint32_t* rowsOut = rowsTmp_.data() + first;
        bool swapped = false;
        for (int b = 0; b < kKeyBytes; ++b) {
            std::array<size_t, 256>& count = counts[size_t(b)];
            if (std::find(count.begin(), count.end(), n) != count.end())
                continue;  // every key has the same byte here
            size_t sum = 0;
            for (size_t& c : count) {
                const size_t here = c;
                c = sum;
                sum += here;
            }
            for (size_t i = 0; i < n; ++i) {
                const size_t at = count[(keys[i] >> (8 * b)) & 0xFF]++;
                keysOut[at] = keys[i];
                rowsOut[at] = rowsIn[i];
            }
            std::swap(keys, keysOut);
            std::swap(rowsIn, rowsOut);
            swapped = !swapped;
            if (n > 65536 && !tick())
                return false;
        }
        if (swapped) {
            std::memcpy(keysOut, keys, n * sizeof *keys);
            std::memcpy(rowsOut, rowsIn, n * sizeof *rowsIn);
        }
        return true;
    }

    const std::uint8_t* text_;
    const std::vector<std::uint64_t>& offsets_;
    const std::function<bool()>& keepGoing_;
    QElapsedTimer sinceYield_;
    std::vector<std::uint32_t>* rows_ = nullptr;
    std::vector<std::uint64_t> keys_, keysTmp_;
    std::vector<std::uint32_t> rowsTmp_;
};

}  // namespace

void CatalogueRows::clear() {
    *this = CatalogueRows();
}

void CatalogueRows::reserve(qsizetype rows, qsizetype bytes) {
    text_.reserve(size_t(std::max<qsizetype>(bytes, 0)));
    offsets_.reserve(size_t(std::max<qsizetype>(rows, 0)) + 1);
    values_.reserve(size_t(std::max<qsizetype>(rows, 0)));
    selected_.reserve(size_t(std::max<qsizetype>(rows, 0)));
    order_.reserve(size_t(std::max<qsizetype>(rows, 0)));
}

int CatalogueRows::append(QStringView name, qint32 value) {
    const QByteArray utf8 = name.toUtf8();
    return appendUtf8(utf8, value);
}

int CatalogueRows::appendUtf8(QByteArrayView name, qint32 value) {
    if (offsets_.empty())
        offsets_.push_back(0);
    text_.insert(text_.end(), name.begin(), name.end());
    offsets_.push_back(text_.size());
    values_.push_back(value);
    selected_.push_back(0);
    order_.push_back(std::uint32_t(values_.size() - 1));
    return int(order_.size() - 1);
}

QUtf8StringView CatalogueRows::name(int row) const {
    const size_t stored = order_[size_t(row)];
    return QUtf8StringView(text_.data() + offsets_[stored],
                           qsizetype(offsets_[stored + 1] - offsets_[stored]));
}

bool CatalogueRows::nameEqualsIgnoringCase(int row, QByteArrayView utf8) const {
    const QUtf8StringView own = name(row);
    return own.size() == utf8.size() && foldedEqual(own.data(), utf8.data(), size_t(utf8.size()));
}

void CatalogueRows::setSelected(int row, bool on) {
    std::uint8_t& flag = selected_[order_[size_t(row)]];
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
    std::vector<std::uint32_t> sorted = order_;
    NameSorter sorter(text_, offsets_, keepGoing);
    if (!sorter.sort(sorted))
        return false;
    order_ = std::move(sorted);
    return true;
}

}  // namespace brimlet::catalogue
