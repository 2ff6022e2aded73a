#pragma once

#include <QWidget>

// Base of the program's containers (panes embedded in windows): they open with
// the window-blue background. Opening that no subclass takes goes on to the
// host as opened().
//
// A container also carries the window base's bounds methods, applied to its
// own bounds (in its parent's coordinates): with a WindowSettingsName,
// updateWindowSettings() writes them to the settings record of that name, and
// moveToNearestDisplay() keeps them on the nearest screen. Unlike a window, a
// container never saves or restores by itself.
class lsContainer : public QWidget
{
    Q_OBJECT

public:
    explicit lsContainer(QWidget *parent = nullptr);

    // Suffix of the settings key for the bounds; empty: never saved.
    QString WindowSettingsName() const { return m_windowSettingsName; }
    void setWindowSettingsName(const QString &name) { m_windowSettingsName = name; }

    // A maximise has come since the bounds were last saved (never, for a
    // container: nothing maximises one).
    bool isMaximizing() const { return false; }

    // True while bounds are being applied (never, for a container: it
    // restores nothing by itself).
    bool isSettingWindowBounds() const { return false; }

    // Saves the bounds record when this container remembers its bounds.
    void updateWindowSettings();

    // Keeps the container's bounds on their nearest screen, or with `centre`
    // centres them there.
    void moveToNearestDisplay(bool centre);

    // A container has no title bar of its own: nothing to style.
    void setTitlebar();

Q_SIGNALS:
    void opened();

protected:
    // Raised once when the container opens, after its background is set.
    virtual void Opening();

    bool event(QEvent *event) override;

private:
    QString m_windowSettingsName;
    bool m_opened = false;
};
