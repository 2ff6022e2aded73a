#pragma once

#include <QPlainTextEdit>

// A borderless text area in the colours of ColoredTextField, for a text that
// runs over several lines: it wraps at word boundaries and starts at its top
// left. Return and Enter start a new line; with Ctrl (Command on macOS) they
// are left to the window, as Escape is, so a dialog's confirm and cancel keys
// work from here too. Tab moves the focus on.
class ColoredTextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ColoredTextArea(QWidget *parent = nullptr);

    // The text as typed (or pasted).
    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_opened = false;
};
