#include "ui/foundation/basecanvas.h"

#include "ui/foundation/openingevent.h"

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
    const bool result = QWidget::event(event);
    if (isOpeningEvent(event, m_opened)) {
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
