#include "ui/foundation/lswindow.h"

#include "ui/foundation/boundsrecord.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QPainter>
#include <QPointer>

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
    const bool placed = BoundsRecord::remembered(m_windowSettingsName) && restoreBounds();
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
    const auto record = BoundsRecord::read(m_windowSettingsName);
    if (!record)
        return false;
    m_isSettingWindowBounds = true;
    setGeometry(record->bounds);
    if (record->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_isSettingWindowBounds = false;
    return true;
}

void lsWindow::updateWindowSettings()
{
    if (m_isSettingWindowBounds)
        return;
    // A resize that follows the maximise must not lose that the window is
    // maximised, whichever order the platform reports them in.
    const bool maximized = m_isMaximizing || windowState().testFlag(Qt::WindowMaximized);
    BoundsRecord::write(m_windowSettingsName, {geometry(), maximized});
    m_isMaximizing = false;
}

void lsWindow::moveToNearestDisplay(bool centre)
{
    if (const auto bounds = BoundsRecord::nearestDisplay(geometry(), centre))
        setGeometry(*bounds);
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
    if (!BoundsRecord::remembered(m_windowSettingsName)) {
        // Nothing to write; a maximise is no longer news.
        m_isMaximizing = false;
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
