#ifndef CONSOLEWINDOW_H
#define CONSOLEWINDOW_H

#include <QList>
#include <QWidget>

class ConsoleCommand;
class Display;
class DisplayWidget;
class Ui_ConsoleWindow;

// The always-on-top tool window: a read-only log, the program's only output
// channel, and a command line whose Return runs the dispatcher.
class ConsoleWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleWindow(QWidget *parent = nullptr);
    ~ConsoleWindow() override;

    // Registers the built-in commands; needs displayWidget set.
    void init();
    // Appends text at the end of the log and scrolls to it; the caller supplies line breaks.
    void appendText(QString text);
    // The lines the log holds, the one being written included.
    int logLines() const;
    // Empties the command line, as a command that did its work does.
    void clearCommandLine();
    // Gives the command line the focus within the console, so that typing
    // reaches it as soon as the console is the active window.
    void focusCommandLine();
    // Puts the console back on the screen from wherever it was left (hidden,
    // closed or minimised): in its normal state, raised, active and with the
    // command line ready for typing.
    void showAgain();

    Display *display = nullptr;
    DisplayWidget *displayWidget = nullptr;
    QList<ConsoleCommand *> commands;
    Ui_ConsoleWindow *ui;

private slots:
    void on_lineEdit_returnPressed();

private:
    bool runMatching(const QString &word, QString *argument);
    void printHelp();
};

// Links a console and a canvas both ways: the canvas reports to the console,
// and the console's commands reach the canvas and its view.
void linkConsole(ConsoleWindow *console, DisplayWidget *canvas);

#endif // CONSOLEWINDOW_H
