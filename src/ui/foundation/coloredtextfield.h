#pragma once

#include <QLineEdit>

// A borderless single-line field a shade lighter than the window blue, with
// text in white or black, whichever reads on it; disabled, it is darker and
// its text faded. The colours are set once, when the field opens, and replace
// any the layout gave it.
class ColoredTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ColoredTextField(QWidget *parent = nullptr);

    // `palette` with the field's colours, enabled and disabled.
    static QPalette fieldPalette(QPalette palette);

protected:
    bool event(QEvent *event) override;

private:
    void applyColours();

    bool m_opened = false;
};
