/*
 * Polls the pointer on a timer that the first drag starts, and calls the hide callback when the
 * pointer is outside the editor, unless a dropped file is being read.
 */
#include "editor/editordropzone.h"

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <utility>

EditorDropZone::EditorDropZone(QWidget *editor, std::function<void()> hide)
    : QObject(editor)
    , m_editor(editor)
    , m_hide(std::move(hide))
{
}

void EditorDropZone::dragEntered()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(100);
        connect(m_timer, &QTimer::timeout, this, &EditorDropZone::hideWhenLeft);
    }
    m_loading = false;
    m_timer->start();
}

void EditorDropZone::loadingFile()
{
    m_loading = true;
    // A file can be read before any drag has made the timer.
    if (m_timer)
        m_timer->stop();
}

void EditorDropZone::dropped(const std::function<void()> &report)
{
    m_loading = false;
    report();
    if (m_timer)
        m_timer->stop();
    m_hide();
}

void EditorDropZone::hideWhenLeft()
{
    // Both edges count as inside: in an editor 400 wide, x from 0 to 400 keeps the zone shown.
    const QPoint pointer = m_editor->mapFromGlobal(QCursor::pos());
    const bool overEditor = pointer.x() >= 0 && pointer.x() <= m_editor->width() && pointer.y() >= 0
                            && pointer.y() <= m_editor->height();
    if (!overEditor && !m_loading)
        m_hide();
}
