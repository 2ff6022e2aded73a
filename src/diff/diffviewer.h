#pragma once

#include "diff/diffbuild.h"
#include "diff/diffrange.h"
#include "diff/diffselection.h"
#include "diff/linediff.h"

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QScrollBar;
class QTimer;
class DiffScrollBars;
struct DiffPalette;

// The diff pane of a document: the edits of a compare text against a base text
// as a unified line diff, with unchanged runs folded to the context the host
// asks for. The rows are computed on a worker thread from a copy of the inputs
// (LineDiff), while the pane shows the build's progress; the pane paints,
// scrolls, selects, copies, prints and writes PDF.
class DiffViewer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString BaseText READ BaseText WRITE setBaseText)
    Q_PROPERTY(QString CompareText READ CompareText WRITE setCompareText)
    Q_PROPERTY(qint64 ChangeContextLines READ ChangeContextLines WRITE setChangeContextLines)

public:
    // Computes a build's rows on the worker thread. Returns nothing when `stop`
    // became true.
    using Builder = DiffBuild::Builder;

    explicit DiffViewer(QWidget *parent = nullptr);
    ~DiffViewer() override;

    // The text the diff starts from. Setting it starts a new build and repaints.
    QString BaseText() const { return m_baseText; }
    void setBaseText(const QString &text);

    // The text compared with the base. Setting it starts a new build and repaints.
    QString CompareText() const { return m_compareText; }
    void setCompareText(const QString &text);

    // Unchanged lines kept visible beside each change (1 unless set); a
    // negative width folds nothing. Setting it starts a new build and repaints.
    qint64 ChangeContextLines() const { return m_changeContextLines; }
    void setChangeContextLines(qint64 lines);

    // The rows shown, from the last completed build.
    const QList<DiffRange> &diffs() const { return m_rows; }

    // Whether a build is running, and how far it has come (0 to 1).
    bool isLoading() const { return m_loading; }
    double loadingProgress() const { return m_progress; }

    // Why the last build failed; empty when it did not.
    QString buildError() const { return m_buildError; }

    // The selected rows and the anchor of a range selection.
    const DiffSelection &selection() const { return m_selection; }

    // Whether the user has opened the fold with this number (0 for the first
    // fold from the top). Open folds stay open across builds.
    bool isFoldOpen(qint64 foldNumber) const { return m_openFolds.contains(foldNumber); }

    // Height of one row, in points.
    double lineHeight() const { return m_rowHeight; }

    // How far the rows are scrolled up, and their text to the left, in points.
    int verticalOffset() const;
    int horizontalOffset() const;

    // The overlay scroll bars, shown while the user scrolls.
    QScrollBar *verticalScrollBar() const { return m_scrollbarY; }
    QScrollBar *horizontalScrollBar() const { return m_scrollbarX; }

    // Puts the selected rows on the clipboard as text, in row order (see
    // DiffSelection::text). Does nothing when nothing is selected.
    void Copy();

    // Prints every row after the print dialog for `setup` (a new default setup
    // when none is given). Returns whether pages were printed: false with no
    // rows (no dialog is shown) or when the dialog is cancelled.
    bool Print(QPrinter *setup = nullptr);

    // Writes every row as a PDF on the system's default paper to `file`,
    // asking for the file in a save dialog titled "Print to PDF" when none is
    // given. Returns whether the file was written: false with no file or no
    // rows; a failed write is shown to the user and leaves an existing file
    // whole.
    bool PrintToPDF(const QString &file = QString());

    // Brings a row into view, smoothly when `animated` and the row is more than
    // three rows away. Ignores rows that do not exist and rows already in view.
    void ScrollTo(qsizetype index, bool animated);

    // Selects every row and anchors the selection at the first.
    void SelectAll();

    // Selects one row, alone or in addition (`extend`); ignores rows that do not
    // exist. Neither scrolls nor moves the anchor.
    void SelectLine(qsizetype index, bool extend);

    // Draws the pane as it stands into `g`, sized by g's device (the areas
    // are not consulted): the progress box while a build runs, else the rows
    // with their gutter. Like a paint of the pane it records each row's
    // Bounds; it fits the scroll bars' ranges to that size but shows neither.
    void Paint(QPainter &g, const QRegion &areas = QRegion());

    // The row whose Bounds from the last paint hold the point (pane
    // coordinates, edges included), or nullptr; `index`, when given, gets its
    // index or -1. A scroll that no paint has followed yet is not seen.
    const DiffRange *diffRangeFromPoint(double x, double y, qsizetype *index = nullptr) const;

    // Replaces how rows are computed (tests hold a build with it). Takes effect
    // from the next build.
    void setBuilder(Builder builder);

signals:
    // A build's rows (or its failure) have been adopted.
    void buildFinished();
    // The pane has opened (it is about to be shown for the first time).
    void Opening();
    // The pane is going away: raised first when it is destroyed, while its
    // rows are still there.
    void Closing();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void updateTexts();
    void abandonBuild();
    void adopt(DiffBuild::Result &result);
    void adoptProgress(double progress);
    void adoptFailure(const QString &message);

    // Paints the pane into an area of the given size; the gutter's width when
    // it drew rows, for the scroll ranges.
    std::optional<double> paintView(QPainter &painter, QSizeF area);
    QRectF paintBox(QPainter &painter, const DiffPalette &palette, QSizeF area);
    void paintLoading(QPainter &painter, const DiffPalette &palette, QSizeF area);
    void paintMessage(QPainter &painter, const DiffPalette &palette, QSizeF area, const QString &text);
    double paintRows(QPainter &painter, const DiffPalette &palette, QSizeF area);

    void ToggleHunkAt(qsizetype row);
    void showContextMenu();
    qsizetype LineIndexAtY(double y) const;
    double viewHeight() const;
    double now() const;
    void registerScrollActivity();
    void onScroll();
    void autoScrollTimer_Action();
    void AnimateScrollStep();

    QString m_baseText;
    QString m_compareText;
    qint64 m_changeContextLines = 1;
    QSet<qint64> m_openFolds;
    Builder m_builder;

    QList<DiffRange> m_rows;
    QList<std::pair<qsizetype, qsizetype>> m_movePairs; // upper and lower row of each moved line
    double m_contentWidth = 0;
    qint64 m_largestNumber = 1;

    std::shared_ptr<DiffBuild> m_build; // the one whose rows are awaited
    bool m_loading = false;
    bool m_built = false; // a build has completed since the inputs last changed
    double m_progress = 0;
    QString m_buildError;

    QFont m_font;
    double m_rowHeight = 0;
    double m_ascent = 0;

    DiffSelection m_selection;
    bool m_draggingSelection = false;
    double m_lastMouseY = 0;

    DiffScrollBars *m_scrollBars = nullptr;
    QScrollBar *m_scrollbarY = nullptr; // the two bars of m_scrollBars
    QScrollBar *m_scrollbarX = nullptr;
    QTimer *m_autoScrollTimer = nullptr;
    QTimer *m_smoothScrollTimer = nullptr;
    QElapsedTimer m_clock;
    double m_scrollAnimationStart = 0;
    double m_startScrollY = 0;
    double m_targetScrollY = 0;
    bool m_opened = false;
};
