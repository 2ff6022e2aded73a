#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture in a canvas of its own: fitted `inset` points inside it on each
// axis (half on each side), proportions kept, centred. The picture is asked
// for at each paint; nothing shows while there is none.
class PictureCanvas : public QWidget
{
public:
    PictureCanvas(std::function<QImage()> picture, qreal inset, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QImage()> m_picture;
    qreal m_inset = 0;
};
