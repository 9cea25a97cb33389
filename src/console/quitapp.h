#ifndef QUITAPP_H
#define QUITAPP_H

#include "console/consolecommand.h"

// Ends the event loop with status 0.
class QuitApp : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;
};

#endif // QUITAPP_H
