#ifndef CONSOLECOMMAND_H
#define CONSOLECOMMAND_H

#include <QString>

class ConsoleWindow;

// A command the console runs when its name or alias is typed.
class ConsoleCommand
{
public:
    explicit ConsoleCommand(ConsoleWindow *console);
    virtual ~ConsoleCommand();

    // Runs the command. The argument is null when the whole line matched,
    // otherwise it points to the line's second word (a QString, maybe empty),
    // valid only during the call.
    virtual void command(void *argument) = 0;

    QString name;
    QString description;
    QString alias;
    ConsoleWindow *console;
};

#endif // CONSOLECOMMAND_H
