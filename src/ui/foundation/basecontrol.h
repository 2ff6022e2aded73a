#pragma once

#include "ui/foundation/korvantisuiteobject.h"

#include <QObject>

class QWidget;

namespace KorvantiSuite {

// Base of the suite's non-visual controls that a window places (the UUID
// source). Placed on a widget, it opens when that widget opens; Opening that no
// subclass takes goes on to the host as opened().
class BaseControl : public QObject, public KorvantiSuiteObject
{
    Q_OBJECT

public:
    explicit BaseControl(QObject *parent = nullptr);

    // True once Opening has been raised.
    bool hasOpened() const { return m_opened; }

Q_SIGNALS:
    void opened();

protected:
    // Raised once, when the widget that holds the control opens.
    virtual void Opening();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();

    bool m_opened = false;
};

} // namespace KorvantiSuite
