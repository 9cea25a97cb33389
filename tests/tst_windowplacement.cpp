/*
 * Checks centredFramePosition against a table of exact results: the position is the top-left
 * corner of the frame, margins included, not of the client inside it. The test body then rebuilds
 * the framed rectangle and checks that it lies within the area, unless it is too wide or too high
 * to fit.
 */
#include "base/windowplacement.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QtTest>

// QTest keeps table cells by meta-type, so the QMargins column needs this declaration.
Q_DECLARE_METATYPE(QMargins)

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void centredFrame_data();
    void centredFrame();
};

void TestWindowPlacement::centredFrame_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");

    // Left, top, right, bottom: 2 more in width and 25 more in height.
    const QMargins openbox(1, 20, 1, 5);
    const QRect screen(0, 0, 1920, 1080);
    // A frame of 338 x 141: centred over the screen at (791, 469.5), rounded down.
    QTest::newRow("frame centred over a maximised window")
        << screen << QSize(336, 116) << openbox << screen << QPoint(791, 469);
    QTest::newRow("no frame yet: the client centred")
        << screen << QSize(336, 116) << QMargins() << screen << QPoint(792, 482);
    QTest::newRow("over a small window at the top-left: kept on the screen, title bar too")
        << QRect(0, 0, 100, 80) << QSize(336, 116) << openbox << screen << QPoint(0, 0);
    // Centring alone gives x = 1800 + (400 - 338) / 2 = 1831, beyond the last x that fits, 1920 -
    // 338 = 1582.
    QTest::newRow("over a window past the bottom-right: its right and bottom edges on the area")
        << QRect(1800, 1000, 400, 300) << QSize(336, 116) << openbox << screen << QPoint(1582, 939);
    // The frame is 1050 + 25 = 1075 high, more than the area's 1040, so its top stays at 40.
    QTest::newRow("a work area below a panel")
        << screen << QSize(336, 1050) << openbox << QRect(0, 40, 1920, 1040) << QPoint(791, 40);
    QTest::newRow("larger than the area: its top-left corner on it")
        << screen << QSize(2000, 1200) << openbox << screen << QPoint(0, 0);
    QTest::newRow("a second screen to the right")
        << QRect(1920, 0, 1366, 768) << QSize(336, 116) << openbox << QRect(1920, 0, 1366, 768) << QPoint(2434, 313);
}

// The progress dialog's frame goes over the middle of the main window's, and
// never where the window manager would put its title bar off the screen.
void TestWindowPlacement::centredFrame()
{
    QFETCH(QRect, over);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);

    const QPoint position = centredFramePosition(over, client, frame, area);
    QCOMPARE(position, expected);
    const QRect placed(position, client.grownBy(frame));
    if (placed.width() <= area.width() && placed.height() <= area.height())
        QVERIFY(area.contains(placed));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
