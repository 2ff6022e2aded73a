#include "platform/typingpause.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace TypingPause {
namespace {

// Notes the moment of every key the user presses, before any widget sees it,
// and of every window that comes to the front, which the user may type into
// from then on.
class KeyClock : public QObject
{
public:
    KeyClock() { m_lastKey.start(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::InputMethod || type == QEvent::WindowActivate)
            m_lastKey.start();
        return QObject::eventFilter(watched, event);
    }

    qint64 sinceLastKey() const { return m_lastKey.elapsed(); }

private:
    QElapsedTimer m_lastKey;
};

KeyClock *clock()
{
    static KeyClock *made = nullptr;
    if (!made && QCoreApplication::instance()) {
        made = new KeyClock;
        made->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
    }
    return made;
}

// How often a wait looks at the keys.
constexpr int lookMs = 100;

// The keys of a question's window, held for the document typed in before it
// came up (holdKeys). It lives as the window's child.
class KeyHold : public QObject
{
public:
    KeyHold(QWidget *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_keysTo(QApplication::focusWidget())
    {
        if (m_keysTo && (m_keysTo == dialog || dialog->isAncestorOf(m_keysTo)))
            m_keysTo = nullptr;
        qApp->installEventFilter(this);
        m_look.setInterval(lookMs);
        QObject::connect(&m_look, &QTimer::timeout, this, [this]() { lookAtTheKeys(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_dialog && type == QEvent::Show && !m_shown.isValid()) {
            m_shown.start();
            holdButtons(true);
            m_look.start();
        }
        if (!m_shown.isValid() || !isKey(type) || !inDialog(watched))
            return QObject::eventFilter(watched, event);
        if (type == QEvent::ShortcutOverride) {
            // Taken as a key, so that no shortcut of the dialog answers it.
            event->accept();
            return true;
        }
        if (m_keysTo)
            QCoreApplication::sendEvent(m_keysTo, event);
        return true;
    }

private:
    static bool isKey(QEvent::Type type)
    {
        return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
               || type == QEvent::InputMethod;
    }

    bool inDialog(QObject *watched) const
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && (widget == m_dialog || m_dialog->isAncestorOf(widget));
    }

    void holdButtons(bool held)
    {
        if (held) {
            for (QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>()) {
                if (button->isEnabled()) {
                    button->setEnabled(false);
                    m_held << button;
                }
            }
            return;
        }
        for (const QPointer<QAbstractButton> &button : std::as_const(m_held)) {
            if (button)
                button->setEnabled(true);
        }
        m_held.clear();
    }

    void lookAtTheKeys()
    {
        const KeyClock *keys = clock();
        if (m_shown.elapsed() < holdMs || (keys && keys->sinceLastKey() < holdMs))
            return;
        // The user has seen the question and stopped typing: it is theirs.
        m_look.stop();
        qApp->removeEventFilter(this);
        holdButtons(false);
        deleteLater();
    }

    QWidget *m_dialog;
    QPointer<QWidget> m_keysTo;
    QElapsedTimer m_shown;
    QTimer m_look;
    QList<QPointer<QAbstractButton>> m_held;
};

} // namespace

void watch()
{
    clock();
}

bool paused()
{
    const KeyClock *keys = clock();
    return !keys || keys->sinceLastKey() >= pauseMs;
}

void whenPaused(QObject *context, std::function<bool()> ready, std::function<void()> then)
{
    watch();
    auto *look = new QTimer(context);
    look->setInterval(lookMs);
    const auto due = [ready = std::move(ready)]() { return paused() && (!ready || ready()); };
    const auto tick = [look, due, then = std::move(then)]() {
        if (!due())
            return;
        look->stop();
        look->deleteLater();
        then();
    };
    QObject::connect(look, &QTimer::timeout, context, tick);
    look->start();
}

void hold(const QList<QAbstractButton *> &buttons)
{
    for (QAbstractButton *button : buttons) {
        if (!button || !button->isEnabled())
            continue;
        button->setEnabled(false);
        QTimer::singleShot(holdMs, button, [button]() { button->setEnabled(true); });
    }
}

void holdKeys(QWidget *dialog)
{
    watch();
    if (dialog)
        new KeyHold(dialog);
}

} // namespace TypingPause
