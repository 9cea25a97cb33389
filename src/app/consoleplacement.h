#ifndef CONSOLEPLACEMENT_H
#define CONSOLEPLACEMENT_H

#include <QObject>

class QWidget;

// Keeps the console near the top-right corner of the screen with its whole
// frame on it. A window manager frames a window only once it has been mapped,
// so the frame is not known when the console is shown: it is placed as if it
// had none, and placed again with the frame it got when it is first exposed.
// Without a window manager the frame stays empty and nothing moves.
class ConsolePlacement : public QObject
{
public:
    // Places a console that has just been shown, and once more at its first expose.
    static void place(QWidget *console);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ConsolePlacement(QWidget *console);
    void move();

    QWidget *console;
};

#endif // CONSOLEPLACEMENT_H
