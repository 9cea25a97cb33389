// Arbitrary text typed into the console, one line at a time: each line is put
// into the command line and Return is pressed on it. The console has the
// built-in commands, linked to a canvas as the main window links them. No
// line may crash, and the log only ever grows: after every line the old log
// text is the start of the new one.

#include "console/consolewindow.h"
#include "fuzzsetup.h"
#include "objects/pointdata.h"
#include "view/displaywidget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// A point set for "dump" to print, with the values that print oddly.
PointData *samplePoints()
{
    auto *data = new PointData;
    data->points = {{1, 2},
                    {-3.5f, 1e30f},
                    {0.1f, -0.0f},
                    {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}};
    return data;
}

void pressReturn(QLineEdit *lineEdit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(lineEdit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(lineEdit, &release);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    // Made once and never run: no event loop is ever entered, so the "q"
    // command's QCoreApplication::exit has no loop to end and changes
    // nothing; the fuzzer keeps going with the next line.
    startApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The console set-up of the main window, without the main window.
    DisplayWidget canvas;
    ConsoleWindow console;
    linkConsole(&console, &canvas);
    console.init();
    canvas.displayObjects.append(samplePoints());
    canvas.render();
    // Reached by the object names the console's form gives them.
    QLineEdit *commandLine = console.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QPlainTextEdit *logView = console.findChild<QPlainTextEdit *>(QStringLiteral("textEdit"));
    if (!commandLine || !logView) {
        std::fprintf(stderr, "the console has no lineEdit or textEdit\n");
        std::abort();
    }

    QString log = logView->toPlainText();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    for (const QByteArray &line : input.split('\n')) {
        commandLine->setText(QString::fromUtf8(line));
        pressReturn(commandLine);
        const QString next = logView->toPlainText();
        if (!next.startsWith(log)) {
            std::fprintf(stderr, "the line \"%s\" changed the log instead of adding to it\n", line.constData());
            std::abort();
        }
        log = next;
    }
    return 0;
}
