/*
 * Runs the pane's two overlay scroll bars: sets their ranges, shows them on activity and hides
 * them after a quiet spell. Painting calls for a fit, while showActivity() notes the time and
 * brings the bars up; a timer that runs while a bar is shown then hides them. m_resting links the
 * two paths: once the bars have gone idle, fit() updates them without showing them until the next
 * activity.
 */
#include "diff/diffscrollbars.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace DiffGeometry;

namespace {

constexpr double Linger = 1.5; // seconds the bars stay after the last scroll activity

QScrollBar *makeBar(Qt::Orientation orientation, int step, int page, QWidget *pane)
{
    auto *bar = new QScrollBar(orientation, pane);
    const int thickness = int(ScrollBarThickness);
    if (orientation == Qt::Vertical)
        bar->setGeometry(pane->width() - thickness, 0, thickness, std::max(0, pane->height() - thickness));
    else
        bar->setGeometry(0, pane->height() - thickness, std::max(0, pane->width() - thickness), thickness);
    bar->setSingleStep(step);
    bar->setPageStep(page);
    // Both bars start hidden with nothing to scroll, so showActivity() leaves them hidden until a
    // fit has given them a range.
    bar->setRange(0, 0);
    bar->hide();
    return bar;
}

} // namespace

DiffScrollBars::DiffScrollBars(QWidget *pane)
    : QObject(pane)
    , m_pane(pane)
    , m_vertical(makeBar(Qt::Vertical, VerticalLineStep, 180, pane))
    , m_horizontal(makeBar(Qt::Horizontal, HorizontalLineStep, 200, pane))
    , m_autoHide(new QTimer(this))
{
    m_clock.start();
    m_autoHide->setInterval(200);
    connect(m_autoHide, &QTimer::timeout, this, &DiffScrollBars::hideWhenIdle);
}

double DiffScrollBars::now() const
{
    return m_clock.nsecsElapsed() / 1e9;
}

void DiffScrollBars::fit(const ScrollRanges &ranges)
{
    // Changing a range can move the bar's value, as when 500 is cut to a new maximum of 300. With
    // signals blocked, listeners are not told of such moves.
    const QSignalBlocker blockY(m_vertical);
    const QSignalBlocker blockX(m_horizontal);
    const auto apply = [this](QScrollBar *bar, bool needed, int maximum, int page, const QRectF &geometry) {
        if (needed) {
            bar->setRange(0, maximum);
            bar->setPageStep(page);
            bar->setGeometry(geometry.toRect());
            // Hiding a bar repaints the pane under it: showing it again here
            // would keep it on screen for good.
            if (!bar->isVisible() && !m_resting)
                bar->show();
        } else {
            if (bar->isVisible())
                bar->hide();
            bar->setValue(0);
        }
    };
    apply(m_horizontal, ranges.horizontalNeeded, ranges.horizontalMaximum, ranges.horizontalPage, ranges.horizontalBar);
    apply(m_vertical, ranges.verticalNeeded, ranges.verticalMaximum, ranges.verticalPage, ranges.verticalBar);
    // Comes after both bars are settled, since the length of each depends on whether the other is
    // shown.
    layout();
    watchWhileShown();
}

// Adjusts the maximums and hides a bar that has nothing left to scroll, but never shows one.
void DiffScrollBars::fitQuietly(Overflow overflow)
{
    const auto fit = [](QScrollBar *bar, double overflow) {
        const QSignalBlocker block(bar);
        if (overflow > 0) {
            if (bar->maximum() != int(overflow))
                bar->setMaximum(int(overflow));
        } else if (bar->isVisible()) {
            bar->hide();
            bar->setValue(0);
        }
    };
    fit(m_vertical, overflow.vertical);
    fit(m_horizontal, overflow.horizontal);
    layout();
}

void DiffScrollBars::hide()
{
    for (QScrollBar *bar : {m_vertical, m_horizontal}) {
        if (bar->isVisible())
            bar->hide();
    }
}

void DiffScrollBars::showActivity()
{
    m_lastActivity = now();
    m_resting = false;
    if (m_vertical->maximum() > 0)
        m_vertical->show();
    if (m_horizontal->maximum() > 0)
        m_horizontal->show();
    layout();
    watchWhileShown();
}

void DiffScrollBars::layout()
{
    const bool horizontal = m_horizontal->isVisible();
    const bool vertical = m_vertical->isVisible();
    const int thickness = int(ScrollBarThickness);
    if (horizontal) {
        // In a pane 500 wide, a bar starting at 60 gets 426 when the vertical bar takes its 14, so
        // the two do not overlap in the corner.
        const int barWidth = std::max(0, m_pane->width() - m_horizontal->x() - (vertical ? thickness : 0));
        m_horizontal->resize(barWidth, m_horizontal->height());
    }
    if (vertical)
        m_vertical->resize(m_vertical->width(), m_pane->height() - (horizontal ? thickness : 0));
}

// A bar on screen is looked at until it goes.
void DiffScrollBars::watchWhileShown()
{
    // Starting a running QTimer again would restart its interval, and frequent fits could then put
    // off the idle check.
    if ((m_horizontal->isVisible() || m_vertical->isVisible()) && !m_autoHide->isActive())
        m_autoHide->start();
}

void DiffScrollBars::hideWhenIdle()
{
    // Checked every 200 ms, so the bars go at the first tick more than 1.5 seconds after the last
    // activity.
    if (now() - m_lastActivity <= Linger)
        return;
    hide();
    m_resting = true;
    m_autoHide->stop(); // until the bars show again
}
