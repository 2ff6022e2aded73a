#include "ui/foundation/lscontainer.h"

#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QEvent>

lsContainer::lsContainer(QWidget *parent)
    : QWidget(parent)
{
}

void lsContainer::Opening()
{
    Q_EMIT opened();
}

bool lsContainer::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Polish && !m_opened) {
        m_opened = true;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ColorGroup(KorvantiColors::fromValue(KorvantiColors::DarkBlue)).current());
        setPalette(palette);
        setAutoFillBackground(true);
        Opening();
    }
    return result;
}
