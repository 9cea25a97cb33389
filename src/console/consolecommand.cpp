/*
 * Keeps the console pointer that derived commands print through, without owning it.
 */
#include "console/consolecommand.h"

ConsoleCommand::ConsoleCommand(ConsoleWindow *console)
    : alias(QLatin1String(""))
    , console(console)
{
}

ConsoleCommand::~ConsoleCommand() = default;
