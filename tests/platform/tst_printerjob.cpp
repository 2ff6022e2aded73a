#include "platform/pagesetup.h"
#include "platform/printerjob.h"

#include "testenvironment.h"

#include <QDir>
#include <QtTest>

// The paper PDFs go on, and what a print job tells the system's print
// service.
class TestPrinterJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        qunsetenv("PAPERSIZE");
        qunsetenv("PAPERCONF");
    }

    // libpaper's names, from the variable or the file it names; a name
    // nobody knows leaves the choice to the next source.
    void defaultPaper_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::newRow("variable") << QByteArray("letter") << QByteArray("a5\n") << QPageSize::Letter;
        QTest::newRow("variable in capitals") << QByteArray("Legal") << QByteArray() << QPageSize::Legal;
        QTest::newRow("file, after its comments") << QByteArray() << QByteArray("# paper\n\n  a5  \n") << QPageSize::A5;
        QTest::newRow("unknown name, then the file") << QByteArray("napkin") << QByteArray("letter") << QPageSize::Letter;
    }

    void defaultPaper()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, file);
        QFETCH(QPageSize::PageSizeId, paper);
        if (!variable.isEmpty())
            qputenv("PAPERSIZE", variable);
        if (!file.isEmpty())
            qputenv("PAPERCONF", QFile::encodeName(TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath("papersize"), file)));
        QCOMPARE(PageSetup::defaultPageSize().id(), paper);
        const QPageLayout layout = PageSetup::defaultLayout();
        QCOMPARE(layout.pageSize().id(), paper);
        QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(15, 15, 15, 15));
    }

    // A printer's margins under 10 mm are raised to 10 mm; wider ones stay.
    void minimumMargins()
    {
        QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 25, 4, 12), QPageLayout::Millimeter);
        const QPageLayout raised = PageSetup::withMinimumMargins(layout);
        QCOMPARE(raised.margins(QPageLayout::Millimeter), QMarginsF(10, 25, 10, 12));
        QCOMPARE(raised.orientation(), QPageLayout::Landscape);
        QCOMPARE(raised.pageSize().id(), QPageSize::A4);
    }

    // The print service gets the queue, the title, the copies and the
    // choices of the print dialog; the pages are in the PDF already.
    void queueArguments()
    {
        PrinterJob::Job job;
        job.printerName = QStringLiteral("office");
        job.title = QStringLiteral("notes.md");
        job.copies = 2;
        job.collate = false;
        job.duplex = QPrinter::DuplexLongSide;
        job.greyscale = true;
        job.serviceOptions = {QStringLiteral("number-up"), QStringLiteral("2"), QStringLiteral("page-ranges"), QStringLiteral("2-3")};
        QCOMPARE(PrinterJob::queueArguments(job, QStringLiteral("/run/job.pdf")),
                 (QStringList{"-d", "office", "-t", "notes.md", "-n", "2", "-o", "collate=false", "-o", "sides=two-sided-long-edge",
                              "-o", "print-color-mode=monochrome", "-o", "number-up=2", "/run/job.pdf"}));
        QCOMPARE(PrinterJob::queueArguments(PrinterJob::Job(), QStringLiteral("/run/job.pdf")),
                 (QStringList{"-n", "1", "-o", "sides=one-sided", "/run/job.pdf"}));
    }

    // What a print dialog left in a printer that prints to a file.
    void describesAPrinter()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/tmp/out.pdf"));
        printer.setDocName(QStringLiteral("doc.md"));
        printer.setCopyCount(3);
        const PrinterJob::Job job = PrinterJob::describe(printer);
        QVERIFY(job.toFile);
        QCOMPARE(job.file, QStringLiteral("/tmp/out.pdf"));
        QCOMPARE(job.title, QStringLiteral("doc.md"));
        QCOMPARE(job.copies, 3);
    }
};

MARVOLIN_TEST_MAIN(TestPrinterJob)
#include "tst_printerjob.moc"
