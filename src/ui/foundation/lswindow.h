#pragma once

#include <QWidget>

class QAbstractButton;
class QEventLoop;
class QKeyEvent;
class QPainter;
class QTimer;

// Base of every window of the program. A window opens (at its first show) with
// the window-blue background and on the screen nearest to it. A window with a
// WindowSettingsName also remembers its bounds: they are written to the
// settings key "windowPosition" + name once a move, resize or maximise has
// settled (and when the window hides or goes), and
// restored when it opens (unless the setting "rememberWindowPosition" is off).
// A window without remembered bounds is centred on its nearest screen.
class lsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit lsWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~lsWindow() override;

    // How long the bounds must stay put before they are written.
    static constexpr int boundsSettleMs = 300;

    // Suffix of the settings key for the bounds; empty: neither restored nor saved.
    QString WindowSettingsName() const { return m_windowSettingsName; }
    void setWindowSettingsName(const QString &name) { m_windowSettingsName = name; }

    // A maximise has come since the bounds were last saved.
    bool isMaximizing() const { return m_isMaximizing; }

    // True only while the opening applies remembered bounds; saves are skipped.
    bool isSettingWindowBounds() const { return m_isSettingWindowBounds; }

    // Saves the bounds record when this window remembers its bounds.
    void updateWindowSettings();
    // Saves a record that waits for the bounds to settle, now.
    void flushWindowSettings();

    // Keeps the window on its nearest screen, or with `centre` centres it there.
    void moveToNearestDisplay(bool centre);

    // Styles the title bar. Linux keeps the desktop's own frame and title, so
    // there is nothing to do; the client area has the program's look.
    void setTitlebar();

    // Shows the window modal to the whole application and returns when it has
    // been hidden or closed.
    void ShowModal();

    void setVisible(bool visible) override;

protected:
    // Raised once when the window opens, after remembered bounds and the
    // background are applied and before the screen check (which sees any size
    // set here).
    virtual void Opening();

    // Raised at every paint, after the base's own fill (sheets only).
    virtual void Paint(QPainter &g, const QRegion &areas);

    // Raised at every resize, before the bounds are saved.
    virtual void Resized();

    // Return and Enter click `defaultButton`, Escape clicks `cancelButton`, as
    // a dialog's keys do; false (and nothing clicked) for any other key.
    static bool clickButtonForKey(const QKeyEvent *event, QAbstractButton *defaultButton, QAbstractButton *cancelButton);

    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void open();
    bool restoreBounds();
    void scheduleWindowSettings();

    QString m_windowSettingsName;
    bool m_isMaximizing = false;
    bool m_isSettingWindowBounds = false;
    bool m_opened = false;
    QEventLoop *m_modalLoop = nullptr;
    QTimer *m_boundsTimer = nullptr;
};
