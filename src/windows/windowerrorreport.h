#pragma once

#include "platform/unhandledexceptions.h"
#include "ui/foundation/lswindow.h"

#include <QPointer>

class ColoredButton;
class ColoredLabel;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SentryClient;

// The window through which an error that nothing handled reaches the user:
// an apology, a box for the user's note and the error's call stack. "Send"
// (Return) submits the error with the note through the crash-report client
// and records the run as ended abnormally; "Cancel" (Escape) sends nothing.
// Either way, and however else it closes, the window says that the program
// will exit and ends it with the error's exit status, which is never 0.
//
// One window per error, shown the moment it is made; the program goes on
// running while it is open. It deletes itself when closed.
class windowErrorReport : public lsWindow
{
    Q_OBJECT

public:
    // Reports `error` through `sentry` (which may be nullptr, or go away
    // meanwhile: the send then does nothing).
    windowErrorReport(const UnhandledError &error, SentryClient *sentry, QWidget *parent = nullptr);

    const UnhandledError &error() const { return m_error; }

    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QLabel *labelTitle() const { return m_labelTitle; }
    ColoredLabel *labelMessage() const { return m_labelMessage; }
    QPlainTextEdit *textMessage() const { return m_textMessage; }
    ColoredLabel *labelStack() const { return m_labelStack; }
    QPlainTextEdit *textStack() const { return m_textStack; }
    ColoredButton *buttonSubmit() const { return m_buttonSubmit; }
    ColoredButton *buttonCancel() const { return m_buttonCancel; }

    // The message shown before the program ends.
    static QString exitMessage();

protected:
    void Opening() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void backingDefaultButton_Pressed();
    void backingCancelButton_Pressed();

    UnhandledError m_error;
    QPointer<SentryClient> m_sentry;
    bool m_ending = false;

    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    ColoredLabel *m_labelMessage = nullptr;
    QPlainTextEdit *m_textMessage = nullptr;
    ColoredLabel *m_labelStack = nullptr;
    QPlainTextEdit *m_textStack = nullptr;
    ColoredButton *m_buttonSubmit = nullptr;
    ColoredButton *m_buttonCancel = nullptr;
    // Outside the visible area: they hold the window's two actions, which the
    // keys and the styled buttons press.
    QPushButton *m_backingDefaultButton = nullptr;
    QPushButton *m_backingCancelButton = nullptr;
};
