#pragma once

#include <QObject>

#include <functional>

class QTimer;
class QWidget;

// The editor page's drop zone while a file is dragged over the editor. The
// page shows the zone when a drag enters and hears no drag that leaves, so
// the zone is hidden once the pointer is outside the editor (looked at every
// 100 ms), but never while a dropped file is being read, and after a drop.
class EditorDropZone : public QObject
{
    Q_OBJECT

public:
    // `hide` takes the zone off the page.
    EditorDropZone(QWidget *editor, std::function<void()> hide);

    // A drag entered: whatever an earlier drop was reading is over.
    void dragEntered();
    // The page reads a dropped file.
    void loadingFile();
    // The dropped file has been read: `report` tells of it, then the zone goes.
    void dropped(const std::function<void()> &report);

private:
    void hideWhenLeft();

    QWidget *m_editor;
    std::function<void()> m_hide;
    QTimer *m_timer = nullptr; // made by the first drag
    bool m_loading = false;
};
