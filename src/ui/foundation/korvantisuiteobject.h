#pragma once

// Marks every class of the Korvanti component suite. It has no members: code
// that needs to know whether an object belongs to the suite asks with
// dynamic_cast, which is why the destructor is virtual.
class KorvantiSuiteObject
{
public:
    virtual ~KorvantiSuiteObject() = default;
};
