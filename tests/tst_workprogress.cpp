#include "base/workprogress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Longer than any wait the dialog should make a click wait for.
constexpr int Patience = 2000;

// Clicks the Cancel button of the progress dialog once it is up.
class Canceller : public QObject
{
public:
    Canceller()
    {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (auto *button = dialog ? dialog->findChild<QPushButton *>() : nullptr) {
                timer.stop();
                button->click();
            }
        });
        timer.start();
    }

private:
    QTimer timer;
};

} // namespace

class TestWorkProgress : public QObject
{
    Q_OBJECT

private slots:
    void answersWhileNothingMoves_data();
    void answersWhileNothingMoves();
    void lateCancelCounts();
    void shortWorkShowsNothing();
};

void TestWorkProgress::answersWhileNothingMoves_data()
{
    QTest::addColumn<qint64>("total");

    QTest::newRow("work of a known size") << (qint64(1) << 30);
    QTest::newRow("work of a size not known") << qint64(-1);
}

// While the figures the dialog shows do not move (the reader counting lines,
// say), it takes the user's clicks all the same.
void TestWorkProgress::answersWhileNothingMoves()
{
    QFETCH(qint64, total);

    WorkProgress progress(nullptr, QStringLiteral("Work"), 0);
    QVERIFY(progress.tell(QStringLiteral("working"), 0, total));
    Canceller canceller;
    QElapsedTimer clock;
    clock.start();
    bool going = true;
    while (going && clock.elapsed() < Patience)
        going = progress.tell(QStringLiteral("working"), 0, total);
    QVERIFY2(!going, "Cancel was not taken");
    QVERIFY(!progress.finish());
}

// A click that comes in after the work last told its progress, as the work
// ends, still cancels it.
void TestWorkProgress::lateCancelCounts()
{
    WorkProgress progress(nullptr, QStringLiteral("Work"), 0);
    QVERIFY(progress.tell(QStringLiteral("done"), 1 << 20, 1 << 20));
    auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Work"));
    auto *button = dialog->findChild<QPushButton *>();
    QVERIFY(button);
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    QVERIFY(!progress.finish());
}

// Work that ends within the delay never shows the dialog.
void TestWorkProgress::shortWorkShowsNothing()
{
    WorkProgress progress(nullptr, QStringLiteral("Work"), 60000);
    for (int step = 0; step < 100; ++step)
        QVERIFY(progress.tell(QStringLiteral("working"), step, 100));
    QVERIFY(progress.finish());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
