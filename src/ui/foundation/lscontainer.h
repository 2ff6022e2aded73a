#pragma once

#include <QWidget>

// Base of the program's containers (panes embedded in windows): they open with
// the window-blue background. Opening that no subclass takes goes on to the
// host as opened().
class lsContainer : public QWidget
{
    Q_OBJECT

public:
    explicit lsContainer(QWidget *parent = nullptr);

Q_SIGNALS:
    void opened();

protected:
    // Raised once when the container opens, after its background is set.
    virtual void Opening();

    bool event(QEvent *event) override;

private:
    bool m_opened = false;
};
