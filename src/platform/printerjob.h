#pragma once

#include <QByteArray>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// A print job made of a finished PDF. The web engine prints a page as PDF,
// text and drawings as they are; handed to a printer through Qt's painting,
// that PDF would become one picture per page at the printer's resolution. A
// printer that prints to a file gets the PDF as it is; any other printer gets
// it through the system's print service (CUPS, whose lp takes a PDF), with the
// copies and the options chosen in the print dialog.
namespace PrinterJob {

// What a print dialog left in a printer, taken when the print starts: the
// printer may be gone by the time the PDF is ready.
struct Job
{
    bool toFile = false;
    QString file;        // toFile: where the PDF goes
    QString printerName; // else: the print queue
    QString title;
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    bool greyscale = false;
    // Further options of the print service, as name and value in turn.
    QStringList serviceOptions;
};

Job describe(QPrinter &printer);

// The arguments of the print service's lp for `job` and the PDF in `pdfFile`.
QStringList queueArguments(const Job &job, const QString &pdfFile);

// Whether the system's print service can take a job (its lp is there).
bool serviceAvailable();

// Called once the job has been handed on, with "" or the reason it failed.
using Finished = std::function<void(const QString &failure)>;

// Writes the PDF into the job's file, or hands it to the print service, and
// then calls `finished` (later, on the interface thread, while `context`
// lives).
void submit(const Job &job, const QByteArray &pdf, QObject *context, const Finished &finished);

} // namespace PrinterJob
