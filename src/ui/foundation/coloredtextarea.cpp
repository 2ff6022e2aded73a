#include "ui/foundation/coloredtextarea.h"

#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/openingevent.h"

#include <QKeyEvent>

ColoredTextArea::ColoredTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same distance from the edge as a text field's text.
    document()->setDocumentMargin(5);
}

bool ColoredTextArea::event(QEvent *event)
{
    const bool result = QPlainTextEdit::event(event);
    if (isOpeningEvent(event, m_opened)) {
        setPalette(ColoredTextField::fieldPalette(palette()));
        viewport()->setAutoFillBackground(true);
    }
    return result;
}

void ColoredTextArea::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return breaks the line, as in any text of several lines; with Ctrl
        // (Command on macOS) it is the window's, which confirms.
        if (event->modifiers().testFlag(Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        insertPlainText(QStringLiteral("\n"));
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}
