#ifndef TOGGLEBOOLEAN_H
#define TOGGLEBOOLEAN_H

#include "console/consolecommand.h"

// "toggle" / "t": flips one flag of the canvas when the argument is the
// flag's name or alias, reports the new value and redraws.
class ToggleBoolean : public ConsoleCommand
{
public:
    ToggleBoolean(ConsoleWindow *console, bool *variable, QString variableName, QString variableAlias);

    void command(void *argument) override;

    QString variableName;
    QString variableAlias;
    bool *variable;
};

#endif // TOGGLEBOOLEAN_H
