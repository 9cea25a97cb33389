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
// memory the program may have.
class DumpData : public ConsoleCommand
{
public:
    using ConsoleCommand::ConsoleCommand;

    void command(void *argument) override;

    // How long a listing runs before its progress shows, in milliseconds.
    int progressDelay = WorkProgress::DefaultDelay;
    // The memory the program may still take, in bytes, or -1 where it is not known.
    qint64 (*memoryLeft)() = ::memoryLeft;
    // The memory a listing leaves to the rest of the program and the system
    // at least.
    static constexpr qint64 MemoryReserve = qint64(512) << 20;
    // What the log holds for each of its lines, rounded up: the text, and the
    // block, fragments and undo step of the toolkit's document.
    static constexpr qint64 LogBytesPerLine = 300;
    // The memory a listing leaves when the log has that many lines: the
    // reserve, or as much as the log takes if that is more. The document keeps
    // each of its tables in one block that it doubles as the log grows, and
    // several double at the same line counts, so one append may ask for most
    // of what the log already holds.
    static constexpr qint64 reserveFor(qint64 logLines)
    {
        return logLines > MemoryReserve / LogBytesPerLine ? logLines * LogBytesPerLine : MemoryReserve;
    }
};

#endif // DUMPDATA_H
