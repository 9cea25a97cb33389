/*
 * Flips a bool through a stored pointer, then reports it as 0 or 1 and redraws the canvas. An
 * instance acts only on an argument that names its own flag.
 */
#include "console/toggleboolean.h"

#include "console/consolewindow.h"
#include "view/displaywidget.h"

ToggleBoolean::ToggleBoolean(ConsoleWindow *console, bool *variable, QString variableName, QString variableAlias)
    : ConsoleCommand(console)
    , variableName(variableName)
    , variableAlias(variableAlias)
    , variable(variable)
{
    name = QStringLiteral("toggle");
    alias = QStringLiteral("t");
    description = QStringLiteral("toggle/t ") + variableName + QLatin1Char('/') + variableAlias;
}

void ToggleBoolean::command(void *argument)
{
    const QString word = argument ? *static_cast<const QString *>(argument) : QString();
    // A bare "t" brings a null argument, so word is empty, no flag flips and the typed text stays.
    if (word != variableName && word != variableAlias)
        return;
    *variable = !*variable;
    console->appendText(variableName + QStringLiteral(": ") + QString::number(int(*variable)) + QLatin1Char('\n'));
    console->displayWidget->redraw();
    console->clearCommandLine();
}
