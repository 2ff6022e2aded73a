#pragma once

#include "ui/foundation/korvantisuiteobject.h"

#include <QWidget>

class QPainter;

namespace KorvantiSuite {

// Base of the suite's owner-drawn controls. It turns the widget's first polish
// into one Opening and each paint into Paint, so subclasses draw with a
// painter that is already set up. Opening that no subclass takes goes on to the
// host as opened().
class BaseCanvas : public QWidget, public KorvantiSuiteObject
{
    Q_OBJECT

public:
    explicit BaseCanvas(QWidget *parent = nullptr);

    // True once Opening has been raised.
    bool hasOpened() const { return m_opened; }

Q_SIGNALS:
    // The canvas opened and its subclass left the event to the host.
    void opened();

protected:
    // Raised once, when the canvas opens (at its first polish, before it is
    // first shown). The default hands it on to the host.
    virtual void Opening();

    // Raised at every paint with the canvas's painter and the areas to repaint.
    virtual void Paint(QPainter &g, const QRegion &areas);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The steps the base runs for its two events; KorvantiUIControl extends
    // them without taking the events away from its own subclasses.
    virtual void handleOpening();
    virtual void handlePaint(QPainter &g, const QRegion &areas);

    bool m_opened = false;
};

} // namespace KorvantiSuite
