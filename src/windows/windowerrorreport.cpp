/*
 * Shows an unhandled error, optionally submits it, and then ends the program. Each action has one
 * route: the styled buttons click hidden ordinary buttons, the keys are matched against those same
 * buttons, and their handlers do the work. Both handlers finish with close(), and the exit message
 * and the exit call live in the close event, so closing by other means ends the program in the
 * same way. A flag makes that ending happen once.
 */
#include "windows/windowerrorreport.h"

#include "platform/dialogs.h"
#include "platform/sentryclient.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/titlestrip.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The note box and the details box: white, with black text, whatever the
// desktop's theme says.
QPlainTextEdit *textArea(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *area = new QPlainTextEdit(window);
    area->setObjectName(name);
    area->setGeometry(geometry);
    // Tab moves on to the next control and is not typed into the text, so the keyboard can leave
    // the box.
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = area->palette();
    // Base and text colour are set together: changing one alone could leave the theme's colour for
    // the other unreadable against it.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    return area;
}

QPushButton *backingButton(QWidget *window, const QString &name, const QPoint &position)
{
    auto *button = new QPushButton(QStringLiteral("Button"), window);
    button->setObjectName(name);
    button->setGeometry(QRect(position, QSize(80, 20)));
    // Without this, Tab could put the focus on a button the user cannot see.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The error is copied, so the caller's object need not outlive the call. The client is held
// through a QPointer, which turns null if the client is destroyed while the window is open.
windowErrorReport::windowErrorReport(const UnhandledError &error, SentryClient *sentry, QWidget *parent)
    : lsWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_error(error)
    , m_sentry(sentry)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Error Report"));
    setFixedSize(600, 412);

    const TitleStrip strip = TitleStrip::make(this, QStringLiteral("An error has occurred"), 600);
    m_rectTitlebar = strip.rectTitlebar;
    m_labelTitle = strip.labelTitle;

    m_labelMessage = new ColoredLabel(
        QStringLiteral("It looks like something went wrong that we hadn't planned for. Sorry about that. You can add "
                       "some details below to help us find the problem, then submit this error to the developers."),
        this);
    m_labelMessage->setObjectName(QStringLiteral("labelMessage"));
    m_labelMessage->setGeometry(20, 46, 560, 54);
    m_labelMessage->setWordWrap(true);
    m_labelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_textMessage = textArea(this, QStringLiteral("textMessage"), QRect(20, 112, 560, 100));

    m_labelStack = new ColoredLabel(QStringLiteral("Error Details"), this);
    m_labelStack->setObjectName(QStringLiteral("labelStack"));
    m_labelStack->setGeometry(20, 224, 560, 20);

    m_textStack = textArea(this, QStringLiteral("textStack"), QRect(20, 256, 560, 100));
    m_textStack->setReadOnly(true);
    // Each stack entry stays on one line however long it is, which is why the horizontal scroll
    // bar that textArea() turned off is allowed again below.
    m_textStack->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textStack->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_buttonSubmit = new ColoredButton(QStringLiteral("Send"), this);
    m_buttonSubmit->setObjectName(QStringLiteral("buttonSubmit"));
    m_buttonSubmit->setGeometry(500, 368, 80, 24);
    m_buttonSubmit->setDefault(true);
    // Clicking Send or Cancel does not take the focus away from the text boxes.
    m_buttonSubmit->setFocusPolicy(Qt::NoFocus);

    m_buttonCancel = new ColoredButton(QStringLiteral("Cancel"), this);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_buttonCancel->setGeometry(408, 368, 80, 24);
    m_buttonCancel->setCancel(true);
    m_buttonCancel->setFocusPolicy(Qt::NoFocus);

    // At 80 x 20 this button ends 42 points left of the window and 166 above it, so it is not
    // seen. click() works all the same, because it needs an enabled button and not a visible one.
    m_backingDefaultButton = backingButton(this, QStringLiteral("backingDefaultButton"), QPoint(-122, -186));
    m_backingCancelButton = backingButton(this, QStringLiteral("backingCancelButton"), QPoint(-122, -154));

    connect(m_buttonSubmit, &ColoredButton::Pressed, m_backingDefaultButton, &QPushButton::click);
    connect(m_buttonCancel, &ColoredButton::Pressed, m_backingCancelButton, &QPushButton::click);
    connect(m_backingDefaultButton, &QPushButton::clicked, this, &windowErrorReport::backingDefaultButton_Pressed);
    connect(m_backingCancelButton, &QPushButton::clicked, this, &windowErrorReport::backingCancelButton_Pressed);

    // The user can type a note at once, without clicking into the box first.
    m_textMessage->setFocus();
    show();
    raise();
    activateWindow();
}

QString windowErrorReport::exitMessage()
{
    return QStringLiteral("The application will now exit.\nPlease restart the application to continue.");
}

void windowErrorReport::Opening()
{
    // One stack entry per line; an empty stack leaves the box empty. The same list is sent with
    // the report.
    m_textStack->setPlainText(m_error.stack.join(QLatin1Char('\n')));
}

void windowErrorReport::keyPressEvent(QKeyEvent *event)
{
    // The note box keeps Return for its lines; Return from anywhere else and
    // Escape from anywhere reach the window.
    if (!clickButtonForKey(event, m_backingDefaultButton, m_backingCancelButton))
        lsWindow::keyPressEvent(event);
}

void windowErrorReport::backingDefaultButton_Pressed()
{
    // Whatever fails here, the window still closes and the program ends: the
    // report is a favour to the developers, not something to stop for.
    try {
        if (SentryClient *client = m_sentry.data()) {
            SentryClient::Options &options = client->options();
            // The option belongs to the client and outlives this report, so its value is
            // remembered and put back after the wait.
            const bool saveBeforeSending = options.save_before_sending;
            // Kept on disk first: an upload the quit cuts short goes out at
            // the next start.
            options.save_before_sending = true;
            // The exception is submitted before the session is ended as abnormal, and only then
            // does the code wait for what is pending, so the wait covers both.
            client->SubmitException(m_error.typeName, m_error.message, m_textMessage->toPlainText(),
                                    QStringLiteral("error"), m_error.stack);
            client->EndSession(QStringLiteral("abnormal"));
            client->waitForPending(3000);
            // Asked again because the client may have gone during the wait; `options` refers into
            // it and must not be written to then.
            if (m_sentry)
                options.save_before_sending = saveBeforeSending;
        }
    } catch (...) {
    }
    // Outside the try block, so it runs after a send, after an exception and when there is no
    // client.
    close();
}

void windowErrorReport::backingCancelButton_Pressed()
{
    close();
}

void windowErrorReport::closeEvent(QCloseEvent *event)
{
    lsWindow::closeEvent(event);
    if (m_ending)
        return;
    // Set before the message is shown: a further close event, arriving while the message is open
    // or as the program quits, returns above and does not show it a second time.
    m_ending = true;
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Stop, windowTitle(), exitMessage()));
    // exit() only tells the event loop to return with this status; control comes back here and the
    // close completes normally.
    QCoreApplication::exit(m_error.exitStatus());
}
