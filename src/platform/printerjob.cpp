/*
 * Takes the settings out of a QPrinter and delivers a finished PDF by them, either into a file or
 * to the print queue through the lp program. The settings travel as a plain Job, so the printer
 * object is not needed once they are read. For the queue, the PDF is first written to a private
 * file, the job is turned into lp's arguments, and lp runs without blocking the caller; the
 * outcome comes through the callback, with an empty text for success.
 */
#include "platform/printerjob.h"

#include "platform/filewriting.h"
#include "platform/privatefiles.h"

#include <QDir>
#include <QPointer>
#include <QPrintEngine>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace PrinterJob {
namespace {

// Where Qt's print dialog leaves the print service's options it set (page
// sets, pages per sheet, banners, ...): a list of names and values in turn.
const auto serviceOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString lpProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("lp"));
}

void later(QObject *context, const Finished &finished, const QString &failure)
{
    // A zero timer runs the callback from the event loop, after the caller has returned. If
    // `context` is destroyed before that, the callback is dropped.
    QTimer::singleShot(0, context, [finished, failure]() { finished(failure); });
}

} // namespace

Job describe(QPrinter &printer)
{
    Job job;
    job.toFile = printer.outputFormat() == QPrinter::PdfFormat;
    job.file = printer.outputFileName();
    job.printerName = printer.printerName();
    job.title = printer.docName();
    // lp needs a positive number of copies, so anything lower counts as one.
    job.copies = std::max(1, printer.copyCount());
    job.collate = printer.collateCopies();
    job.duplex = printer.duplex();
    job.greyscale = printer.colorMode() == QPrinter::GrayScale;
    if (QPrintEngine *engine = printer.printEngine())
        job.serviceOptions = engine->property(serviceOptionsKey).toStringList();
    return job;
}

QStringList queueArguments(const Job &job, const QString &pdfFile)
{
    // The arguments reach lp as a list, with no shell between, so spaces in a title need no
    // quoting. Two collated copies of "My Notes" on both sides give -t, My Notes, -n, 2, -o,
    // collate=true, -o, sides=two-sided-long-edge and then the file.
    QStringList arguments;
    if (!job.printerName.isEmpty())
        arguments << QStringLiteral("-d") << job.printerName;
    if (!job.title.isEmpty())
        arguments << QStringLiteral("-t") << job.title;
    arguments << QStringLiteral("-n") << QString::number(job.copies);
    const auto option = [&arguments](const QString &name, const QString &value) {
        arguments << QStringLiteral("-o") << name + QLatin1Char('=') + value;
    };
    if (job.copies > 1)
        option(QStringLiteral("collate"), job.collate ? QStringLiteral("true") : QStringLiteral("false"));
    switch (job.duplex) {
    case QPrinter::DuplexNone:
        option(QStringLiteral("sides"), QStringLiteral("one-sided"));
        break;
    case QPrinter::DuplexLongSide:
        option(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
        break;
    case QPrinter::DuplexShortSide:
        option(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
        break;
    case QPrinter::DuplexAuto:
        break; // the printer's own default
    }
    if (job.greyscale)
        option(QStringLiteral("print-color-mode"), QStringLiteral("monochrome"));
    // Names stand at even places with their values after them. The bound drops a last name that
    // has no value: of five entries, only the pairs at 0 and 2 are read.
    for (qsizetype index = 0; index + 1 < job.serviceOptions.size(); index += 2) {
        // The PDF holds only the pages asked for already.
        if (job.serviceOptions.at(index) != QLatin1String("page-ranges"))
            option(job.serviceOptions.at(index), job.serviceOptions.at(index + 1));
    }
    arguments << pdfFile;
    return arguments;
}

bool serviceAvailable()
{
    return !lpProgram().isEmpty();
}

void submit(const Job &job, const QByteArray &pdf, QObject *context, const Finished &finished)
{
    if (job.toFile) {
        // The file is written right here, while the argument is evaluated; only the report waits
        // for the event loop.
        later(context, finished, FileWriting::replaceWhole(job.file, pdf));
        return;
    }
    const QString program = lpProgram();
    if (program.isEmpty()) {
        later(context, finished, QStringLiteral("The system's print service (lp) is not installed."));
        return;
    }
    // lp reads the file before it ends; the file holds the document, so it
    // goes where only the user can read it, and goes once lp is done.
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Own, QStringLiteral("print.pdf"), pdf);
    if (!written.error.isEmpty()) {
        later(context, finished, written.error);
        return;
    }
    auto *lp = new QProcess(context);
    // Error messages of lp come on its error channel; merging the two lets the failure text below
    // include them.
    lp->setProcessChannelMode(QProcess::MergedChannels);
    const QString folder = written.folder;
    // Runs inside a signal of the process, so the process may only be deleted later. The whole
    // folder is removed, so nothing else may be kept in it.
    const auto done = [lp, folder, finished](const QString &failure) {
        lp->deleteLater();
        QDir(folder).removeRecursively();
        finished(failure);
    };
    // A process that failed to start never emits finished. Other errors are left alone here, since
    // a crash is followed by finished and would otherwise be reported twice.
    QObject::connect(lp, &QProcess::errorOccurred, lp, [lp, done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(QStringLiteral("lp could not be started: ") + lp->errorString());
    });
    QObject::connect(lp, &QProcess::finished, lp, [lp, done](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && exitCode == 0) {
            done(QString());
            return;
        }
        // What lp printed serves as the reason; a silent exit with 1 gives "lp ended with status
        // 1."
        const QString said = QString::fromLocal8Bit(lp->readAll()).trimmed();
        done(said.isEmpty() ? QStringLiteral("lp ended with status %1.").arg(exitCode) : said);
    });
    // Started only after both connections are made, so that no early failure is missed.
    lp->start(program, queueArguments(job, written.file));
}

} // namespace PrinterJob
