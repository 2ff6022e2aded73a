#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

// Watches for changes of the desktop's appearance: Qt's theme and application
// palette changes, and the desktop portal's settings (colour scheme, whether
// animations are on). Several events that arrive together (one per window)
// become one appearanceChanged(). One instance per process, owned by the
// application object.
class KorvantiSuiteThemeNotifier : public QObject
{
    Q_OBJECT

public:
    // The process's notifier, made on first use; null while there is no
    // application object.
    static KorvantiSuiteThemeNotifier *instance();

    // The portal's colour scheme: 0 no preference, 1 dark, 2 light; empty when
    // no portal answered.
    std::optional<uint> colorScheme() const { return m_colorScheme; }

    // Whether the desktop has animations switched on; empty when unknown.
    std::optional<bool> animationsEnabled() const { return m_animationsEnabled; }

public Q_SLOTS:
    // A portal setting changed (the portal's SettingChanged signal).
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

    // Applies a portal setting value; also how tests stand in for the portal.
    void applyPortalSetting(const QString &group, const QString &key, const QVariant &value);

Q_SIGNALS:
    // The appearance may have changed; raised at most once per event-loop turn.
    void appearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KorvantiSuiteThemeNotifier(QObject *parent);

    void readPortal();
    void scheduleChange();

    std::optional<uint> m_colorScheme;
    std::optional<bool> m_animationsEnabled;
    bool m_changePending = false;
};
