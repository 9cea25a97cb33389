#ifndef DUMPDATA_H
#define DUMPDATA_H

#include "console/consolecommand.h"

// Prints every point of every loaded point set, one line each.
class DumpData : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;
};

#endif // DUMPDATA_H
