/*
 * Prints source text by loading it as a web page into a view placed outside the window's visible
 * area, then waiting for the view's signals. print() and printToPdf() both end the last job with
 * close() and hand over to start(), which records the operation. onDocumentComplete() asks for the
 * printer or the PDF file once the page has loaded, and onFinished() clears up when the view
 * reports the end. The members describe one job at a time, and close() ends it from whatever stage
 * it has reached. openStandAlone() uses none of that state.
 */
#include "editor/sourceprinter.h"

#include "editor/webui/korvantiwebuicontrol.h"
#include "platform/dialogs.h"
#include "platform/htmlviewer.h"
#include "platform/privatefiles.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QPrinter>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <utility>

SourcePrinter::SourcePrinter(QWidget *host, PrinterChooser choosePrinter)
    : QObject(host)
    , m_host(host)
    , m_choosePrinter(std::move(choosePrinter))
{
}

namespace {

QString colouredPage(const QString &text, const QString &title)
{
    return SourcePrintPage::build(KorvantiWebUIControl::resourceText(QStringLiteral("editor/source-print.html")), title, text);
}

} // namespace

void SourcePrinter::print(const QString &text, const QString &title)
{
    const QString page = colouredPage(text, title);
    close();
    // The printer reads the page from a file (it holds the document's text: a
    // private folder of its own).
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Own, QStringLiteral("_sourcePrint.html"),
                                                              page.toUtf8());
    if (!written.error.isEmpty()) {
        // Printing is not worth ending the program (and every open document) for.
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Stop, QStringLiteral("Print"),
                                              QStringLiteral("\"%1\" could not be printed.").arg(title), written.error),
                             m_host->window());
        return;
    }
    // Set only after close(), which removes the folder named here; the next close() then deletes
    // this one.
    m_pageFolder = written.folder;
    start(written.file, QString(), title, Operation::Print);
}

void SourcePrinter::printToPdf(const QString &text, const QString &title)
{
    const QString page = colouredPage(text, title);
    close();
    start(QString(), page, title, Operation::Pdf);
}

void SourcePrinter::start(const QString &pageFile, const QString &pageText, const QString &title, Operation operation)
{
    QWidget *window = m_host->window();
    auto *viewer = new HtmlViewer(window);
    // The view covers -100 to -1 on both axes, just beyond the window's top left corner, so it is
    // shown without being seen.
    viewer->setGeometry(-100, -100, 100, 100);
    // close() clears m_viewer but may leave an old view alive until its print ends, so a signal
    // counts only when it comes from the current view.
    connect(viewer, &HtmlViewer::documentCompleted, this, [this, viewer]() {
        if (viewer == m_viewer)
            onDocumentComplete();
    });
    connect(viewer, &HtmlViewer::printFinished, this, [this, viewer](bool success, const QString &error) {
        if (viewer == m_viewer)
            onFinished(success, error);
    });
    viewer->show();
    m_viewer = viewer;

    if (!m_titleShown) {
        m_titleBefore = window->windowTitle();
        m_titleShown = true;
    }
    m_title = title;
    window->setWindowTitle(title);
    // Set before loading starts, because onDocumentComplete() reads it to choose what to do.
    m_operation = operation;

    if (pageFile.isEmpty())
        viewer->loadPageText(pageText, SpecialFolders::temporary());
    else
        viewer->loadPage(pageFile);
}

void SourcePrinter::onDocumentComplete()
{
    // Taking the operation out makes a second load signal for the same view do nothing, so the
    // user is asked once.
    const Operation operation = std::exchange(m_operation, Operation::None);
    if (operation == Operation::Print) {
        // The printer lives as long as the view that prints on it.
        auto *printer = new QPrinter(QPrinter::HighResolution);
        connect(m_viewer, &QObject::destroyed, m_viewer, [printer]() { delete printer; });
        printer->setDocName(m_title);
        if (!m_choosePrinter(*printer)) {
            close();
            return;
        }
        // Set before the print begins, so that a close() during it keeps the view alive instead of
        // deleting it.
        m_printing = true;
        m_viewer->printPage(printer);
    } else if (operation == Operation::Pdf) {
        PdfSaving::Request request;
        request.title = QStringLiteral("Save PDF");
        request.suggestedName = QStringLiteral("file.pdf");
        request.reveal = true;
        request.parent = m_host->window();
        const QString file = PdfSaving::save(request, [this](const QString &chosen, const PdfSaving::Finished &finished) {
            // Kept until onFinished(), which passes it an empty string on success or the error
            // text.
            m_pdfFinished = finished;
            m_printing = true;
            m_viewer->printPageToPdf(chosen);
        });
        if (file.isEmpty())
            close();
    }
}

void SourcePrinter::onFinished(bool success, const QString &error)
{
    // Taken out first because close() empties the member. The call comes last, when the view is
    // gone and the title is back.
    const PdfSaving::Finished finished = std::exchange(m_pdfFinished, {});
    m_printing = false;
    close();
    if (finished)
        finished(success ? QString() : error);
}

void SourcePrinter::close()
{
    if (HtmlViewer *viewer = m_viewer) {
        m_viewer = nullptr;
        viewer->hide();
        if (std::exchange(m_printing, false)) {
            // The engine paints on the printer from a thread of its own until
            // the print has finished: the view, and the printer with it, stay
            // until then, outside the window, which may go first.
            viewer->setParent(nullptr);
            connect(viewer, &HtmlViewer::printFinished, viewer, &QObject::deleteLater);
        } else {
            // Deletion is deferred because close() can run inside one of this view's own signals,
            // as when the user cancels the printer choice.
            viewer->deleteLater();
        }
    }
    m_operation = Operation::None;
    m_pdfFinished = {};
    // QDir takes an empty path as the current directory, so without this check a PDF job, which
    // has no page folder, would remove that directory's contents.
    if (!m_pageFolder.isEmpty())
        QDir(std::exchange(m_pageFolder, QString())).removeRecursively();
    if (m_titleShown) {
        m_titleShown = false;
        QWidget *window = m_host->window();
        // A title someone set while the print ran is theirs to keep.
        if (window->windowTitle() == m_title)
            window->setWindowTitle(m_titleBefore);
    }
}

QString SourcePrinter::openStandAlone(SourcePrintPage::StandAloneOptions options)
{
    const QString resources = SpecialFolders::resources();
    // Replaces whatever markup the caller put in the options. The order matters: the last script
    // uses the `ace` object, so the bundle that defines it must come before.
    options.libraryMarkup = KorvantiWebUIControl::AddJSFile(QDir(resources).filePath(QStringLiteral("web/jquery/jquery.min.js")))
        + KorvantiWebUIControl::AddJSFile(QDir(resources).filePath(QStringLiteral("editor/ace-bundle.js")))
        + QStringLiteral("<script>ace.config.set('basePath', ")
        + HtmlViewer::scriptString(KorvantiWebUIControl::resourceUrl(QStringLiteral("web/ace/src-noconflict")))
        + QStringLiteral(");</script>");
    const QString page = SourcePrintPage::standAlone(options);
    // Seconds since 1970 plus 32 hex digits, as in 1700000000-<32 digits>_print.html, so two pages
    // written within one second get different names.
    const QString name = QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("_print.html");
    const PrivateFiles::Written written = PrivateFiles::write(PrivateFiles::Folder::Shared, name, page.toUtf8());
    if (!written.error.isEmpty())
        throw RuntimeException(QStringLiteral("The print page could not be written: %1").arg(written.error));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(written.file)))
        throw RuntimeException(QStringLiteral("The print page %1 could not be opened.").arg(written.file));
    return written.file;
}
