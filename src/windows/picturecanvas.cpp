/*
 * Paints a picture obtained from a callback, so a changed picture appears at the next repaint
 * without a setter.
 */
#include "windows/picturecanvas.h"

#include "windows/updaterlayout.h"

#include <QPainter>

PictureCanvas::PictureCanvas(std::function<QImage()> picture, qreal inset, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
    , m_inset(inset)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    // Calling an empty std::function throws, so a missing callback becomes a null image here.
    const QImage image = m_picture ? m_picture() : QImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(UpdaterLayout::fitted(size(), image.size(), m_inset), image);
}
