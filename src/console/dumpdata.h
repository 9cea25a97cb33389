#ifndef DUMPDATA_H
#define DUMPDATA_H

#include "base/workprogress.h"
#include "console/consolecommand.h"

// Prints every point of every loaded point set, one line each. A long
// listing shows how many points it has written, of how many, and stops
// where it is at Cancel, leaving what it printed.
class DumpData : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;

    // How long a listing runs before its progress shows, in milliseconds.
    int progressDelay = WorkProgress::DefaultDelay;
};

#endif // DUMPDATA_H
