/*
 * Gives a label near-white text at its first polish and only then emits opened(), so a colour set
 * in a handler of that signal is applied last and stays.
 */
#include "ui/foundation/coloredlabel.h"

#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QEvent>
#include <QMouseEvent>

ColoredLabel::ColoredLabel(QWidget *parent)
    : QLabel(parent)
{
}

ColoredLabel::ColoredLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

void ColoredLabel::setTextColor(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

bool ColoredLabel::event(QEvent *event)
{
    const bool result = QLabel::event(event);
    if (event->type() == QEvent::Polish && !m_opened) {
        m_opened = true;
        setTextColor(ColorGroup(KorvantiColors::fromValue(KorvantiColors::NearWhite)).current());
        Q_EMIT opened();
    }
    return result;
}

void ColoredLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    // Accepted after the base handler, which can ignore the move and so let it travel to the
    // parent.
    event->accept();
}
