#ifndef PRINTINFO_H
#define PRINTINFO_H

#include "console/consolecommand.h"

// Prints the view state and the world point at the centre.
class PrintInfo : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;
};

#endif // PRINTINFO_H
