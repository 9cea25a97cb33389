#include "base/workprogress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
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

// A window that counts its repaints.
class CountingWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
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
    void answersBeforeTheDialog();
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

// Before its dialog shows, work told often lets the windows repaint (and
// answer the window manager), however long the delay.
void TestWorkProgress::answersBeforeTheDialog()
{
    CountingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    WorkProgress progress(nullptr, QStringLiteral("Work"), 60000);
    window.paints = 0;
    window.update();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4 * WorkProgress::AnswerInterval)
        QVERIFY(progress.tell(QStringLiteral("working"), 0, 100));

    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window.paints, 1);
    QVERIFY(progress.finish());
}

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
