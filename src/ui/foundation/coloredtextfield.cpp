#include "ui/foundation/coloredtextfield.h"

#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/openingevent.h"

ColoredTextField::ColoredTextField(QWidget *parent)
    : QLineEdit(parent)
{
}

bool ColoredTextField::event(QEvent *event)
{
    const bool result = QLineEdit::event(event);
    if (isOpeningEvent(event, m_opened)) {
        applyColours();
    }
    return result;
}

void ColoredTextField::applyColours()
{
    setPalette(fieldPalette(palette()));
    setFrame(false);
    // Without a frame some styles paint no panel at all.
    setAutoFillBackground(true);
    // Without a frame the text would start 2 pixels from the edge.
    setTextMargins(4, 0, 4, 0);
}

QPalette ColoredTextField::fieldPalette(QPalette palette)
{
    using namespace KorvantiColors;
    const QColor background = Lighten(fromValue(DarkBlue), 20);
    palette.setColor(QPalette::Base, background);
    const QColor text = ComplementReadable(palette.color(QPalette::Base));
    palette.setColor(QPalette::Text, text);
    // The hint must read on the same background, only fainter.
    QColor hint = text;
    hint.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, hint);
    // A disabled field sinks towards the window and its text fades, so that
    // it reads as out of use.
    palette.setColor(QPalette::Disabled, QPalette::Base, Lighten(fromValue(DarkBlue), 8));
    QColor faded = text;
    faded.setAlphaF(0.45);
    palette.setColor(QPalette::Disabled, QPalette::Text, faded);
    hint.setAlphaF(0.3);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, hint);
    return palette;
}
