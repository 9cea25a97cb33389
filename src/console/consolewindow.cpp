/*
 * Runs the console: Return hands the typed line to the dispatcher, which answers help itself and
 * otherwise looks through the command list. Commands write back through appendText and empty the
 * command line themselves, so a line that matches nothing stays there for editing. linkConsole has
 * to run before init, because init takes the addresses of canvas flags.
 */
#include "console/consolewindow.h"

#include "console/appkeys.h"
#include "console/consolecommand.h"
#include "console/dumpdata.h"
#include "console/printinfo.h"
#include "console/quitapp.h"
#include "console/toggleboolean.h"
#include "ui_consolewindow.h"
#include "view/displaywidget.h"

ConsoleWindow::ConsoleWindow(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_ConsoleWindow)
{
    ui->setupUi(this);
    ui->textEdit->setReadOnly(true);
    appendText(QStringLiteral("Type h for help\n"));
}

ConsoleWindow::~ConsoleWindow()
{
    // The list owns its commands, which init creates with new.
    qDeleteAll(commands);
    delete ui;
}

void ConsoleWindow::init()
{
    const auto add = [this](ConsoleCommand *command, const char *name, const char *description) {
        command->name = QLatin1String(name);
        command->description = QLatin1String(description);
        commands.append(command);
    };
    add(new AppKeys(this), "keys", "prints a list of keystrokes");
    add(new QuitApp(this), "q", "quit application");
    add(new DumpData(this), "dump", "dump data points");
    add(new PrintInfo(this), "p", "print various pieces of debug information");
    // Both toggles carry the name "toggle", so runMatching calls both and each compares the
    // argument with its own flag: "t sch" flips only showCrossHairs. They hold pointers into the
    // canvas, which must outlive their use.
    commands.append(new ToggleBoolean(this, &displayWidget->showCrossHairs, QStringLiteral("showCrossHairs"),
                                      QStringLiteral("sch")));
    commands.append(new ToggleBoolean(this, &displayWidget->showClickPoints, QStringLiteral("showClickPoints"),
                                      QStringLiteral("scp")));
}

void ConsoleWindow::appendText(QString text)
{
    // Always at the end: a selection the user made in the log is dropped.
    ui->textEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    ui->textEdit->insertPlainText(text);
    ui->textEdit->ensureCursorVisible();
}

int ConsoleWindow::logLines() const
{
    // A document has at least one block, so an empty log counts 1 and "a\nb\n" counts 3.
    return ui->textEdit->document()->blockCount();
}

void ConsoleWindow::clearCommandLine()
{
    ui->lineEdit->setText(QString());
}

void ConsoleWindow::focusCommandLine()
{
    ui->lineEdit->setFocus();
}

void ConsoleWindow::showAgain()
{
    // Clears just the minimised bit, so a maximised window stays maximised; show() alone would
    // leave a minimised one minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    focusCommandLine();
}

void ConsoleWindow::on_lineEdit_returnPressed()
{
    const QString text = ui->lineEdit->text();
    if (text.isEmpty())
        return;

    if (text == QLatin1String("h") || text == QLatin1String("help") || text == QLatin1String("?")) {
        printHelp();
        clearCommandLine();
        return;
    }

    // First the whole line as a command word; only if nothing ran, the first
    // word with the second as argument. Every match runs, so commands can share a name.
    if (runMatching(text, nullptr))
        return;
    // Empty parts are kept, so two spaces after "toggle" make the argument empty. Words past the
    // second are ignored.
    const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    QString argument = words.value(1);
    runMatching(words.first(), &argument);
}

bool ConsoleWindow::runMatching(const QString &word, QString *argument)
{
    bool ran = false;
    for (int i = 0; i < commands.count(); ++i) {
        ConsoleCommand *candidate = commands.at(i);
        // A line starting with a space has an empty first word, which would otherwise match every
        // command without an alias.
        if (candidate->name == word || (!candidate->alias.isEmpty() && candidate->alias == word)) {
            candidate->command(argument);
            ran = true;
        }
    }
    return ran;
}

void ConsoleWindow::printHelp()
{
    appendText(QStringLiteral("\n"));
    appendText(QStringLiteral("help/h/?\tfor list of commands\n"));
    for (const ConsoleCommand *entry : qAsConst(commands))
        appendText(entry->name + QLatin1Char('\t') + entry->description + QLatin1Char('\n'));
    appendText(QStringLiteral("\n"));
}

void linkConsole(ConsoleWindow *console, DisplayWidget *canvas)
{
    canvas->console = console;
    // Borrowed: the canvas still owns its view, so this pointer is good only as long as that view
    // lives.
    console->display = canvas->display.get();
    console->displayWidget = canvas;
}
