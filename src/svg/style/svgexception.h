#pragma once

#include "platform/runtimeexception.h"

namespace KorvantiSVGPevrin {

// The renderer's error. Its numbers: 1 "Malformed XML.", 2 "Expected path
// command: " plus the token, 3 "Node not found: " plus the reference, and 4
// "Document too complex: " plus what went past its bound (a limit that keeps
// hostile documents from taking unbounded time or memory).
class SVGException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

} // namespace KorvantiSVGPevrin
