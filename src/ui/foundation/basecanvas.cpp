#include "ui/foundation/basecanvas.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace KorvantiSuite {

BaseCanvas::BaseCanvas(QWidget *parent)
    : QWidget(parent)
{
    // Like any canvas, it takes no keyboard focus until its host allows it.
    setFocusPolicy(Qt::NoFocus);
}

void BaseCanvas::Opening()
{
    Q_EMIT opened();
}

void BaseCanvas::Paint(QPainter &, const QRegion &)
{
}

bool BaseCanvas::event(QEvent *event)
{
    // Polish comes once before the first show, and also for canvases of a
    // window that are hidden, so every canvas opens exactly once.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Polish && !m_opened) {
        m_opened = true;
        handleOpening();
    }
    return result;
}

void BaseCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    handlePaint(painter, event->region());
}

void BaseCanvas::handleOpening()
{
    Opening();
}

void BaseCanvas::handlePaint(QPainter &g, const QRegion &areas)
{
    Paint(g, areas);
}

} // namespace KorvantiSuite
