#ifndef CONSOLEWIDGETS_H
#define CONSOLEWIDGETS_H

// The console as a test reaches it: its log and its command line found by
// the object names its form gives them, the greeting it opens with, and a
// line typed into it.

#include "console/consolewindow.h"

#include <QLatin1String>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>

// What a console logs as soon as it opens.
inline const QString Greeting = QStringLiteral("Type h for help\n");

// The child of that type and object name. A form that no longer has it leaves
// nothing to test, so its absence stops the test program with the name.
template <typename Child>
Child *namedChild(const QObject *parent, const char *name)
{
    Child *child = parent->findChild<Child *>(QLatin1String(name));
    if (!child)
        qFatal("%s has no %s named %s", parent->metaObject()->className(), Child::staticMetaObject.className(), name);
    return child;
}

inline QPlainTextEdit *logView(const ConsoleWindow *console)
{
    return namedChild<QPlainTextEdit>(console, "textEdit");
}

// Everything the console has printed, the greeting first.
inline QString logText(const ConsoleWindow *console)
{
    return logView(console)->toPlainText();
}

inline QLineEdit *commandLine(const ConsoleWindow *console)
{
    return namedChild<QLineEdit>(console, "lineEdit");
}

// Types the line into the command line as a user would and presses Return.
inline void enter(const ConsoleWindow *console, const QString &line)
{
    QTest::keyClicks(commandLine(console), line);
    QTest::keyClick(commandLine(console), Qt::Key_Return);
}

#endif // CONSOLEWIDGETS_H
