#pragma once

#include "ui/foundation/korvantisuiteobject.h"

#include <QObject>

namespace KorvantiSuite {

// Base of the suite's plain objects (the animator, the SVG and icon services).
// It adds nothing but its place in the suite: derived constructors may rely on
// it having no effect.
class BaseObject : public QObject, public KorvantiSuiteObject
{
    Q_OBJECT

public:
    explicit BaseObject(QObject *parent = nullptr);
};

} // namespace KorvantiSuite
