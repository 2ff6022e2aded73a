#include "platform/messagebar.h"

#include "platform/typingpause.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A pale caution colour with dark text, so that the bar stands out from the
// program's dark blue as Kate's and Qt Creator's bars stand out from theirs.
const QColor barColour(0xFF, 0xF3, 0xCD);
const QColor borderColour(0xE0, 0xC0, 0x6A);
const QColor textColour(0x34, 0x3A, 0x40);

QLabel *label(const QString &text, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    // File names are shown as they are, never read as markup.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setFocusPolicy(Qt::NoFocus);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, textColour);
    made->setPalette(palette);
    return made;
}

// `caption` with the first of its letters that `taken` does not hold marked
// as its mnemonic (Alt and the letter), which is then taken.
QString withMnemonic(const QString &caption, QString &taken)
{
    QString marked = caption;
    marked.replace(QLatin1Char('&'), QLatin1String("&&"));
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar letter = marked.at(i).toLower();
        if (marked.at(i) == QLatin1Char('&')) {
            ++i; // an escaped "&&"
            continue;
        }
        if (!letter.isLetter() || taken.contains(letter))
            continue;
        taken += letter;
        return marked.insert(i, QLatin1Char('&'));
    }
    return marked;
}

} // namespace

MessageBar::MessageBar(const Dialogs::Message &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("messageBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hidden until the typing pauses; the view makes room once it appears.
    hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = label(message.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    const QString body = message.explanation.isEmpty() ? message.message : message.message + QLatin1Char(' ') + message.explanation;
    texts->addWidget(label(body, this));
    row->addLayout(texts, 1);

    QString mnemonics;
    const auto addButton = [this, row, &mnemonics](Dialogs::Button answer, const QString &caption) {
        auto *button = new QPushButton(withMnemonic(caption, mnemonics), this);
        // Reached by Tab or F6 only: a click leaves the keys where they are.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, answer]() { press(answer); });
        m_buttons.append({answer, button});
        row->addWidget(button, 0, Qt::AlignVCenter);
    };
    addButton(Dialogs::Button::Action, message.actionCaption);
    if (message.alternateVisible)
        addButton(Dialogs::Button::Alternate, message.alternateCaption);
    if (message.cancelVisible)
        addButton(Dialogs::Button::Cancel, message.cancelCaption);

    // In its window: a bar that is hidden (its document behind another, or
    // not shown yet) takes no shortcut.
    auto *keys = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(keys, &QShortcut::activated, this, [this]() {
        if (isAncestorOf(QApplication::focusWidget()))
            giveKeysBack();
        else
            takeKeys();
    });

    TypingPause::whenPaused(this, [this]() { return parentWidget() != nullptr; }, [this]() {
        show();
        Q_EMIT appeared();
    });
}

QPushButton *MessageBar::button(Dialogs::Button answer) const
{
    for (const auto &[kind, button] : m_buttons) {
        if (kind == answer)
            return button;
    }
    return nullptr;
}

int MessageBar::heightFor(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
}

void MessageBar::takeKeys()
{
    if (!isVisible() || m_buttons.isEmpty() || !m_buttons.first().second->isEnabled())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (!isAncestorOf(focused))
        m_keysFrom = focused;
    m_buttons.first().second->setFocus(Qt::ShortcutFocusReason);
}

void MessageBar::giveKeysBack()
{
    if (!isAncestorOf(QApplication::focusWidget()))
        return;
    if (m_keysFrom)
        m_keysFrom->setFocus(Qt::OtherFocusReason);
    else
        QApplication::focusWidget()->clearFocus();
}

void MessageBar::keyPressEvent(QKeyEvent *event)
{
    // What a focused button leaves to its bar (it moves the keys to the
    // button beside it by the arrow keys itself).
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    const bool onButton = focused && isAncestorOf(focused);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onButton && event->modifiers() == Qt::NoModifier) {
            focused->click();
            return;
        }
        break;
    case Qt::Key_Escape:
        giveKeysBack();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void MessageBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time it comes into sight (its document shown again included), a
    // click meant for what stood there does not answer it.
    QList<QAbstractButton *> buttons;
    for (const auto &[kind, button] : std::as_const(m_buttons))
        buttons << button;
    TypingPause::hold(buttons);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), barColour);
    painter.setPen(borderColour);
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

void MessageBar::press(Dialogs::Button answer)
{
    if (m_answered)
        return;
    m_answered = true;
    giveKeysBack();
    hide();
    deleteLater();
    Q_EMIT answered(answer);
}
