/*
 * Gives embedded panes an opening step: the first polish sets the background and then calls a
 * virtual hook, whose default tells the host by signal.
 */
#include "ui/foundation/lscontainer.h"

#include "ui/foundation/boundsrecord.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/openingevent.h"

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
    if (isOpeningEvent(event, m_opened)) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ColorGroup(KorvantiColors::fromValue(KorvantiColors::DarkBlue)).current());
        setPalette(palette);
        // A child widget does not fill its own background by default, so the palette colour alone
        // would not show.
        setAutoFillBackground(true);
        Opening();
    }
    return result;
}

void lsContainer::updateWindowSettings()
{
    // The record's maximised flag is always false here.
    BoundsRecord::write(m_windowSettingsName, {geometry(), false});
}

void lsContainer::moveToNearestDisplay(bool centre)
{
    if (const auto bounds = BoundsRecord::nearestDisplay(geometry(), centre))
        setGeometry(*bounds);
}

void lsContainer::setTitlebar()
{
}
