/*
 * Checks a console window from outside: its initial state, the listing printed for a help word,
 * how an entered line reaches the registered commands, and how output is appended to the log. The
 * dispatch and help tests register recording commands through a fixture, enter one line, then
 * compare the shared call record, the log text and what remains in the command line. Three of the
 * tests are table-driven, with a data function supplying the rows. Each run builds its own
 * console, so no row depends on what an earlier one left behind.
 */
#include "console/consolecommand.h"
#include "console/consolewindow.h"
#include "consolewidgets.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// How a command is registered: its command word, its short word and its help text.
struct Registration
{
    QString name;
    QString alias;
    QString description;
};

} // namespace

// Needed before QVector<Registration> can be a test data column. The macro specialises a Qt
// template at global scope, so the unnamed namespace is closed before it and reopened afterwards.
Q_DECLARE_METATYPE(Registration)
Q_DECLARE_METATYPE(QVector<Registration>)

namespace {

// Writes one line per call into a shared record: its label, then "null" for
// a whole-line match or the quoted second word. Optionally clears the command
// line, as a command that did its work does.
class RecordingCommand : public ConsoleCommand
{
public:
    RecordingCommand(ConsoleWindow *console, const QString &label, QStringList *calls, bool clearsLine)
        : ConsoleCommand(console)
        , label(label)
        , calls(calls)
        , clearsLine(clearsLine)
    {
    }

    // The argument arrives untyped, and the cast below is unchecked: a non-null pointer must
    // really point to a QString. Its text is copied into the record, so nothing here keeps the
    // pointer after the call.
    void command(void *argument) override
    {
        if (!argument)
            calls->append(label + QStringLiteral(": null"));
        else
            calls->append(label + QStringLiteral(": '") + *static_cast<QString *>(argument) + QLatin1Char('\''));
        // Recording comes first, so the call is logged whether or not the line is then cleared.
        // Clearing happens while the console is still dispatching the line.
        if (clearsLine)
            console->clearCommandLine();
    }

    QString label;
    QStringList *calls;
    bool clearsLine;
};

// A fresh console with recording commands registered by hand. The fixture
// keeps the commands itself and takes them back out of the console's list
// before the console goes, so that they are deleted exactly once whatever the
// console does with its list.
struct Fixture
{
    ~Fixture()
    {
        // Drops just the pointers; the commands themselves are still held by owned. This body runs
        // before the members are destroyed, so the console is already without commands when its
        // own destructor starts.
        console.commands.clear();
    }

    // Registers one command at the end of the console's list, so the order of add() calls is the
    // order that the tests expect for listings and for shared names. The returned pointer is
    // borrowed and is valid as long as the fixture.
    RecordingCommand *add(const QString &label, const QString &name, const QString &alias,
                          const QString &description = QString(), bool clearsLine = false)
    {
        owned.push_back(std::make_unique<RecordingCommand>(&console, label, &calls, clearsLine));
        // The raw pointer stays good when the vector grows, because reallocation moves the
        // unique_ptrs and not the commands they point to.
        RecordingCommand *entry = owned.back().get();
        entry->name = name;
        entry->alias = alias;
        entry->description = description;
        console.commands.append(entry);
        return entry;
    }

    // Declaration order matters: members are destroyed in reverse, so the console goes first, then
    // the commands, and last the record that the commands point to.
    QStringList calls;
    std::vector<std::unique_ptr<RecordingCommand>> owned;
    ConsoleWindow console;
};

} // namespace

// Qt Test runs the private slots as tests. A slot with a matching _data slot runs once per row of
// that table; greeting() and appendTextScrollsToEnd() have none and run once.
class TestConsoleWindow : public QObject
{
    Q_OBJECT

private slots:
    void greeting();
    void help_data();
    void help();
    void dispatch_data();
    void dispatch();
    void appendText_data();
    void appendText();
    void appendTextScrollsToEnd();
};

void TestConsoleWindow::greeting()
{
    ConsoleWindow console;

    QCOMPARE(logText(&console), Greeting);
    QVERIFY(commandLine(&console)->text().isEmpty());
    QVERIFY(logView(&console)->isReadOnly());
    QVERIFY(console.commands.isEmpty());
    QVERIFY(!console.display);
    QVERIFY(!console.displayWidget);
    // True because the console was constructed without a parent; a child widget would not be a
    // window of its own by default.
    QVERIFY(console.isWindow());
    QCOMPARE(console.windowTitle(), QStringLiteral("Console"));
}

void TestConsoleWindow::help_data()
{
    // Values in a row must follow the order and exact types of these columns, and QFETCH looks the
    // columns up by these names.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QVector<Registration>>("registered");
    QTest::addColumn<QString>("listing");

    // The listing is this header, then name, tab, description and line break per command, then one
    // empty line. With zeta and alpha registered, that gives "zeta\tthe last\nalpha\tthe
    // first\n\n" after the header.
    const QString header = QStringLiteral("\nhelp/h/?\tfor list of commands\n");

    QTest::newRow("h with no commands shows only the header and empty lines")
        << QStringLiteral("h") << QVector<Registration>() << header + QStringLiteral("\n");
    QTest::newRow("help lists commands in registration order, not sorted, without aliases")
        << QStringLiteral("help")
        << QVector<Registration>{{QStringLiteral("zeta"), QStringLiteral("z"), QStringLiteral("the last")},
                                 {QStringLiteral("alpha"), QString(), QStringLiteral("the first")}}
        << header + QStringLiteral("zeta\tthe last\nalpha\tthe first\n\n");
    QTest::newRow("? gives commands sharing a name a line each")
        << QStringLiteral("?")
        << QVector<Registration>{{QStringLiteral("toggle"), QString(), QStringLiteral("crosshairs")},
                                 {QStringLiteral("toggle"), QString(), QStringLiteral("click points")}}
        << header + QStringLiteral("toggle\tcrosshairs\ntoggle\tclick points\n\n");
    QTest::newRow("empty description still ends its line")
        << QStringLiteral("h")
        << QVector<Registration>{{QStringLiteral("q"), QString(), QString()}}
        << header + QStringLiteral("q\t\n\n");
    // The registered command answers to both "h" and "help", yet it must merely be listed: help()
    // expects an empty call record.
    QTest::newRow("help word wins over a command of the same name")
        << QStringLiteral("h")
        << QVector<Registration>{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("shadowed")}}
        << header + QStringLiteral("h\tshadowed\n\n");
}

void TestConsoleWindow::help()
{
    QFETCH(QString, word);
    QFETCH(QVector<Registration>, registered);
    QFETCH(QString, listing);

    Fixture fixture;
    // The index serves as label, so a command run by mistake would show up in the record as, for
    // example, "0: null".
    for (int i = 0; i < registered.size(); ++i)
        fixture.add(QString::number(i), registered.at(i).name, registered.at(i).alias, registered.at(i).description);

    enter(&fixture.console, word);

    QCOMPARE(logText(&fixture.console), Greeting + listing);
    // A help word is removed from the command line once handled, whereas dispatch() expects an
    // ordinary line to stay unless a command clears it.
    QVERIFY(commandLine(&fixture.console)->text().isEmpty());
    QCOMPARE(fixture.calls, QStringList());
}

void TestConsoleWindow::dispatch_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("lineAfter");

    // The commands registered for every row are listed in dispatch().
    QTest::newRow("empty line runs nothing")
        << QString() << QStringList() << QString();
    QTest::newRow("name alone runs with null argument")
        << QStringLiteral("keys") << QStringList{"keys: null"} << QStringLiteral("keys");
    QTest::newRow("alias alone runs with null argument")
        << QStringLiteral("k") << QStringList{"keys: null"} << QStringLiteral("k");
    QTest::newRow("every command sharing a name runs, in list order")
        << QStringLiteral("toggle") << QStringList{"toggle one: null", "toggle two: null"}
        << QStringLiteral("toggle");
    // "d" is the alias of dump and the name of the command registered right after it, so the
    // record follows registration and does not favour names over aliases.
    QTest::newRow("alias of one and name of another both run, in list order")
        << QStringLiteral("d") << QStringList{"dump: null", "d: null"} << QStringLiteral("d");
    // Both "two words" and "two" are registered. The full text matches the former, so "two" must
    // not run with 'words' as well.
    QTest::newRow("whole-line match stops before the first-word pass")
        << QStringLiteral("two words") << QStringList{"two words: null"} << QStringLiteral("two words");
    QTest::newRow("first word passes the second word")
        << QStringLiteral("keys left") << QStringList{"keys: 'left'"} << QStringLiteral("keys left");
    // Only the second toggle command has the alias "t", so the first one stays silent although
    // they share a name.
    QTest::newRow("first word matches by alias")
        << QStringLiteral("t sch") << QStringList{"toggle two: 'sch'"} << QStringLiteral("t sch");
    QTest::newRow("first word runs every command sharing the name")
        << QStringLiteral("toggle sch") << QStringList{"toggle one: 'sch'", "toggle two: 'sch'"}
        << QStringLiteral("toggle sch");
    QTest::newRow("first word of a line whose whole text is no command")
        << QStringLiteral("two things") << QStringList{"two: 'things'"} << QStringLiteral("two things");
    QTest::newRow("words after the second are ignored")
        << QStringLiteral("keys a b c") << QStringList{"keys: 'a'"} << QStringLiteral("keys a b c");
    // Words are separated at each single space, so "toggle  sch" yields "toggle", "" and "sch";
    // the empty middle piece is the second word, not "sch".
    QTest::newRow("two spaces give an empty second word")
        << QStringLiteral("toggle  sch") << QStringList{"toggle one: ''", "toggle two: ''"}
        << QStringLiteral("toggle  sch");
    QTest::newRow("trailing space gives an empty second word")
        << QStringLiteral("keys ") << QStringList{"keys: ''"} << QStringLiteral("keys ");
    QTest::newRow("second word kept when the line ends in a space")
        << QStringLiteral("keys a ") << QStringList{"keys: 'a'"} << QStringLiteral("keys a ");
    QTest::newRow("leading space gives an empty first word that matches nothing")
        << QStringLiteral(" keys") << QStringList() << QStringLiteral(" keys");
    // Several commands are registered with an empty alias. Without a guard, the empty first word
    // would equal those aliases and run them.
    QTest::newRow("lone space: empty words never match an empty alias")
        << QStringLiteral(" ") << QStringList() << QStringLiteral(" ");
    QTest::newRow("unknown word runs nothing and stays")
        << QStringLiteral("nothing") << QStringList() << QStringLiteral("nothing");
    QTest::newRow("unknown first word runs nothing and stays")
        << QStringLiteral("nothing keys") << QStringList() << QStringLiteral("nothing keys");
    QTest::newRow("name in other capitals is no match")
        << QStringLiteral("Keys") << QStringList() << QStringLiteral("Keys");
    QTest::newRow("first word in other capitals is no match")
        << QStringLiteral("KEYS left") << QStringList() << QStringLiteral("KEYS left");
    QTest::newRow("help word in capitals is no help word")
        << QStringLiteral("H") << QStringList() << QStringLiteral("H");
    QTest::newRow("Help is no help word")
        << QStringLiteral("Help") << QStringList() << QStringLiteral("Help");
    // Just the exact text "h" is a help word. With the space, the line falls through to the
    // first-word pass and reaches the command named "h", with an empty second word.
    QTest::newRow("help word with trailing space goes to command matching")
        << QStringLiteral("h ") << QStringList{"h: ''"} << QStringLiteral("h ");
    QTest::newRow("help word with a further word goes to command matching")
        << QStringLiteral("h keys") << QStringList{"h: 'keys'"} << QStringLiteral("h keys");
    QTest::newRow("help followed by a word is no help word")
        << QStringLiteral("help me") << QStringList() << QStringLiteral("help me");
    QTest::newRow("? followed by a space is no help word")
        << QStringLiteral("? ") << QStringList() << QStringLiteral("? ");
    QTest::newRow("command that did its work clears the line")
        << QStringLiteral("clear") << QStringList{"clear: null"} << QString();
    QTest::newRow("command reached by first-word alias clears the line")
        << QStringLiteral("c now") << QStringList{"clear: 'now'"} << QString();
}

void TestConsoleWindow::dispatch()
{
    QFETCH(QString, line);
    QFETCH(QStringList, calls);
    QFETCH(QString, lineAfter);

    Fixture fixture;
    // The rows depend on this set and its order. Changing a name, an alias or the sequence changes
    // the expected records, notably for "toggle" and "d".
    fixture.add(QStringLiteral("keys"), QStringLiteral("keys"), QStringLiteral("k"));
    fixture.add(QStringLiteral("toggle one"), QStringLiteral("toggle"), QString());
    fixture.add(QStringLiteral("toggle two"), QStringLiteral("toggle"), QStringLiteral("t"));
    fixture.add(QStringLiteral("dump"), QStringLiteral("dump"), QStringLiteral("d"));
    fixture.add(QStringLiteral("d"), QStringLiteral("d"), QString());
    fixture.add(QStringLiteral("two words"), QStringLiteral("two words"), QString());
    fixture.add(QStringLiteral("two"), QStringLiteral("two"), QString());
    fixture.add(QStringLiteral("h"), QStringLiteral("h"), QString());
    // The one command that clears the line, which is why just the rows reaching it expect an empty
    // lineAfter.
    fixture.add(QStringLiteral("clear"), QStringLiteral("clear"), QStringLiteral("c"), QString(), true);

    enter(&fixture.console, line);

    QCOMPARE(fixture.calls, calls);
    QCOMPARE(commandLine(&fixture.console)->text(), lineAfter);
    // The dispatcher never echoes the line; only help words write to the log.
    QCOMPARE(logText(&fixture.console), Greeting);
}

void TestConsoleWindow::appendText_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("log");

    // Before the pieces the log holds the greeting and "second line\n"; the
    // user has put the cursor at position, selecting from anchor.
    const QString before = Greeting + QStringLiteral("second line\n");

    QTest::newRow("cursor at the start, nothing selected")
        << 0 << 0 << QStringList{"more\n"} << before + QStringLiteral("more\n");
    QTest::newRow("first word selected")
        << 0 << 4 << QStringList{"more\n"} << before + QStringLiteral("more\n");
    // The anchor lies after the position, so the cursor sits at the front of the selected four
    // characters, 16 to 19. Both numbers must lie within the log, since QTextCursor rejects
    // positions outside the document.
    QTest::newRow("selection in the middle, made backwards")
        << 20 << 16 << QStringList{"more\n"} << before + QStringLiteral("more\n");
    QTest::newRow("whole log selected is not replaced")
        << 0 << before.size() << QStringList{"more\n"} << before + QStringLiteral("more\n");
    // Only the first piece meets the user's selection; the later ones rely on the cursor being
    // left at the end. "1.5", ",", "-2\n" and "tail" must join into "1.5,-2\ntail".
    QTest::newRow("no line break of its own between pieces")
        << 2 << 9 << QStringList{"1.5", ",", "-2\n", "tail"}
        << before + QStringLiteral("1.5,-2\ntail");
    // This concerns the text alone: appendText() still expects the selection to be gone and the
    // cursor to be at the end after an empty piece.
    QTest::newRow("empty text changes nothing")
        << 0 << 4 << QStringList{""} << before;
}

void TestConsoleWindow::appendText()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, pieces);
    QFETCH(QString, log);

    ConsoleWindow console;
    QPlainTextEdit *textEdit = logView(&console);
    console.appendText(QStringLiteral("second line\n"));

    QTextCursor selection(textEdit->document());
    // The first call places anchor and position together; the second moves the position alone,
    // which creates the selection.
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);
    // The cursor built above is independent of the one in the widget, so the selection takes
    // effect there only when handed over.
    textEdit->setTextCursor(selection);

    for (const QString &piece : qAsConst(pieces))
        console.appendText(piece);

    QCOMPARE(textEdit->toPlainText(), log);
    QVERIFY(!textEdit->textCursor().hasSelection());
    // characterCount() includes the document's final paragraph separator, so the last valid cursor
    // position is one less. An empty document counts 1 and has its cursor at 0.
    QCOMPARE(textEdit->textCursor().position(), textEdit->document()->characterCount() - 1);
}

void TestConsoleWindow::appendTextScrollsToEnd()
{
    ConsoleWindow console;
    console.show();
    // The scroll bar's range depends on the laid-out size of the view, so the window has to be on
    // screen before the scroll checks mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    for (int i = 0; i < 200; ++i)
        console.appendText(QString::number(i) + QLatin1Char('\n'));
    QPlainTextEdit *textEdit = logView(&console);
    QScrollBar *scrollBar = textEdit->verticalScrollBar();
    // Precondition for the rest: if the 200 lines fitted into the view, there would be nothing to
    // scroll and the later checks would prove nothing.
    QVERIFY(scrollBar->maximum() > 0);

    // The user scrolls back to the top; the next output brings the end of the
    // log, where the cursor now stands, back into view.
    scrollBar->setValue(0);
    // Moving the scroll bar left the text cursor where it was, at the end of the log. The append
    // must therefore scroll even though the cursor was not moved away from the end.
    console.appendText(QStringLiteral("last\n"));

    QVERIFY(scrollBar->value() > 0);
    // cursorRect() is in viewport coordinates, so the two rectangles compare directly. This is
    // stricter than the check above, which a small scroll away from the top would satisfy.
    QVERIFY(textEdit->viewport()->rect().contains(textEdit->cursorRect()));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConsoleWindow)
#include "tst_consolewindow.moc"
