#include "ui/foundation/lswindow.h"

#include "platform/settingsprovider.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/screenplacement.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QPainter>
#include <QPointer>
#include <QScreen>

lsWindow::lsWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Window)
{
}

void lsWindow::Opening()
{
}

void lsWindow::Paint(QPainter &, const QRegion &)
{
}

void lsWindow::Resized()
{
}

bool lsWindow::remembersBounds() const
{
    return !m_windowSettingsName.isEmpty()
           && SettingsProvider::instance()->LookupBoolean(QStringLiteral("rememberWindowPosition"), true);
}

QString lsWindow::settingsKey() const
{
    return QStringLiteral("windowPosition") + m_windowSettingsName;
}

void lsWindow::setVisible(bool visible)
{
    if (visible && !m_opened) {
        m_opened = true;
        // The controls open first, as they do in any window.
        ensurePolished();
        open();
    }
    QWidget::setVisible(visible);
}

void lsWindow::open()
{
    const bool placed = remembersBounds() && restoreBounds();
    setTitlebar();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorGroup(KorvantiColors::fromValue(KorvantiColors::DarkBlue)).current());
    setPalette(palette);
    setAutoFillBackground(true);
    Opening();
    // Qt would size an unsized window only when it shows; the screen check
    // needs the size now.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    moveToNearestDisplay(!placed);
}

bool lsWindow::restoreBounds()
{
    const QString text = SettingsProvider::instance()->Lookup(settingsKey(), QStringLiteral("{}"));
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    // Only the program writes the record; one edited by hand into something
    // else counts as absent rather than placing the window at 0, 0, 0 x 0.
    for (const char *member : {"left", "top", "width", "height"}) {
        if (!record.value(QLatin1String(member)).isDouble())
            return false;
    }
    m_isSettingWindowBounds = true;
    setGeometry(record.value(QLatin1String("left")).toInteger(), record.value(QLatin1String("top")).toInteger(),
                record.value(QLatin1String("width")).toInteger(), record.value(QLatin1String("height")).toInteger());
    if (record.value(QLatin1String("isMaximized")).toBool(false))
        setWindowState(windowState() | Qt::WindowMaximized);
    m_isSettingWindowBounds = false;
    return true;
}

void lsWindow::updateWindowSettings()
{
    if (m_isSettingWindowBounds)
        return;
    if (!remembersBounds()) {
        m_isMaximizing = false;
        return;
    }
    const QRect bounds = geometry();
    // A resize that follows the maximise must not lose that the window is
    // maximised, whichever order the platform reports them in.
    const bool maximized = m_isMaximizing || windowState().testFlag(Qt::WindowMaximized);
    const QString record = QStringLiteral("{\"isMaximized\":%1,\"left\":%2,\"top\":%3,\"width\":%4,\"height\":%5}")
                               .arg(maximized ? QStringLiteral("true") : QStringLiteral("false"))
                               .arg(bounds.left())
                               .arg(bounds.top())
                               .arg(bounds.width())
                               .arg(bounds.height());
    SettingsProvider::instance()->setValue(settingsKey(), record);
    m_isMaximizing = false;
}

void lsWindow::moveToNearestDisplay(bool centre)
{
    QList<ScreenPlacement::Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    if (const auto bounds = ScreenPlacement::nearestDisplay(QRectF(geometry()), screens, centre))
        setGeometry(bounds->toRect());
}

void lsWindow::setTitlebar()
{
}

void lsWindow::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // A window deleted on close ends the loop through destroyed(), one that is
    // only hidden through hideEvent().
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<lsWindow> guard(this);
    m_modalLoop = &loop;
    show();
    if (isVisible())
        loop.exec();
    if (guard)
        guard->m_modalLoop = nullptr;
}

void lsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    flushWindowSettings();
    if (m_modalLoop)
        m_modalLoop->quit();
}

void lsWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (windowType() == Qt::Sheet)
        painter.fillRect(rect(), KorvantiColors::fromValue(KorvantiColors::DarkBlue));
    Paint(painter, event->region());
}

void lsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    scheduleWindowSettings();
}

void lsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Resized();
    scheduleWindowSettings();
}

void lsWindow::scheduleWindowSettings()
{
    if (m_isSettingWindowBounds)
        return;
    if (!remembersBounds()) {
        updateWindowSettings();
        return;
    }
    // A drag moves and resizes many times a second: the settings file is
    // written once the window has come to rest.
    if (!m_boundsTimer) {
        m_boundsTimer = new QTimer(this);
        m_boundsTimer->setSingleShot(true);
        m_boundsTimer->setInterval(boundsSettleMs);
        connect(m_boundsTimer, &QTimer::timeout, this, &lsWindow::updateWindowSettings);
    }
    m_boundsTimer->start();
}

void lsWindow::flushWindowSettings()
{
    if (m_boundsTimer && m_boundsTimer->isActive()) {
        m_boundsTimer->stop();
        updateWindowSettings();
    }
}

lsWindow::~lsWindow()
{
    flushWindowSettings();
}

void lsWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMaximized)) {
        m_isMaximizing = true;
        scheduleWindowSettings();
    }
}

bool lsWindow::clickButtonForKey(const QKeyEvent *event, QAbstractButton *defaultButton, QAbstractButton *cancelButton)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        defaultButton->click();
        return true;
    case Qt::Key_Escape:
        cancelButton->click();
        return true;
    default:
        return false;
    }
}
