/*
 * Asks the event loop to stop; exit() returns, so the command line is still cleared.
 */
#include "console/quitapp.h"

#include "console/consolewindow.h"

#include <QCoreApplication>

void QuitApp::command(void *)
{
    QCoreApplication::exit(0);
    console->clearCommandLine();
}
