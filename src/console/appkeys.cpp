/*
 * Appends a fixed list of keystrokes to the console log line by line, then empties the command
 * line, which the dispatcher leaves to each command.
 */
#include "console/appkeys.h"

#include "console/consolewindow.h"

void AppKeys::command(void *)
{
    // A fixed text in the words of a Mac keyboard: "command" is Control,
    // "option" is Alt.
    static const char *const lines[] = {
        "command + \t--- zoom in\n",
        "command - \t--- zoom out\n",
        "option + \t--- increase resolution\n",
        "option - \t--- decrease resolution\n",
        "arrow keys --- scroll around by 10 pixels\n",
        "arrow keys with shift  --- scroll around by 1 pixel\n",
        "arrow keys with command --- scroll around by 100 pixels\n",
        "arrow keys with command and shift --- scroll around by 500 pixels\n",
        "space bar \t--- click point under crosshair\n",
    };
    // appendText adds no line breaks, so this one keeps the list off whatever line the log ended
    // on.
    console->appendText(QStringLiteral("\n"));
    for (const char *line : lines)
        console->appendText(QString::fromLatin1(line));
    console->clearCommandLine();
}
