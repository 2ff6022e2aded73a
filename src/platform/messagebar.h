#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

// A question or a note about what a view shows, put inside the view as a
// bar rather than in a dialog box: the texts and buttons of a message
// dialog, in a strip the view makes room for. It never takes a key typed
// for the view (Return and Escape stay the view's), it shows once the
// user's typing has paused, and its buttons take no press for its first
// moment (TypingPause). A press answers it and it goes.
//
// The user reaches it from the keyboard on purpose, as Kate's and the
// browsers' bars are reached: F6 in its window gives its first button the
// keys (and F6 again, or Escape, gives them back without answering), Tab
// and the arrow keys move between its buttons, Space or Return presses one;
// each button also answers to Alt and its underlined letter. Once answered,
// the keys go back to where they were.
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

    // Gives the keyboard to the bar's first button (what F6 does); nothing
    // while it is hidden or its buttons are held.
    void takeKeys();
    // Gives the keyboard back to where it was before takeKeys.
    void giveKeysBack();

Q_SIGNALS:
    // The bar came up in its view (its typing pause is over).
    void appeared();
    // A button was pressed; the bar goes right after.
    void answered(Dialogs::Button button);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press(Dialogs::Button answer);

    Dialogs::Message m_message;
    QList<std::pair<Dialogs::Button, QPushButton *>> m_buttons;
    bool m_answered = false;
    // Where the keyboard was before the bar took it.
    QPointer<QWidget> m_keysFrom;
};
