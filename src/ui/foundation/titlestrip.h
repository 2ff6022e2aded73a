#pragma once

#include <QString>

class QLabel;
class QWidget;

// The title strip of the program's windows: since the desktop's own title bar
// keeps its own look, a window names itself in a band across its top, the
// window blue a little more saturated, with the title in bold near-white.
struct TitleStrip
{
    // The strip's height in every window.
    static constexpr int height = 34;

    QWidget *rectTitlebar = nullptr;
    QLabel *labelTitle = nullptr;

    // Makes the strip in `parent` and the title label in it, centred, with
    // the controls' names "rectTitlebar" and "labelTitle". The title is plain
    // text. A window whose width changes places it with place().
    static TitleStrip make(QWidget *parent, const QString &title);
    // The same, placed (0, 0, width x 34) for a window of a fixed width.
    static TitleStrip make(QWidget *window, const QString &title, int width);

    // Puts the strip at (left, 0, width x 34) in its parent and the title
    // label inside it at (titleLeft, 7), reaching to `titleRight` short of
    // the strip's right edge, 20 high.
    void place(int left, int width, int titleLeft = 20, int titleRight = 20) const;
};
