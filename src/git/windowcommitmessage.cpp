#include "git/windowcommitmessage.h"

#include "git/filegit.h"
#include "platform/dialogs.h"
#include "platform/runtimeexception.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredtextarea.h"
#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/titlestrip.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

windowCommitMessage::windowCommitMessage(FileGit *git, QWidget *parent)
    : lsWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_git(git)
{
    setWindowTitle(QStringLiteral("Commit Message"));
    setFixedSize(328, 244);

    const TitleStrip strip = TitleStrip::make(this, QStringLiteral("Commit Message"), 328);
    m_rectTitlebar = strip.rectTitlebar;
    m_labelTitle = strip.labelTitle;

    m_subjectValue = new ColoredTextField(this);
    m_subjectValue->setObjectName(QStringLiteral("subjectValue"));
    m_subjectValue->setGeometry(20, 46, 288, 22);
    m_subjectValue->setPlaceholderText(QStringLiteral("Subject (Required)"));
    m_subjectValue->setMaxLength(50);

    // A box this tall holds several lines: the text wraps inside it and
    // starts at its top, rather than scrolling sideways on one line.
    m_descriptionValue = new ColoredTextArea(this);
    m_descriptionValue->setObjectName(QStringLiteral("descriptionValue"));
    m_descriptionValue->setGeometry(20, 80, 288, 114);
    m_descriptionValue->setPlaceholderText(QStringLiteral("Description"));

    m_buttonSubmit = new ColoredButton(QStringLiteral("Commit"), this);
    m_buttonSubmit->setObjectName(QStringLiteral("buttonSubmit"));
    m_buttonSubmit->setGeometry(228, 206, 80, 24);
    m_buttonSubmit->setDefault(true);
    m_buttonSubmit->setFocusPolicy(Qt::NoFocus);

    m_buttonCancel = new ColoredButton(QStringLiteral("Cancel"), this);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_buttonCancel->setGeometry(136, 206, 80, 24);
    m_buttonCancel->setCancel(true);
    m_buttonCancel->setFocusPolicy(Qt::NoFocus);

    // Never seen and never reached by Tab: only the keys and the styled
    // buttons press them.
    m_backingDefaultButton = new QPushButton(QStringLiteral("Button"), this);
    m_backingDefaultButton->setObjectName(QStringLiteral("backingDefaultButton"));
    m_backingDefaultButton->setGeometry(-168, -208, 80, 20);
    m_backingDefaultButton->setFocusPolicy(Qt::NoFocus);

    m_backingCancelButton = new QPushButton(QStringLiteral("Button"), this);
    m_backingCancelButton->setObjectName(QStringLiteral("backingCancelButton"));
    m_backingCancelButton->setGeometry(-168, -176, 80, 20);
    m_backingCancelButton->setFocusPolicy(Qt::NoFocus);

    setTabOrder(m_subjectValue, m_descriptionValue);
    m_subjectValue->setFocus();

    connect(m_buttonSubmit, &ColoredButton::Pressed, m_backingDefaultButton, &QPushButton::click);
    connect(m_buttonCancel, &ColoredButton::Pressed, m_backingCancelButton, &QPushButton::click);
    connect(m_backingDefaultButton, &QPushButton::clicked, this, &windowCommitMessage::backingDefaultButton_Pressed);
    connect(m_backingCancelButton, &QPushButton::clicked, this, &windowCommitMessage::backingCancelButton_Pressed);
}

void windowCommitMessage::keyPressEvent(QKeyEvent *event)
{
    if (!clickButtonForKey(event, m_backingDefaultButton, m_backingCancelButton))
        lsWindow::keyPressEvent(event);
}

void windowCommitMessage::backingDefaultButton_Pressed()
{
    if (!m_git) {
        close();
        return;
    }
    // A subject of blanks is a subject; only an empty one is missing.
    if (m_subjectValue->text().isEmpty()) {
        m_subjectValue->setFocus();
        return;
    }
    try {
        m_git->Commit(m_subjectValue->text(), m_descriptionValue->text());
    } catch (const RuntimeException &refusal) {
        // Another git operation of this file still runs: keep the dialog and
        // what was typed, so the user can commit once it has finished.
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, windowTitle(), refusal.message(),
                                              QStringLiteral("Wait until it has finished, then commit again.")),
                             this);
        m_subjectValue->setFocus();
        return;
    }
    close();
}

void windowCommitMessage::backingCancelButton_Pressed()
{
    // While an operation runs, its own Updated brings the fresh status.
    if (m_git && !m_git->isRunning())
        m_git->Status();
    close();
}
