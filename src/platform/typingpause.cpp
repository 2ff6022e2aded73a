#include "platform/typingpause.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

namespace TypingPause {
namespace {

// Notes the moment of every key the user presses, before any widget sees it.
class KeyClock : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::InputMethod)
            m_lastKey.start();
        return QObject::eventFilter(watched, event);
    }

    bool paused() const { return !m_lastKey.isValid() || m_lastKey.elapsed() >= pauseMs; }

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

} // namespace

void watch()
{
    clock();
}

bool paused()
{
    const KeyClock *keys = clock();
    return !keys || keys->paused();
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

} // namespace TypingPause
