#include "console/consolewindow.h"

#include "console/consolecommand.h"
#include "ui_consolewindow.h"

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
    qDeleteAll(commands);
    delete ui;
}

void ConsoleWindow::init()
{
}

void ConsoleWindow::appendText(QString text)
{
    // Always at the end: a selection the user made in the log is dropped.
    ui->textEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    ui->textEdit->insertPlainText(text);
    ui->textEdit->ensureCursorVisible();
}

void ConsoleWindow::on_lineEdit_returnPressed()
{
    const QString text = ui->lineEdit->text();
    if (text.isEmpty())
        return;

    if (text == QLatin1String("h") || text == QLatin1String("help") || text == QLatin1String("?")) {
        printHelp();
        ui->lineEdit->setText(QString());
        return;
    }

    // First the whole line as a command word; only if nothing ran, the first
    // word with the second as argument. Every match runs, so commands can share a name.
    if (runMatching(text, nullptr))
        return;
    const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    QString argument = words.value(1);
    runMatching(words.first(), &argument);
}

bool ConsoleWindow::runMatching(const QString &word, QString *argument)
{
    bool ran = false;
    for (int i = 0; i < commands.count(); ++i) {
        ConsoleCommand *candidate = commands.at(i);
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
