/*
 * Drives a diff from its input texts to rows on the screen. A changed text, context width or fold
 * abandons the running build and starts another, whose callbacks store progress, rows or an error
 * and ask for a paint. Each paint picks the progress box, the error or the rows; painting rows
 * records their Bounds, which point lookups read, and yields the gutter width, from which the
 * scroll bars get their ranges. The scroll offset lives in the bars, so wheel, keys, animation and
 * drag scrolling all set a bar's value and the change brings the repaint.
 */
#include "diff/diffviewer.h"

#include "diff/diffbuild.h"
#include "diff/diffgeometry.h"
#include "diff/diffpagelayout.h"
#include "diff/diffpalette.h"
#include "diff/diffscrollbars.h"
#include "platform/runtimeexception.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/foundation/openingevent.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace DiffGeometry;

namespace {

constexpr double ScrollAnimationDuration = 0.25; // seconds

QFont rowFont()
{
    // Monaco where it is installed (macOS), else the desktop's fixed-width font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QStringLiteral("Monaco"), font.family()});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(11);
    return font;
}

} // namespace

DiffViewer::DiffViewer(QWidget *parent)
    : QWidget(parent), m_font(rowFont())
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of such a widget, so paintView has to fill the whole area
    // before any of its returns.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_clock.start();

    const QFontMetricsF metrics(m_font);
    // The 6 extra points are shared out by the baseline in paintRows, which sits at the ascent
    // plus 3: 3 points above the text and 3 below.
    m_rowHeight = metrics.height() + 6;
    m_ascent = metrics.ascent();

    m_builder = [](const LineDiff::Input &input, const LineDiff::Progress &progress, const std::atomic<bool> *stop) {
        return LineDiff::build(input, progress, stop);
    };

    m_scrollBars = new DiffScrollBars(this);
    m_scrollbarY = m_scrollBars->vertical();
    m_scrollbarX = m_scrollBars->horizontal();
    connect(m_scrollbarY, &QScrollBar::valueChanged, this, &DiffViewer::onScroll);
    connect(m_scrollbarX, &QScrollBar::valueChanged, this, &DiffViewer::onScroll);

    m_autoScrollTimer = new QTimer(this);
    m_autoScrollTimer->setInterval(30);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &DiffViewer::autoScrollTimer_Action);

    // The palette is looked up again in each paint, so a repaint is enough to follow a change
    // between light and dark.
    KorvantiColors::MacOS::AppearanceListenerAdd([this] { update(); }, this);
}

DiffViewer::~DiffViewer()
{
    Q_EMIT Closing();
    // The build's callbacks capture this object, so the build is given up before the members they
    // write to are destroyed.
    abandonBuild();
}

bool DiffViewer::event(QEvent *event)
{
    // The base class goes first, so slots on Opening run after QWidget has handled the event.
    const bool result = QWidget::event(event);
    if (isOpeningEvent(event, m_opened))
        Q_EMIT Opening();
    return result;
}

void DiffViewer::setBaseText(const QString &text)
{
    // Equal text is not filtered out, so setting the same text again also rebuilds. Setting both
    // texts in turn starts two builds, and the second abandons the first.
    m_baseText = text;
    updateTexts();
}

void DiffViewer::setCompareText(const QString &text)
{
    m_compareText = text;
    updateTexts();
}

void DiffViewer::setChangeContextLines(qint64 lines)
{
    m_changeContextLines = lines;
    updateTexts();
}

void DiffViewer::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
}

int DiffViewer::verticalOffset() const
{
    return m_scrollbarY->value();
}

int DiffViewer::horizontalOffset() const
{
    return m_scrollbarX->value();
}

// ---- building ------------------------------------------------------------------

void DiffViewer::abandonBuild()
{
    // The member is cleared before abandon() runs, so anything that looks at m_build during the
    // call already finds no build.
    if (m_build)
        std::exchange(m_build, nullptr)->abandon();
}

// Starts a build from the current inputs. The old rows stay in m_rows until adopt replaces them;
// meanwhile m_loading makes the paint show the progress box instead. Open folds are an input like
// the texts, which is why opening one needs a new build and not just a repaint.
void DiffViewer::updateTexts()
{
    abandonBuild();
    m_loading = true;
    m_progress = 0;
    DiffBuild::Receiver receiver;
    receiver.context = this;
    receiver.progress = [this](double progress) { adoptProgress(progress); };
    receiver.finished = [this](DiffBuild::Result &result) { adopt(result); };
    receiver.failed = [this](const QString &reason) { adoptFailure(reason); };
    m_build = DiffBuild::start({m_baseText, m_compareText, m_changeContextLines, m_openFolds}, m_builder, m_font,
                               std::move(receiver));
    update();
}

void DiffViewer::adoptProgress(double progress)
{
    m_progress = progress;
    update();
}

// Takes over a finished build. The rows are moved out of the result, so it is spent afterwards.
// The selection is left alone and now applies to the same positions in the new rows.
void DiffViewer::adopt(DiffBuild::Result &result)
{
    m_build.reset();
    m_loading = false;
    m_built = true;
    m_progress = 1;
    m_buildError.clear();
    m_rows = std::move(result.rows);
    m_movePairs = std::move(result.movePairs);
    m_contentWidth = result.contentWidth;
    m_largestNumber = result.largestNumber;
    m_scrollBars->wake(); // new rows show their bars once
    // Has to follow the move of the rows, because ScrollTo checks the index against m_rows; with
    // no rows it does nothing.
    ScrollTo(0, false);
    // A direct repaint, unlike update(), paints a visible pane before returning, so Bounds and
    // scroll ranges already match the new rows when buildFinished is emitted.
    repaint();
    emit buildFinished();
}

void DiffViewer::adoptFailure(const QString &message)
{
    // The rows shown stay; the pane says why they were not replaced.
    m_build.reset();
    m_loading = false;
    // A failure counts as built too; otherwise an empty pane would start the same build again from
    // its paint.
    m_built = true;
    m_buildError = message;
    repaint();
    emit buildFinished();
}

// ---- painting ------------------------------------------------------------------

void DiffViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The ranges need the gutter width, which is known after the rows are drawn. Without rows
    // there is no width and the bars are not fitted here.
    if (const auto gutter = paintView(painter, QSizeF(size())))
        m_scrollBars->fit(scrollRanges(double(m_rows.size()) * m_rowHeight, m_contentWidth, *gutter, width(), height()));
}

void DiffViewer::Paint(QPainter &g, const QRegion &)
{
    const QPaintDevice *device = g.device();
    // An image counts its width in device pixels while the painting works in points: 1600 by 1200
    // at a ratio of 2 is an area of 800 by 600.
    const QSizeF area = device ? QSizeF(device->width(), device->height()) / device->devicePixelRatioF() : QSizeF();
    const auto gutter = paintView(g, area);
    if (!gutter)
        return;
    // Measured from the pane's left edge: the picture may be going anywhere
    // but the screen.
    m_scrollBars->fitQuietly(paintedOverflow(double(m_rows.size()) * m_rowHeight, m_contentWidth + *gutter,
                                             area.width(), area.height()));
}

// The pointer goes into m_rows and must not be kept past the next adopted build, which replaces
// that list.
const DiffRange *DiffViewer::diffRangeFromPoint(double x, double y, qsizetype *index) const
{
    const qsizetype row = rowAtPoint(m_rows, QPointF(x, y), height());
    if (index)
        *index = row;
    return row >= 0 ? &m_rows[row] : nullptr;
}

std::optional<double> DiffViewer::paintView(QPainter &painter, QSizeF area)
{
    const DiffPalette palette = DiffPalette::forAppearance(KorvantiColors::MacOS::IsDarkMode(false));
    painter.fillRect(QRectF(QPointF(0, 0), area), palette.pane);
    painter.setFont(m_font);

    const bool loading = m_loading || (m_rows.isEmpty() && m_progress > 0 && m_progress < 1);
    if (loading) {
        paintLoading(painter, palette, area);
        return std::nullopt;
    }
    // The loading test above comes first because a new build does not clear the previous error;
    // while it runs, the old message stays covered.
    if (!m_buildError.isEmpty()) {
        paintMessage(painter, palette, area, QStringLiteral("The diff could not be built: ") + m_buildError);
        return std::nullopt;
    }
    if (m_rows.isEmpty()) {
        // A pane that was never built builds once; texts that give no rows
        // (both empty) stay an empty pane instead of rebuilding on every paint.
        if (!m_built)
            QTimer::singleShot(0, this, [this] {
                // The build is started from the event loop, not in the middle of a paint. Several
                // paints may queue this before it runs, so the flags are tested again: the first
                // call sets m_loading and the rest do nothing.
                if (!m_built && !m_loading)
                    updateTexts();
            });
        return std::nullopt;
    }
    return paintRows(painter, palette, area);
}

// Draws the empty box and returns its rectangle. It leaves antialiasing on and the grey pen set,
// and both callers rely on that pen for their text.
QRectF DiffViewer::paintBox(QPainter &painter, const DiffPalette &palette, QSizeF area)
{
    // The box replaces the rows, so the bars have nothing to scroll.
    m_scrollBars->hide();
    const QRectF box = loadingBox(area.width(), area.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette.rule);
    painter.setBrush(palette.loadingBackground);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(palette.grey);
    return box;
}

void DiffViewer::paintLoading(QPainter &painter, const DiffPalette &palette, QSizeF area)
{
    const QRectF box = paintBox(painter, palette, area);
    painter.drawText(QPointF(box.left() + 16, box.top() + m_ascent + 12),
                     QStringLiteral("Loading Diff... ") + QString::number(qRound(100 * m_progress)) + QLatin1Char('%'));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.rule);
    painter.drawRoundedRect(QRectF(box.left() + 16, box.top() + 38, box.width() - 32, 6), 1.5, 1.5);
    // The filled part is a share of the track, which is the box less 16 points on either side: a
    // box 232 wide has a track of 200, so at 0.5 the fill is 100 wide.
    const double done = (box.width() - 32) * m_progress;
    if (done > 0) {
        painter.setBrush(palette.progress);
        painter.drawRoundedRect(QRectF(box.left() + 16, box.top() + 38, done, 6), 1.5, 1.5);
    }
}

void DiffViewer::paintMessage(QPainter &painter, const DiffPalette &palette, QSizeF area, const QString &text)
{
    const QRectF box = paintBox(painter, palette, area);
    painter.drawText(box.adjusted(16, 8, -16, -8), Qt::AlignVCenter | Qt::TextWordWrap, text);
}

// Draws in layers whose order matters: row backgrounds and text, then the gutter over them, then
// numbers and markers, then the move brackets. Returns the gutter's right edge, where the content
// begins.
double DiffViewer::paintRows(QPainter &painter, const DiffPalette &palette, QSizeF area)
{
    const double w = area.width();
    const double e = area.height();
    const double h = m_rowHeight;
    const double offset = verticalOffset();
    const double shift = horizontalOffset();
    const QFontMetricsF metrics(m_font);
    // Sized for the largest number of the whole diff, not of the rows in view, so the column keeps
    // its width while scrolling.
    const double numberColumn = numberColumnWidth(metrics.horizontalAdvance(QString::number(m_largestNumber)));
    const double contentEdge = numberColumn + MarkerColumnWidth;
    const double baseline = m_ascent + 3;

    // Every row learns where this paint puts it; only the rows in view are drawn.
    const qsizetype count = m_rows.size();
    for (qsizetype i = 0; i < count; ++i)
        m_rows[i].Bounds = QRectF(0, double(i) * h - offset, w, h);
    // With rows 20 high, an offset of 50 and a view of 100, first is 2 (50 / 20 rounded down) and
    // last is 7 (150 / 20 rounded down), both partly visible. If the offset lies past the end,
    // first is clamped to count and last to count - 1, so the loops draw nothing.
    const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor(offset / h)), 0, count);
    const qsizetype last = std::clamp<qsizetype>(qsizetype(std::floor((offset + e) / h)), -1, count - 1);

    for (qsizetype i = first; i <= last; ++i) {
        const DiffRange &row = m_rows[i];
        const double y = double(i) * h - offset;
        const auto style = palette.rowStyle(row, row.isFold() && isFoldOpen(row.DestinationLineStart));
        // Within this loop, area is the row's strip to the right of the gutter and hides the
        // parameter of the same name.
        const QRectF area(contentEdge, y, w - contentEdge, h);
        // The selection colour replaces the row's own background; the coloured bar is drawn after
        // either, so the kind of change still shows on a selected row.
        if (m_selection.isSelected(i))
            painter.fillRect(area, palette.selected);
        else if (style.background.isValid())
            painter.fillRect(area, style.background);
        if (style.bar.isValid())
            painter.fillRect(QRectF(contentEdge, y, 3, h), style.bar);
        double x = contentEdge + TextIndent - shift;
        if (row.isFold())
            x = std::max(contentEdge + TextIndent, x); // fold rows stay put when the text scrolls
        painter.setPen(style.text);
        painter.drawText(QPointF(x, y + baseline), row.Content);
    }

    // The gutter covers text scrolled to the left.
    painter.fillRect(QRectF(0, 0, contentEdge, e), palette.gutter);
    for (qsizetype i = first; i <= last; ++i) {
        const DiffRange &row = m_rows[i];
        const double y = double(i) * h - offset;
        const auto style = palette.rowStyle(row, row.isFold() && isFoldOpen(row.DestinationLineStart));
        if (row.isFold()) {
            painter.setPen(palette.grey);
            // Right-aligned, ending 10 points before the column's edge: in a column of 50, a
            // marker 14 wide starts at 26. The line numbers below use the same rule.
            painter.drawText(QPointF(numberColumn - 10 - metrics.horizontalAdvance(style.marker), y + baseline),
                             style.marker);
            continue;
        }
        const qint64 number = gutterNumber(row);
        // A row whose number is not positive leaves the column blank.
        if (number > 0) {
            const QString text = QString::number(number);
            painter.setPen(palette.grey);
            painter.drawText(QPointF(numberColumn - 10 - metrics.horizontalAdvance(text), y + baseline), text);
        }
        if (!style.marker.isEmpty()) {
            painter.setPen(style.bar);
            painter.drawText(QPointF(numberColumn + (MarkerColumnWidth - metrics.horizontalAdvance(style.marker)) / 2,
                                     y + baseline),
                             style.marker);
        }
    }
    painter.setPen(palette.rule);
    painter.drawLine(QPointF(contentEdge, 0), QPointF(contentEdge, e));

    // A selected moved line shows a bracket from its old place to its new one.
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = numberColumn + MarkerColumnWidth / 2;
    const double left = middle - 14;
    for (const auto &[upper, lower] : std::as_const(m_movePairs)) {
        if (!m_selection.isSelected(upper) && !m_selection.isSelected(lower))
            continue;
        const double y1 = double(upper) * h - offset + h / 2;
        const double y2 = double(lower) * h - offset + h / 2;
        // One row of slack above and below; one end inside it is enough for the bracket to be
        // drawn.
        const auto inView = [&](double y) { return y >= -h && y <= e + h; };
        if (!inView(y1) && !inView(y2))
            continue;
        // An end outside the view is pinned 4 points inside the edge: in a view 300 high, an end
        // at 900 is drawn at 296.
        const double top = std::max(4.0, std::min(e - 4, y1));
        const double bottom = std::max(4.0, std::min(e - 4, y2));
        // Half the span is the limit, so the two corners cannot overlap: ends 8 points apart get a
        // radius of 4. This needs the upper row first in each pair, or the radius would be
        // negative.
        const double radius = std::min(6.0, (bottom - top) / 2);
        QPainterPath path(QPointF(middle, top));
        path.lineTo(left + radius, top);
        path.quadTo(QPointF(left, top), QPointF(left, top + radius));
        path.lineTo(left, bottom - radius);
        path.quadTo(QPointF(left, bottom), QPointF(left + radius, bottom));
        path.lineTo(middle, bottom);
        painter.setPen(QPen(palette.connector, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.connector);
        painter.drawEllipse(QRectF(middle - 3, top - 3, 6, 6));
        painter.drawEllipse(QRectF(middle - 3, bottom - 3, 6, 6));
    }

    return contentEdge;
}

// ---- scrolling -----------------------------------------------------------------

double DiffViewer::now() const
{
    // Seconds since construction, the unit of ScrollAnimationDuration; the clock is not restarted.
    return m_clock.nsecsElapsed() / 1e9;
}

double DiffViewer::viewHeight() const
{
    // The horizontal bar lies over the rows, so while it shows, its strip does not count as
    // visible and ScrollTo keeps a row clear of it.
    return height() - (m_scrollbarX->isVisible() ? ScrollBarThickness : 0);
}

qsizetype DiffViewer::LineIndexAtY(double y) const
{
    return lineIndexAtY(y, verticalOffset(), m_rowHeight, m_rows.size());
}

void DiffViewer::registerScrollActivity()
{
    m_scrollBars->showActivity();
}

// Runs for each change of a bar's value, including those made by ScrollTo and the animation, so
// these show the bars as well.
void DiffViewer::onScroll()
{
    registerScrollActivity();
    update();
}

void DiffViewer::wheelEvent(QWheelEvent *event)
{
    registerScrollActivity();
    // In steps of LineStep points, positive toward later rows (and text moving left).
    double vertical;
    double horizontal;
    if (!event->pixelDelta().isNull()) {
        // Divided by the line step so that pixel and wheel deltas reach scrolledValue in the same
        // unit.
        vertical = -event->pixelDelta().y() / double(VerticalLineStep);
        horizontal = -event->pixelDelta().x() / double(HorizontalLineStep);
    } else {
        // Qt reports 120 for one notch of a common wheel, so a turn of -120 becomes one step
        // toward later rows.
        vertical = -event->angleDelta().y() / 120.0;
        horizontal = -event->angleDelta().x() / 120.0;
    }
    // A wheel that only turns up and down scrolls sideways with Shift held,
    // as the system does on its own where the desktop expects it; without it a
    // row wider than the pane could only be read through the bar.
    if ((event->modifiers() & Qt::ShiftModifier) && horizontal == 0)
        std::swap(vertical, horizontal);
    bool scrolled = false;
    if (vertical != 0 && m_scrollbarY->maximum() > 0) {
        m_scrollbarY->setValue(scrolledValue(m_scrollbarY->value(), vertical, VerticalLineStep, m_scrollbarY->maximum()));
        scrolled = true;
    }
    if (horizontal != 0 && m_scrollbarX->maximum() > 0) {
        m_scrollbarX->setValue(
            scrolledValue(m_scrollbarX->value(), horizontal, HorizontalLineStep, m_scrollbarX->maximum()));
        scrolled = true;
    }
    // A bar already at its limit still counts as scrolled, so the event does not pass to the
    // parent at the end of the rows. It is passed on when nothing can scroll in the direction
    // turned.
    if (scrolled) {
        update();
        event->accept();
    } else {
        event->ignore();
    }
}

void DiffViewer::ScrollTo(qsizetype index, bool animated)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const double offset = verticalOffset();
    const auto target = scrollTarget(index, offset, m_rowHeight, viewHeight());
    if (!target)
        return;
    if (!animated || jumpsTo(offset, *target, m_rowHeight)) {
        // A running animation would otherwise move the bar away again at its next tick.
        if (m_smoothScrollTimer)
            m_smoothScrollTimer->stop();
        m_scrollbarY->setValue(int(*target));
        update();
        return;
    }
    // Starting from the present offset lets a call made during an animation redirect it from where
    // it stands.
    m_startScrollY = offset;
    m_targetScrollY = *target;
    m_scrollAnimationStart = now();
    if (!m_smoothScrollTimer) {
        m_smoothScrollTimer = new QTimer(this);
        m_smoothScrollTimer->setInterval(16);
        connect(m_smoothScrollTimer, &QTimer::timeout, this, &DiffViewer::AnimateScrollStep);
    }
    m_smoothScrollTimer->start();
}

void DiffViewer::AnimateScrollStep()
{
    // The share of the duration that has passed, 0.4 after 0.1 seconds. It comes from the clock
    // and not from counting ticks, so late ticks do not make the animation longer.
    const double t = (now() - m_scrollAnimationStart) / ScrollAnimationDuration;
    m_scrollbarY->setValue(int(easedOffset(m_startScrollY, m_targetScrollY, t)));
    // Tested after the value is set, so the tick that ends the animation still places the bar.
    if (t >= 1)
        m_smoothScrollTimer->stop();
    update();
}

void DiffViewer::autoScrollTimer_Action()
{
    if (!m_draggingSelection || m_selection.anchor() == -1) {
        m_autoScrollTimer->stop();
        return;
    }
    // The pointer may rest near the edge without sending events, so each tick uses the position
    // the last press or move stored.
    const double speed = autoScrollSpeed(m_lastMouseY, height());
    if (speed != 0) {
        const double value = std::max(0.0, std::min(double(m_scrollbarY->maximum()), m_scrollbarY->value() + speed));
        if (value != m_scrollbarY->value()) {
            m_scrollbarY->setValue(int(value));
            registerScrollActivity();
        }
    }
    // Looked up after the scroll, so the selection reaches the row that is now under the pointer.
    const qsizetype row = LineIndexAtY(m_lastMouseY);
    // dragTo replaces the whole selection, which would wipe out rows picked one by one with
    // Control held. A timer tick has no event, so the keys are asked for directly.
    if (row >= 0 && !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
        m_selection.dragTo(row);
    update();
}

void DiffViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scrollBars->layout();
}

// ---- selection, keys and pointer -------------------------------------------

void DiffViewer::SelectAll()
{
    m_selection.selectAll(m_rows.size());
    update();
}

void DiffViewer::SelectLine(qsizetype index, bool extend)
{
    // Does not repaint; a caller that wants the change seen calls update() itself.
    m_selection.selectLine(index, extend, m_rows.size());
}

void DiffViewer::ToggleHunkAt(qsizetype row)
{
    if (row < 0 || row >= m_rows.size() || !m_rows[row].isFold())
        return;
    // In a fold row, DestinationLineStart serves as the fold's number, the key used in
    // m_openFolds.
    const qint64 fold = m_rows[row].DestinationLineStart;
    if (!m_openFolds.remove(fold))
        m_openFolds.insert(fold);
    updateTexts();
}

void DiffViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const int key = event->key();
    if (m_rows.isEmpty()) {
        event->ignore();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Right opens the fold of the highest selected row, Left closes it.
        const qsizetype reference = m_selection.referenceRow(m_rows.size());
        if (reference < 0 || !m_rows[reference].isFold()) {
            event->ignore();
            return;
        }
        const qint64 fold = m_rows[reference].DestinationLineStart;
        const bool open = isFoldOpen(fold);
        // True when there is nothing to change: Right on a fold that is open, or Left on one that
        // is closed.
        if ((key == Qt::Key_Right) == open) {
            event->ignore();
            return;
        }
        if (open)
            m_openFolds.remove(fold);
        else
            m_openFolds.insert(fold);
        updateTexts();
        // The rebuilt rows keep this fold row where it stands now.
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (m_rows[row].isFold() && m_rows[row].DestinationLineStart == fold) {
                SelectLine(row, false);
                ScrollTo(row, true);
                break;
            }
        }
        update();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const qsizetype target = m_selection.arrowTarget(key == Qt::Key_Down, m_rows.size());
        if (target < 0) {
            event->ignore();
            return;
        }
        SelectLine(target, event->modifiers() & Qt::ShiftModifier);
        ScrollTo(target, true);
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiffViewer::mousePressEvent(QMouseEvent *event)
{
    registerScrollActivity();
    const qsizetype row = LineIndexAtY(event->position().y());
    if (row < 0) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // A right press inside the selection keeps it, so Copy in the menu still takes all of its
        // rows.
        if (!m_selection.isSelected(row)) {
            m_selection.selectAlone(row);
            update();
        }
        showContextMenu();
        return;
    }
    if (event->button() != Qt::LeftButton || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // A fold row reacts before the selection does, so clicking it changes neither the selection
    // nor the anchor and starts no drag.
    if (m_rows[row].isFold()) {
        ToggleHunkAt(row);
        return;
    }
    // Qt reports the Command key as ControlModifier on macOS, and Ctrl elsewhere, so one test
    // serves both.
    m_selection.press(row, event->modifiers() & Qt::ControlModifier, event->modifiers() & Qt::ShiftModifier);
    m_draggingSelection = true;
    m_lastMouseY = event->position().y();
    update();
}

void DiffViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_draggingSelection || m_selection.anchor() == -1)
        return;
    const double y = event->position().y();
    m_lastMouseY = y;
    if (y < AutoScrollBand || y > height() - AutoScrollBand) {
        // Starting an active QTimer begins its interval anew, so without this test moves coming
        // faster than every 30 ms would keep it from firing.
        if (!m_autoScrollTimer->isActive())
            m_autoScrollTimer->start();
    } else {
        m_autoScrollTimer->stop();
    }
    const qsizetype row = LineIndexAtY(y);
    if (row >= 0 && !(event->modifiers() & Qt::ControlModifier))
        m_selection.dragTo(row);
    update();
}

void DiffViewer::mouseReleaseEvent(QMouseEvent *)
{
    m_draggingSelection = false;
    m_autoScrollTimer->stop();
}

void DiffViewer::contextMenuEvent(QContextMenuEvent *event)
{
    // A secondary press has shown the menu already; the menu key shows it here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        showContextMenu();
    // Accepted for a mouse click too, so that the parent does not put up a menu of its own.
    event->accept();
}

// ---- copy, menu, printing --------------------------------------------------------

void DiffViewer::Copy()
{
    if (m_selection.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_selection.text(m_rows));
}

void DiffViewer::showContextMenu()
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, &DiffViewer::Copy);
    copy->setEnabled(!m_selection.isEmpty());
    QAction *selectAll = menu.addAction(QStringLiteral("Select All"), this, &DiffViewer::SelectAll);
    selectAll->setEnabled(!m_rows.isEmpty());
    // exec() runs its own event loop, so a build can finish while the menu is open; Copy then
    // takes its text from the rows present when it is chosen.
    menu.exec(QCursor::pos());
}

bool DiffViewer::Print(QPrinter *setup)
{
    // Prints the rows of the last completed build, even while a newer build is running.
    return DiffPageLayout::print(m_rows, setup, this);
}

bool DiffViewer::PrintToPDF(const QString &file)
{
    return DiffPageLayout::printToPdf(m_rows, file, this);
}
