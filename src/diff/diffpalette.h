#pragma once

#include "diff/diffrange.h"

#include <QColor>
#include <QString>

// The colours of the diff pane in the light or the dark appearance, and how
// each kind of row is drawn with them.
struct DiffPalette
{
    QColor pane;              // whole pane; unchanged rows show it
    QColor gutter;            // number and marker columns
    QColor grey;              // line numbers, fold arrows and text, loading text
    QColor rule;              // gutter separator, loading box outline, progress track
    QColor selected;          // selected row background
    QColor text;              // unchanged row text
    QColor fold;              // fold row background
    QColor loadingBackground; // loading box
    QColor progress;          // progress bar
    QColor connector;         // line joining a moved line's two places

    // How one row is drawn. A colour that is not valid means "none".
    struct RowStyle
    {
        QColor background;
        QColor text;
        QColor bar;     // change bar and gutter marker
        QString marker; // gutter marker; for a fold row its arrow, drawn in grey
    };

    // The palette of the dark or the light appearance.
    static DiffPalette forAppearance(bool dark);

    // The style of a row: by kind, or as a fold row (open or closed).
    RowStyle rowStyle(const DiffRange &row, bool foldOpen) const;

    bool dark = false;
};
