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

#endif // CONSOLEWINDOW_H
