#pragma once

#include "platform/dialogs.h"

#include <QWidget>

class QPushButton;

// A question or a note about what a view shows, put inside the view as a
// bar rather than in a dialog box: the texts and buttons of a message
// dialog, in a strip the view makes room for. It never takes the keyboard
// (its buttons take no focus, and Return and Escape stay the view's), it
// shows once the user's typing has paused, and its buttons take no press for
// its first moment (TypingPause). A press answers it and it goes.
class MessageBar : public QWidget
{
    Q_OBJECT

public:
    explicit MessageBar(const Dialogs::Message &message, QWidget *parent = nullptr);

    const Dialogs::Message &message() const { return m_message; }
    // The button of that answer, for tests; null when the bar has none.
    QPushButton *button(Dialogs::Button answer) const;

    // The height the bar takes at `width`.
    int heightFor(int width) const;

Q_SIGNALS:
    // The bar came up in its view (its typing pause is over).
    void appeared();
    // A button was pressed; the bar goes right after.
    void answered(Dialogs::Button button);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void press(Dialogs::Button answer);

    Dialogs::Message m_message;
    QList<std::pair<Dialogs::Button, QPushButton *>> m_buttons;
    bool m_answered = false;
};
