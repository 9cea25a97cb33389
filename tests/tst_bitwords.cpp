/*
 * Checks helpers that visit the set bits of a 64-bit word, singly or in runs, and helpers that set
 * and read one bit in an array of such words. For the visitors, a data slot fills rows and the
 * slot of the same name runs once for each row: a callback collects what the helper reports, and
 * the collection is compared with the row. The single-bit helpers need no table.
 */
#include "base/bitwords.h"

#include <QtTest>

#include <vector>

// Runs of set bits, each as its first bit and its length.
using Runs = QVector<QPair<int, int>>;

class TestBitWords : public QObject
{
    Q_OBJECT

private slots:
    void visitSetBits_data();
    void visitSetBits();
    void visitSetRuns_data();
    void visitSetRuns();
    void setAndRead();
};

void TestBitWords::visitSetBits_data()
{
    QTest::addColumn<quint64>("word");
    QTest::addColumn<int>("most");
    QTest::addColumn<QVector<int>>("visited");
    QTest::addColumn<quint64>("rest");

    QTest::newRow("none set") << quint64(0) << 64 << QVector<int>{} << quint64(0);
    QTest::newRow("lowest bit") << quint64(1) << 64 << QVector<int>{0} << quint64(0);
    QTest::newRow("highest bit") << (quint64(1) << 63) << 64 << QVector<int>{63} << quint64(0);
    QTest::newRow("both ends") << (quint64(1) << 63 | 1) << 64 << QVector<int>{0, 63} << quint64(0);
    // The low half 0x120 holds bits 5 and 8, the high half 0x80000001 holds bits 32 and 63.
    QTest::newRow("scattered, lowest first") << quint64(0x8000000100000120) << 64 << QVector<int>{5, 8, 32, 63}
                                             << quint64(0);
    // 0xF0 holds bits 4 to 7. Two visits take 4 and 5, and the word handed back keeps 6 and 7,
    // which is 0xC0.
    QTest::newRow("stops at most") << quint64(0xF0) << 2 << QVector<int>{4, 5} << quint64(0xC0);
    QTest::newRow("most of none") << quint64(0xF0) << 0 << QVector<int>{} << quint64(0xF0);
    QTest::newRow("exactly most") << quint64(0x0F) << 4 << QVector<int>{0, 1, 2, 3} << quint64(0);
    QVector<int> all;
    for (int k = 0; k < 64; ++k)
        all.append(k);
    QTest::newRow("all set") << ~quint64(0) << 64 << all << quint64(0);
    QTest::newRow("all set, eight visited") << ~quint64(0) << 8 << all.mid(0, 8) << (~quint64(0) << 8);
}

void TestBitWords::visitSetBits()
{
    QFETCH(quint64, word);
    QFETCH(int, most);
    QFETCH(QVector<int>, visited);
    QFETCH(quint64, rest);

    QVector<int> seen;
    // The leading :: is needed: without it the name would find this test slot instead of the
    // helper.
    const quint64 left = ::visitSetBits(word, most, [&](int k) { seen.append(k); });
    QCOMPARE(seen, visited);
    QCOMPARE(left, rest);
}

void TestBitWords::visitSetRuns_data()
{
    QTest::addColumn<quint64>("word");
    // Each run as its first bit and its length.
    QTest::addColumn<Runs>("runs");

    QTest::newRow("none set") << quint64(0) << Runs{};
    QTest::newRow("all set") << ~quint64(0) << Runs{{0, 64}};
    QTest::newRow("lowest bit") << quint64(1) << Runs{{0, 1}};
    QTest::newRow("highest bit") << (quint64(1) << 63) << Runs{{63, 1}};
    QTest::newRow("a run to the top") << (~quint64(0) << 60) << Runs{{60, 4}};
    QTest::newRow("a run from the bottom") << quint64(0x7) << Runs{{0, 3}};
    QTest::newRow("both ends, apart") << (quint64(1) << 63 | 1) << Runs{{0, 1}, {63, 1}};
    QTest::newRow("alternate bits") << quint64(0x5) << Runs{{0, 1}, {2, 1}};
    QTest::newRow("runs of several lengths") << quint64(0xF00000000000FF06) << Runs{{1, 2}, {8, 8}, {60, 4}};
    // The shift clears bit 63 and the mask bit 0, which leaves one run of 62 from bit 1.
    QTest::newRow("all but the ends") << (~quint64(0) >> 1 & ~quint64(1)) << Runs{{1, 62}};
}

void TestBitWords::visitSetRuns()
{
    QFETCH(quint64, word);
    QFETCH(Runs, runs);

    Runs seen;
    ::visitSetRuns(word, [&](int from, int length) { seen.append({from, length}); });
    QCOMPARE(seen, runs);
}

void TestBitWords::setAndRead()
{
    // Bits on both sides of word edges, each read back alone.
    const std::vector<std::size_t> ks = {0, 1, 63, 64, 65, 127, 128, 191};
    for (std::size_t k : ks) {
        // Fresh zero words for each k, so that a stray bit at any of the 192 positions shows.
        std::vector<quint64> words(3, 0);
        setBit(words.data(), k);
        for (std::size_t j = 0; j < 64 * words.size(); ++j)
            QCOMPARE(bitOf(words.data(), j), j == k);
    }
}

QTEST_GUILESS_MAIN(TestBitWords)
#include "tst_bitwords.moc"
