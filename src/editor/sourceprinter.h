#pragma once

#include "editor/sourceprintpage.h"
#include "platform/pdfsaving.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class HtmlViewer;
class QPrinter;
class QWidget;

// The source editor's printing: the coloured source page of a text (the
// program's print template, filled by SourcePrintPage) is loaded into a
// hidden web view in the editor's window and printed on a printer, or saved
// as a PDF file the user chooses. While a print runs the window shows its
// title, and gets its own back afterwards. One print at a time: a new one
// ends the last. It also writes the stand-alone page that prints itself.
class SourcePrinter : public QObject
{
    Q_OBJECT

public:
    // Asks for the printer to print on; false when the user cancels.
    using PrinterChooser = std::function<bool(QPrinter &printer)>;

    // `host` is the editor: its window carries the print view and the title.
    SourcePrinter(QWidget *host, PrinterChooser choosePrinter);

    // Prints `text` as coloured source titled `title`, once its page has
    // loaded from a page file of its own (removed when the print is done). A
    // page file that cannot be written is shown to the user as
    // "\"`title`\" could not be printed."; a failed print is not. Returns at
    // once.
    void print(const QString &text, const QString &title);

    // Saves the same page as a PDF file through PdfSaving ("Save PDF",
    // suggesting "file.pdf"), which shows the written file in the file
    // manager or the reason it failed. Returns at once.
    void printToPdf(const QString &text, const QString &title);

    // Writes the stand-alone page for `options` (with the editor page's own
    // scripts) into a new file in the program's private temporary folder,
    // opens it with the system and returns the file. Throws RuntimeException
    // when it cannot be written or opened.
    static QString openStandAlone(SourcePrintPage::StandAloneOptions options);

    // Ends a print: its page file goes, and the window gets its own title back.
    // A print already handed to the printer still finishes there. The editor
    // calls this as it goes.
    void close();

private:
    enum class Operation { None, Print, Pdf };

    void start(const QString &pageFile, const QString &pageText, const QString &title, Operation operation);
    void onDocumentComplete();
    void onFinished(bool success, const QString &error);

    QWidget *m_host;
    PrinterChooser m_choosePrinter;
    QPointer<HtmlViewer> m_viewer;
    Operation m_operation = Operation::None;
    // The view is printing: it (and its printer) must live until it is done.
    bool m_printing = false;
    // Told how the PDF write ended.
    PdfSaving::Finished m_pdfFinished;
    // The own folder of a printer's page file, removed with the print view.
    QString m_pageFolder;
    // The window's own title while a print shows its title there.
    QString m_titleBefore;
    QString m_title;
    bool m_titleShown = false;
};
