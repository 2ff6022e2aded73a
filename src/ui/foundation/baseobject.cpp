/*
 * Passes the parent to QObject, which then owns the object.
 */
#include "ui/foundation/baseobject.h"

namespace KorvantiSuite {

BaseObject::BaseObject(QObject *parent)
    : QObject(parent)
{
}

} // namespace KorvantiSuite
