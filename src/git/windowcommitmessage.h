#pragma once

#include "ui/foundation/lswindow.h"

#include <QPointer>

class ColoredButton;
class ColoredTextArea;
class ColoredTextField;
class FileGit;
class QLabel;
class QPushButton;

// The modal "Commit Message" dialog: a required subject (at most 50
// characters) and an optional description of as many lines as the user types
// (Return starts a new line there). Commit (Return in the subject, Ctrl+Return
// anywhere, or the "Commit" button) starts FileGit::Commit with both texts as
// typed and closes at once; the outcome reaches the document through the
// driver's Updated. Cancel (Escape, or "Cancel") asks the driver for a fresh
// status and closes; the close box only closes.
//
// The caller makes a new dialog for each commit and shows it with ShowModal().
class windowCommitMessage : public lsWindow
{
    Q_OBJECT

public:
    // Commits through `git`, which belongs to the document; without one the
    // dialog's Commit and Cancel only close it.
    explicit windowCommitMessage(FileGit *git = nullptr, QWidget *parent = nullptr);

    // The dialog's controls, by the names of its layout.
    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QLabel *labelTitle() const { return m_labelTitle; }
    ColoredTextField *subjectValue() const { return m_subjectValue; }
    ColoredTextArea *descriptionValue() const { return m_descriptionValue; }
    ColoredButton *buttonSubmit() const { return m_buttonSubmit; }
    ColoredButton *buttonCancel() const { return m_buttonCancel; }

protected:
    // Return and Enter that reach the window confirm, Escape cancels: the
    // subject leaves these keys to the window, the description only Escape
    // and Ctrl+Return.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void backingDefaultButton_Pressed();
    void backingCancelButton_Pressed();

    QPointer<FileGit> m_git;

    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    ColoredTextField *m_subjectValue = nullptr;
    ColoredTextArea *m_descriptionValue = nullptr;
    ColoredButton *m_buttonSubmit = nullptr;
    ColoredButton *m_buttonCancel = nullptr;
    // Outside the visible area: they hold the dialog's two actions, which the
    // keys and the styled buttons press.
    QPushButton *m_backingDefaultButton = nullptr;
    QPushButton *m_backingCancelButton = nullptr;
};
