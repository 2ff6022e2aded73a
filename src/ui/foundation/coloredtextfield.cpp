#include "ui/foundation/coloredtextfield.h"

#include "ui/foundation/korvanticolors.h"

#include <QEvent>

ColoredTextField::ColoredTextField(QWidget *parent)
    : QLineEdit(parent)
{
}

bool ColoredTextField::event(QEvent *event)
{
    const bool result = QLineEdit::event(event);
    if (event->type() == QEvent::Polish && !m_opened) {
        m_opened = true;
        applyColours();
    }
    return result;
}

void ColoredTextField::applyColours()
{
    using namespace KorvantiColors;
    const QColor background = Lighten(fromValue(DarkBlue), 20);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, background);
    const QColor text = ComplementReadable(palette.color(QPalette::Base));
    palette.setColor(QPalette::Text, text);
    // The hint must read on the same background, only fainter.
    QColor hint = text;
    hint.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, hint);
    setPalette(palette);
    setFrame(false);
    // Without a frame some styles paint no panel at all.
    setAutoFillBackground(true);
}
