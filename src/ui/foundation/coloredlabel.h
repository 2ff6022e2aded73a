#pragma once

#include <QLabel>

// A label in the program's near-white text colour, for the dark-blue windows.
// The colour is set once, when the label opens; a colour the host sets in its
// handler of opened() (or later) stays.
class ColoredLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ColoredLabel(QWidget *parent = nullptr);
    explicit ColoredLabel(const QString &text, QWidget *parent = nullptr);

    // Sets the text colour (a palette change, so it survives restyling).
    void setTextColor(const QColor &colour);

Q_SIGNALS:
    // Raised once when the label opens, after its text colour is set.
    void opened();

protected:
    bool event(QEvent *event) override;
    // Pointer moves end here; the host does not see them.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_opened = false;
};
