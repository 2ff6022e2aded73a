/*
 * Gathers appearance news from two sources, Qt events seen through a filter on the application
 * object and desktop portal settings read over D-Bus, and turns it into one signal. The
 * constructor installs the filter and reads the portal once; later values come in through
 * portalSettingChanged. Colour scheme changes and theme events meet in scheduleChange, which puts
 * the signal off to a later event-loop turn. The last portal values stay in two optionals, empty
 * until an answer arrives.
 */
#include "ui/foundation/korvantisuitethemenotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");
const QString InterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString AnimationsKey = QStringLiteral("enable-animations");

// The portal wraps values in one or two variants.
QVariant unwrap(QVariant value)
{
    // Peels until the content is no longer a QDBusVariant, so a value wrapped twice, once or not
    // at all comes out the same.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

QPointer<KorvantiSuiteThemeNotifier> &theInstance()
{
    // The application object owns the notifier and deletes it; the QPointer then turns null, so
    // instance() does not return a dangling pointer.
    static QPointer<KorvantiSuiteThemeNotifier> notifier;
    return notifier;
}

} // namespace

KorvantiSuiteThemeNotifier *KorvantiSuiteThemeNotifier::instance()
{
    auto &notifier = theInstance();
    if (!notifier && QCoreApplication::instance())
        notifier = new KorvantiSuiteThemeNotifier(QCoreApplication::instance());
    return notifier;
}

KorvantiSuiteThemeNotifier::KorvantiSuiteThemeNotifier(QObject *parent)
    : QObject(parent)
{
    parent->installEventFilter(this);
    readPortal();
}

void KorvantiSuiteThemeNotifier::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the first read leaves no gap in which a change could go unheard.
    bus.connect(PortalService, PortalPath, PortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // Asked once; later changes arrive as SettingChanged. A short time-out
    // keeps start-up quick on desktops without a portal.
    for (const auto &[group, key] : {std::pair{AppearanceGroup, ColorSchemeKey}, std::pair{InterfaceGroup, AnimationsKey}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalSettings,
                                                           QStringLiteral("Read"));
        call << group << key;
        // Blocks the caller for up to 250 ms per setting; an error or time-out leaves that
        // setting's optional empty.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QVariant value = unwrap(reply.arguments().constFirst());
            if (group == AppearanceGroup)
                m_colorScheme = value.toUInt();
            else
                m_animationsEnabled = value.toBool();
        }
    }
}

void KorvantiSuiteThemeNotifier::portalSettingChanged(const QString &group, const QString &key,
                                                      const QDBusVariant &value)
{
    applyPortalSetting(group, key, unwrap(value.variant()));
}

void KorvantiSuiteThemeNotifier::applyPortalSetting(const QString &group, const QString &key,
                                                    const QVariant &value)
{
    if (group == AppearanceGroup && key == ColorSchemeKey) {
        m_colorScheme = value.toUInt();
        scheduleChange();
    } else if (group == InterfaceGroup && key == AnimationsKey) {
        // Raises no signal: the new value is seen at the next call of animationsEnabled().
        m_animationsEnabled = value.toBool();
    }
}

bool KorvantiSuiteThemeNotifier::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ThemeChange || type == QEvent::ApplicationPaletteChange)
        scheduleChange();
    return QObject::eventFilter(watched, event);
}

void KorvantiSuiteThemeNotifier::scheduleChange()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QTimer::singleShot(0, this, [this]() {
        // Cleared before the signal, so a change that a listener causes is scheduled again rather
        // than swallowed.
        m_changePending = false;
        Q_EMIT appearanceChanged();
    });
}
