#include "console/quitapp.h"

#include "console/consolewindow.h"
#include "ui_consolewindow.h"

#include <QCoreApplication>

void QuitApp::command(void *)
{
    QCoreApplication::exit(0);
    console->ui->lineEdit->setText(QString());
}
