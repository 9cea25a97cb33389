#include "objects/csv/csvreader.h"

#include <QFile>
#include <QPointF>
#include <QtTest>

#include <vector>

// The point files shipped in examples/ read as the points they promise: each
// whole, with its comments, empty lines and fractions skipped or read as the
// CSV format says.
class TestExamples : public QObject
{
    Q_OBJECT

private slots:
    void example_data();
    void example();
};

void TestExamples::example_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("last");

    // The rose has a point for each whole-numbered pixel its curve passes.
    QTest::newRow("rose of the screenshot") << "rose.csv" << 2225 << QPointF(1080, 540) << QPointF(1080, 539);
    // 1229 primes below 10000; the squares past 2^24 round to the nearest float.
    QTest::newRow("primes and their squares") << "primes.csv" << 1229 << QPointF(2, 4)
                                              << QPointF(9973, double(float(9973.0 * 9973.0)));
    // 1 + the sum of Euler's totient up to 100: the fractions in [0, 1] in
    // lowest terms with a denominator up to 100.
    QTest::newRow("fractions after comments") << "thomae.csv" << 3045 << QPointF(0, 1)
                                              << QPointF(double(99.0f / 100.0f), double(1.0f / 100.0f));
}

void TestExamples::example()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QPointF, first);
    QFETCH(QPointF, last);

    QFile file(QStringLiteral(TALLYSCOPE_EXAMPLES "/") + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + QStringLiteral(": ") + file.errorString()));
    std::vector<DataPoint> points;
    QVERIFY(CsvReader::read(&file, &points));

    QCOMPARE(int(points.size()), count);
    QCOMPARE(QPointF(points.front().x, points.front().y), first);
    QCOMPARE(QPointF(points.back().x, points.back().y), last);
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
