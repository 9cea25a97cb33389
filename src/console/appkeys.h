#ifndef APPKEYS_H
#define APPKEYS_H

#include "console/consolecommand.h"

// Prints the canvas's key bindings.
class AppKeys : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;
};

#endif // APPKEYS_H
