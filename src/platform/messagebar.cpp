#include "platform/messagebar.h"

#include "platform/typingpause.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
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

    const auto addButton = [this, row](Dialogs::Button answer, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setFocusPolicy(Qt::NoFocus);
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
    hide();
    deleteLater();
    Q_EMIT answered(answer);
}
