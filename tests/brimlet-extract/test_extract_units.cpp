// Parts of the tool on their own: the name matcher (its wildcards: tests/lib/common), the listed
// sizes, and the write queue's order of work, which whole runs would take many fixtures (or
// luck with threads) to reach.
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "descriptors.h"
#include "listing.h"
#include "mspack_workarounds.h"
#include "name_match.h"
#include "small_blocks.h"
#include "stale_temps.h"
#include "work_queue.h"

using brimlet::tool::DescriptorPlan;
using brimlet::tool::groupedNumber;
using brimlet::tool::NameMatcher;
using brimlet::tool::planDescriptors;
using brimlet::tool::temporaryNamePid;
using brimlet::tool::WorkQueue;

class TestExtractUnits : public QObject {
    Q_OBJECT

private slots:
    void matcherMarksUnmatched();
    void listedSizes_data();
    void listedSizes();
    void queueTakesAFreeFolderFirst();
    void queueFinishesEverythingAtClose_data();
    void queueFinishesEverythingAtClose();
    void descriptorPlans_data();
    void descriptorPlans();
    void temporaryNames_data();
    void temporaryNames();
    void spanSizes_data();
    void spanSizes();
    void neighbours_data();
    void neighbours();
    void smallBlocksGoBackFromAFailedOpen();
};

void TestExtractUnits::matcherMarksUnmatched() {
    NameMatcher m({"README.TXT", "*.DLL", "readme.txt", "gone"});
    QVERIFY(m.matches("ReadMe.txt"));
    QVERIFY(m.matches("System\\Foo.Dll"));
    QVERIFY(!m.matches("setup.inf"));
    // Both spellings of readme matched; only "gone" is left.
    QCOMPARE(m.unmatched(), std::vector<std::string>{"gone"});
}

// The size field of a file line: columns 29-39, so every size up to 4 GB leaves column 40
// blank before the name.
void TestExtractUnits::listedSizes_data() {
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QString>("field");
    QTest::newRow("small") << 77ull << "         77";
    QTest::newRow("thousands") << 2601ull << "      2,601";
    QTest::newRow("widest with separators") << 999999999ull << "999,999,999";
    QTest::newRow("a billion, no separators") << 1000000000ull << " 1000000000";
    QTest::newRow("largest stored size") << 4294967295ull << " 4294967295";
}

void TestExtractUnits::listedSizes() {
    QFETCH(qulonglong, size);
    QFETCH(QString, field);
    QCOMPARE(QString::fromStdString(groupedNumber(size, 11)), field);
}

namespace {

// Tasks that can be held at a gate until the test lets them go, recording when they start.
struct Gates {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> started;
    std::vector<std::string> open;
    bool all = false;

    void run(const std::string& name) {
        std::unique_lock hold(lock);
        started.push_back(name);
        changed.notify_all();
        changed.wait(
            hold, [&] { return all || std::find(open.begin(), open.end(), name) != open.end(); });
    }
    void letAll() {
        std::lock_guard hold(lock);
        all = true;
        changed.notify_all();
    }
    void let(const std::string& name) {
        std::lock_guard hold(lock);
        open.push_back(name);
        changed.notify_all();
    }
    void awaitStarted(size_t n) {
        std::unique_lock hold(lock);
        QVERIFY(
            changed.wait_for(hold, std::chrono::seconds(10), [&] { return started.size() >= n; }));
    }
};

}  // namespace

// Two threads, both busy: one in folder A, one in folder C. A second batch for A and then one
// for B are queued. The thread that comes free takes B: working on A too would only make the
// two threads wait for each other on the folder.
void TestExtractUnits::queueTakesAFreeFolderFirst() {
    Gates gates;
    const int a = 0, b = 0, c = 0;
    std::string third;
    {
        WorkQueue<std::string> queue(2, 1 << 20, [&](std::string& name) { gates.run(name); });
        // Declared after the queue: on any way out the gates open before the queue waits.
        const std::unique_ptr<Gates, void (*)(Gates*)> opener(&gates,
                                                              [](Gates* g) { g->letAll(); });
        queue.push("A1", 1, &a);
        queue.push("C1", 1, &c);
        gates.awaitStarted(2);
        queue.push("A2", 1, &a);
        queue.push("B1", 1, &b);
        gates.let("C1");
        gates.awaitStarted(3);
        std::lock_guard hold(gates.lock);
        third = gates.started[2];
    }
    QCOMPARE(QString::fromStdString(third), QString("B1"));
    QCOMPARE(gates.started.size(), size_t(4));
}

// However the tasks fall on keys, every one is carried out exactly once before the queue is
// gone, tasks larger than the queue's bound included (they wait alone).
void TestExtractUnits::queueFinishesEverythingAtClose_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("keys");
    QTest::newRow("one key, four threads") << 4 << 1;
    QTest::newRow("many keys, four threads") << 4 << 37;
    QTest::newRow("one thread") << 1 << 5;
}

void TestExtractUnits::queueFinishesEverythingAtClose() {
    QFETCH(int, threads);
    QFETCH(int, keys);
    constexpr size_t kMax = 1000;
    constexpr int kTasks = 3000;
    std::vector<int> keySlots(size_t(keys), 0);
    std::vector<std::atomic<int>> done(kTasks);
    {
        WorkQueue<int> queue(size_t(threads), kMax, [&](int& task) { ++done[size_t(task)]; });
        for (int i = 0; i < kTasks; ++i) {
            const size_t bytes = i % 97 == 0 ? 2 * kMax : size_t(1 + i % 300);
            queue.push(i, bytes, &keySlots[size_t(i % keys)]);
        }
    }
    for (int i = 0; i < kTasks; ++i)
        QCOMPARE(done[size_t(i)].load(), 1);
}

// However few descriptors there are, the plan stays within them (as long as one file can be
// written at all), and with plenty it is the full one.
void TestExtractUnits::descriptorPlans_data() {
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("writers");
    for (int available : {12, 20, 26, 40, 64, 100, 200, 400, 100000}) {
        QTest::newRow(qPrintable(QString("%1, 8 threads, 4 writers").arg(available)))
            << available << 8 << 4;
        QTest::newRow(qPrintable(QString("%1, one thread").arg(available))) << available << 1 << 0;
    }
}

void TestExtractUnits::descriptorPlans() {
    QFETCH(int, available);
    QFETCH(int, threads);
    QFETCH(int, writers);
    const DescriptorPlan plan =
        planDescriptors(size_t(available), size_t(threads), size_t(writers));
    QVERIFY2(plan.needed() <= size_t(available), qPrintable(QString::number(plan.needed())));
    QVERIFY(plan.threads >= 1 && plan.threads <= size_t(threads));
    QVERIFY(plan.writers <= size_t(writers));
    QVERIFY(plan.turn >= 1 && plan.folderCache >= 1 && plan.queuedBatches >= 1);
    if (available == 100000) {
        QCOMPARE(plan.threads, size_t(threads));
        QCOMPARE(plan.writers, size_t(writers));
        QCOMPARE(plan.turn, size_t(32));
    }
}

void TestExtractUnits::temporaryNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pid");  // 0: not a temporary file of the tool
    QTest::newRow("ours") << ".brimlet-extract-4711-0.tmp" << 4711;
    QTest::newRow("a later number") << ".brimlet-extract-12-345.tmp" << 12;
    QTest::newRow("no number") << ".brimlet-extract-12-.tmp" << 0;
    QTest::newRow("no pid") << ".brimlet-extract--3.tmp" << 0;
    QTest::newRow("pid 0") << ".brimlet-extract-0-3.tmp" << 0;
    QTest::newRow("leading zero") << ".brimlet-extract-012-3.tmp" << 0;
    QTest::newRow("too large for a pid") << ".brimlet-extract-99999999999-3.tmp" << 0;
    QTest::newRow("sign") << ".brimlet-extract--12-3.tmp" << 0;
    QTest::newRow("letters") << ".brimlet-extract-1a-3.tmp" << 0;
    QTest::newRow("more after it") << ".brimlet-extract-12-3.tmp.x" << 0;
    QTest::newRow("three numbers") << ".brimlet-extract-12-3-4.tmp" << 0;
    QTest::newRow("not hidden") << "brimlet-extract-12-3.tmp" << 0;
}

void TestExtractUnits::temporaryNames() {
    QFETCH(QString, name);
    QFETCH(int, pid);
    QCOMPARE(int(temporaryNamePid(name.toStdString())), pid);
}

// A file that spans from one cabinet into the next, as libmspack holds its two records and
// as the raw headers mark them (0xFFFE: into the next, 0xFFFD: from the previous one).
void TestExtractUnits::spanSizes_data() {
    QTest::addColumn<uint>("leftLength");
    QTest::addColumn<uint>("rightLength");
    QTest::addColumn<bool>("leftSpans");  // its raw entry goes on into the next cabinet
    QTest::addColumn<QString>("rightName");
    QTest::addColumn<uint>("settled");  // 0: no dispute
    QTest::newRow("records agree") << 500u << 500u << true << "a.txt" << 0u;
    QTest::newRow("right record larger") << 500u << 700u << true << "a.txt" << 700u;
    QTest::newRow("left record larger") << 900u << 700u << true << "a.txt" << 900u;
    QTest::newRow("left entry does not span") << 500u << 700u << false << "a.txt" << 0u;
    QTest::newRow("another name") << 500u << 700u << true << "b.txt" << 0u;
}

void TestExtractUnits::spanSizes() {
    QFETCH(uint, leftLength);
    QFETCH(uint, rightLength);
    QFETCH(bool, leftSpans);
    QFETCH(QString, rightName);
    QFETCH(uint, settled);
    const std::string leftName = "a.txt";
    const std::string rName = rightName.toStdString();
    mscabd_folder leftFolder{}, rightFolder{};
    mscabd_file left{}, right{};
    left.filename = const_cast<char*>(leftName.c_str());
    left.length = leftLength;
    left.offset = 100;
    left.folder = &leftFolder;
    right.filename = const_cast<char*>(rName.c_str());
    right.length = rightLength;
    right.offset = 100;
    right.folder = &rightFolder;
    brimlet::tool::RawHeader leftRaw, rightRaw;
    // One entry each, its name the header's only bytes.
    auto entry = [](brimlet::tool::RawHeader& raw, uint32_t length, uint16_t folder,
                    const std::string& name) {
        raw.bytes.append(name);
        brimlet::tool::RawEntry e;
        e.length = length;
        e.offset = 100;
        e.folderIndex = folder;
        e.nameSize = uint16_t(name.size());
        raw.entries.push_back(e);
    };
    entry(leftRaw, leftLength, uint16_t(leftSpans ? 0xFFFE : 0), leftName);
    entry(rightRaw, rightLength, 0xFFFD, rName);
    const auto disputes =
        brimlet::tool::settleSpanSizes(leftRaw, rightRaw, {&left}, {&right}, &rightFolder);
    QCOMPARE(disputes.size(), size_t(settled ? 1 : 0));
    if (settled) {
        QCOMPARE(uint(disputes[0].size), settled);
        QCOMPARE(uint(disputes[0].leftLength), leftLength);
        QCOMPARE(uint(disputes[0].rightLength), rightLength);
        QCOMPARE(uint(left.length), settled);
        QCOMPARE(uint(right.length), settled);
    } else {
        QCOMPARE(uint(left.length), leftLength);
        QCOMPARE(uint(right.length), rightLength);
    }
}

void TestExtractUnits::neighbours_data() {
    QTest::addColumn<int>("leftSet");
    QTest::addColumn<int>("leftIndex");
    QTest::addColumn<int>("rightSet");
    QTest::addColumn<int>("rightIndex");
    QTest::addColumn<bool>("shownIsLeft");
    QTest::addColumn<QString>("error");
    QTest::newRow("neighbours") << 7 << 0 << 7 << 1 << false << "";
    QTest::newRow("another set") << 7 << 0 << 8 << 1 << false
                                 << "b.cab: belongs to another cabinet set than a.cab";
    QTest::newRow("a cabinet skipped")
        << 7 << 0 << 7 << 2 << false
        << "b.cab: is cabinet 3 of its set, not a neighbour of a.cab (cabinet 1)";
    QTest::newRow("the earlier one opened last")
        << 7 << 2 << 7 << 1 << true
        << "b.cab: is cabinet 3 of its set, not a neighbour of a.cab (cabinet 2)";
}

void TestExtractUnits::neighbours() {
    QFETCH(int, leftSet);
    QFETCH(int, leftIndex);
    QFETCH(int, rightSet);
    QFETCH(int, rightIndex);
    QFETCH(bool, shownIsLeft);
    QFETCH(QString, error);
    mscabd_cabinet left{}, right{};
    left.set_id = uint16_t(leftSet);
    left.set_index = uint16_t(leftIndex);
    right.set_id = uint16_t(rightSet);
    right.set_index = uint16_t(rightIndex);
    const auto got = brimlet::tool::neighbourMismatch(left, right, "b.cab", "a.cab", shownIsLeft);
    QCOMPARE(QString::fromStdString(got.value_or("")), error);
}

// The blocks of libmspack's header reading: a failed open gives back what it took, across
// chunks too, and the next open starts where the failed one did.
void TestExtractUnits::smallBlocksGoBackFromAFailedOpen() {
    brimlet::tool::SmallBlocks blocks;
    auto* kept = static_cast<char*>(blocks.take(40));
    const auto mark = blocks.mark();
    auto* first = static_cast<char*>(blocks.take(24));
    QCOMPARE(first, kept + 40);
    for (int i = 0; i < 1000; ++i)  // well past one chunk
        QVERIFY(blocks.take(brimlet::tool::SmallBlocks::kLargest) != nullptr);
    blocks.rewind(mark);
    QCOMPARE(static_cast<char*>(blocks.take(24)), first);
    QCOMPARE(reinterpret_cast<uintptr_t>(blocks.take(3)) % 8, uintptr_t(0));
}

QTEST_GUILESS_MAIN(TestExtractUnits)
#include "test_extract_units.moc"
