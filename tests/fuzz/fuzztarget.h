#pragma once

// What every fuzz target shares: the two entry points a fuzzing engine (or
// replay.cpp, which stands in for one) calls, a check that ends the run when a
// promise of the code under test is broken, and a reader that cuts the input
// bytes into the pieces a target needs.
#include "testenvironment.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Optional: called once before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// A broken promise is a finding: the engine keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                           \
    do {                                                                                                \
        if (!(condition)) {                                                                             \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition);        \
            std::abort();                                                                               \
        }                                                                                               \
    } while (false)

namespace Fuzz {

// Gives the process a home of its own, as every test has, removed at exit.
inline void prepare()
{
    TestEnvironment::prepare();
    std::atexit(TestEnvironment::cleanUp);
}

// Gives the process a home of its own and the application object a target
// needs (a QGuiApplication for fonts, a QApplication for widgets). It is
// never destroyed: the fuzzing engine ends the process from anywhere.
template<typename Application>
void prepareWithApplication(int *argc, char ***argv)
{
    prepare();
    static const Application *application = new Application(*argc, *argv);
    Q_UNUSED(application);
}

// The input as bytes, without a copy.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at every NUL byte into UTF-8 texts (so an input without a NUL
// is one text).
inline QList<QString> texts(const std::uint8_t *data, std::size_t size)
{
    QList<QString> result;
    for (const QByteArray &piece : bytes(data, size).split('\0'))
        result.append(QString::fromUtf8(piece));
    return result;
}

} // namespace Fuzz
