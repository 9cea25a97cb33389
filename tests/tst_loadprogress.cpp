#include "app/loadprogress.h"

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

class TestLoadProgress : public QObject
{
    Q_OBJECT

private slots:
    void answersWhileNothingMoves_data();
    void answersWhileNothingMoves();
    void lateCancelCounts();
};

void TestLoadProgress::answersWhileNothingMoves_data()
{
    QTest::addColumn<bool>("indexing");

    QTest::newRow("lines counted: the bytes told as read stay put") << false;
    QTest::newRow("points indexed") << true;
}

// While the reader counts lines, and while the points are indexed, the
// figures the dialog shows do not move; it takes the user's clicks all the same.
void TestLoadProgress::answersWhileNothingMoves()
{
    QFETCH(bool, indexing);

    LoadProgress progress(nullptr, QStringLiteral("long.csv"), 0);
    QVERIFY(progress.update(0, 1 << 30));
    Canceller canceller;
    QElapsedTimer clock;
    clock.start();
    bool going = true;
    while (going && clock.elapsed() < Patience)
        going = indexing ? progress.indexing(0, 1 << 20) : progress.update(0, 1 << 30);
    QVERIFY2(!going, "Cancel was not taken");
    QVERIFY(!progress.finish());
}

// A click that comes in after the reader last told its progress, as the
// load ends, still cancels it.
void TestLoadProgress::lateCancelCounts()
{
    LoadProgress progress(nullptr, QStringLiteral("long.csv"), 0);
    QVERIFY(progress.update(1 << 20, 1 << 20));
    auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    auto *button = dialog->findChild<QPushButton *>();
    QVERIFY(button);
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    QVERIFY(!progress.finish());
}

QTEST_MAIN(TestLoadProgress)
#include "tst_loadprogress.moc"
