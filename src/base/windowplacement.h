#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QObject>
#include <QPoint>

#include <functional>

class QMargins;
class QRect;
class QSize;
class QWidget;

// Shows top-level windows where the program wants their frames. A window
// manager frames a window only once it has been mapped, so the frame is not
// known when the window is shown: it is placed as if it had none, and placed
// again with the frame it got when it is first exposed. Without a window
// manager the frame stays empty and nothing moves.
class WindowPlacement : public QObject
{
public:
    // Where a window's frame goes, given the margins its frame adds to its client area.
    using Rule = std::function<QPoint(const QMargins &frame)>;

    // Shows the window where the rule puts it, and places it again at its first expose.
    static void show(QWidget *window, Rule rule);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPlacement(QWidget *window, Rule rule);
    void move();

    QWidget *window;
    Rule rule;
};

// A dialog's frame centred over another window's frame, moved onto the area
// where it would leave it; a frame larger than the area keeps its top-left
// corner, and so its title bar, on it.
QPoint centredFramePosition(const QRect &over, const QSize &client, const QMargins &frame, const QRect &area);

// Shows a dialog centred over its parent's window, wholly on the parent's screen.
void showCentred(QWidget *dialog);

#endif // WINDOWPLACEMENT_H
