#pragma once

#include <QString>

class QLabel;
class QWidget;

// The title strip of the program's dialogs: since the desktop's own title bar
// keeps its own look, a dialog names itself in a band across its top, the
// window blue a little more saturated, with the title in bold near-white.
struct TitleStrip
{
    QWidget *rectTitlebar = nullptr;
    QLabel *labelTitle = nullptr;

    // Makes the strip (0, 0, width x 34) in `window` and the title label
    // (20, 7, width - 40 x 20) in it, centred, with the controls' names
    // "rectTitlebar" and "labelTitle". The title is plain text.
    static TitleStrip make(QWidget *window, const QString &title, int width);
};
