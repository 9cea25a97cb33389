#ifndef DUMPDATA_H
#define DUMPDATA_H

#include "base/systemmemory.h"
#include "base/workprogress.h"
#include "console/consolecommand.h"

// Prints every point of every loaded point set, one line each. A long
// listing shows how many points it has written, of how many, and stops
// where it is at Cancel, leaving what it printed and a line that says it
// was cancelled. The log holds a few hundred bytes a line, so a listing
// also stops, and says so, before the log would take the last of the
// memory.
class DumpData : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;

    // How long a listing runs before its progress shows, in milliseconds.
    int progressDelay = WorkProgress::DefaultDelay;
    // The memory the system has left, in bytes, or -1 where it is not known.
    qint64 (*memoryLeft)() = availableMemory;
    // The memory a listing leaves to the rest of the system.
    static constexpr qint64 MemoryReserve = qint64(512) << 20;
};

#endif // DUMPDATA_H
