// Stands in for the fuzzing engine where there is none (gcc, or a build
// without MARVOLIN_FUZZ): feeds every file named on the command line, and
// every file in every folder named there, to the target once, in name order.
// Arguments that begin with "-" are the engine's options and are passed over,
// so both builds take the same command line. Fails when it found no input, so
// that a corpus that went missing does not pass unnoticed.
#include "fuzztarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QFileInfo info(argument);
        if (!info.isDir()) {
            inputs << argument;
            continue;
        }
        const QDir folder(argument);
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            inputs << folder.filePath(name);
    }
    for (const QString &input : std::as_const(inputs)) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "Running: %s\n", qPrintable(input));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()));
    }
    std::fprintf(stderr, "Replayed %lld inputs\n", qlonglong(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
