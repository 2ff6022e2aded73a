/*
 * Prints Markdown source from an editor in a shown window, and checks both the page built for
 * printing and what each way of printing leaves behind. Dialog answers come from a responder or
 * from an editor subclass that picks a PDF file as its printer, so no test waits for a person.
 * Printing goes on after the call returns, so most tests turn the event loop until an outcome
 * shows: an opened file, a restored window title or a file on disk. The window title doubles as a
 * progress mark, since it carries the document's name while a print runs.
 */
#include "editor/korvantisyntaxeditor.h"
#include "editor/sourceprintpage.h"
#include "platform/dialogs.h"
#include "platform/specialfolders.h"

#include "systemopener.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Editor = KorvantiSyntaxEditor;

// An editor whose print dialog answers at once: print into a PDF file.
class PrintingEditor : public Editor
{
public:
    QString printInto;
    bool cancelPrint = false;
    // Counts the times a printer was asked for, cancelled ones included, as it goes up before
    // cancelPrint is looked at.
    int printersChosen = 0;

protected:
    bool choosePrinter(QPrinter &printer) override
    {
        ++printersChosen;
        if (cancelPrint)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printInto);
        return true;
    }
};

// A window holding an editor, as the document view places it.
struct EditorWindow
{
    QWidget window;
    // The layout hands this editor to the window as its child, so the window deletes it and
    // nothing here may.
    PrintingEditor *editor = new PrintingEditor;

    EditorWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        window.setWindowTitle(QStringLiteral("Notes — Marvolin"));
        window.resize(600, 400);
        window.show();
    }

    // Two steps, as the control reports ready on the C++ side while printing needs the script
    // object in the page. The script is only run once isReady() holds.
    bool waitReady()
    {
        return TestEnvironment::waitFor([&]() { return editor->isReady(); }, TestEnvironment::waitLimitMs)
            && editor->executeJavaScriptSync(QStringLiteral("typeof window.editor"), TestEnvironment::waitLimitMs).toString() == QLatin1String("object");
    }
};

// Looks at the first four bytes alone. A file that is missing, empty or still without its header
// gives false, which lets a test poll with this while a print runs.
bool isPdf(const QString &file)
{
    QFile pdf(file);
    return pdf.open(QIODevice::ReadOnly) && pdf.read(4) == "%PDF";
}

// One line for each kind of Markdown the page colours. The last line holds a tag, an entity and a
// comment shaped like a template marker, and all three must come back as plain text.
const QString sample = QStringLiteral("# Heading\n- item with **bold** and `code`\n> quoted\n---\n<b> &amp; <!--TITLE-->\n");

} // namespace

class TestSourcePrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test, also after one that failed early. The responders hold
    // references to locals of the test, so they must not outlive it.
    void cleanup() { Dialogs::clearResponder(); }

    // The print page shows the text exactly, coloured line by line, and the
    // title only as its title.
    void printPageShowsTheSource()
    {
        QFile printTemplate(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/source-print.html")));
        QVERIFY(printTemplate.open(QIODevice::ReadOnly));
        // A title that would close its own element and run a script if it went into the page
        // unescaped.
        const QString title = QStringLiteral("</title><script>window.injected = true;</script>");
        const QString page = SourcePrintPage::build(QString::fromUtf8(printTemplate.readAll()), title, sample);
        QVERIFY(!page.contains(QStringLiteral("<script>window.injected")));

        HtmlViewer viewer;
        // The spy has to exist before the load starts, or a quick load could finish unseen and the
        // wait would run to its limit.
        QSignalSpy loaded(&viewer, &HtmlViewer::documentCompleted);
        viewer.loadPageText(page, SpecialFolders::temporary());
        QVERIFY(loaded.wait(TestEnvironment::waitLimitMs));
        const auto js = [&](const char *script) { return viewer.executeJavaScriptSync(QString::fromLatin1(script), TestEnvironment::waitLimitMs); };
        QCOMPARE(js("document.getElementById('content').textContent").toString(), sample);
        QCOMPARE(js("document.title").toString(), title);
        QVERIFY(!js("window.injected === true").toBool());
        QCOMPARE(js("document.querySelectorAll('.md-h').length").toInt(), 1);
        // Just the marker is coloured as a list, not the text of the item, while bold and code
        // below keep their marks inside the coloured part.
        QCOMPARE(js("document.querySelector('.md-list').textContent").toString(), QStringLiteral("-"));
        QCOMPARE(js("document.querySelector('.md-bold').textContent").toString(), QStringLiteral("**bold**"));
        QCOMPARE(js("document.querySelector('.md-code').textContent").toString(), QStringLiteral("`code`"));
        QCOMPARE(js("document.querySelectorAll('.md-quote').length").toInt(), 1);
        QCOMPARE(js("document.querySelectorAll('.md-hr').length").toInt(), 1);
    }

    // Ace's static highlighting as the page answers it: the lines, with the
    // style sheet in front when asked; nothing for an answer that is not one.
    void highlightedHtml_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("styled");
        QTest::newRow("both members") << R"({"css":".ace_x{}","html":"<div>a</div>"})" << "<div>a</div>"
                                      << "<style>.ace_x{}</style>\n<div>a</div>";
        QTest::newRow("no style sheet") << R"({"html":"<div>a</div>"})" << "<div>a</div>" << "<style></style>\n<div>a</div>";
        // A missing member counts as empty and does not spoil the other: without lines the style
        // sheet still comes, and without a style sheet the style element stays, but empty.
        QTest::newRow("no lines") << R"({"css":".ace_x{}"})" << "" << "<style>.ace_x{}</style>\n";
        QTest::newRow("no answer") << "" << "" << "";
        // Text that is already HTML but not JSON must not slip through as if it were the
        // highlighted lines.
        QTest::newRow("not JSON") << "<div>a</div>" << "" << "";
    }

    void highlightedHtml()
    {
        QFETCH(QString, answer);
        QTEST(SourcePrintPage::highlightedHtml(answer, false), "plain");
        QTEST(SourcePrintPage::highlightedHtml(answer, true), "styled");
    }

    void pdfIsWrittenThenShown()
    {
        SystemOpener opener;
        const QString pdf = QDir(TestEnvironment::home()).filePath(QStringLiteral("source.pdf"));
        Dialogs::FileRequest asked;
        Dialogs::Responder responder;
        responder.saveFile = [&](const Dialogs::FileRequest &request) {
            asked = request;
            return pdf;
        };
        Dialogs::setResponder(responder);

        EditorWindow holder;
        holder.editor->setText(sample);
        QVERIFY(holder.waitReady());
        holder.editor->PrintToPDF(QStringLiteral("notes.md"));
        // Read straight after the call, before the event loop turns, so the new title has to be
        // set within PrintToPDF itself.
        QCOMPARE(holder.window.windowTitle(), QStringLiteral("notes.md"));
        // Opening the result comes last, so once it is seen the file, the recorded request and the
        // title can be checked without more waiting.
        QVERIFY(TestEnvironment::waitFor([&]() { return !opener.opened.isEmpty(); }, 120000));
        QVERIFY(isPdf(pdf));
        QCOMPARE(asked.title, QStringLiteral("Save PDF"));
        QCOMPARE(asked.suggestedName, QStringLiteral("file.pdf"));
        // value(0) gives an empty filter if the list has none, so a missing filter fails the
        // comparison instead of reading past the end.
        QCOMPARE(asked.filters.value(0).extensions, QStringList{QStringLiteral(".pdf")});
        // Compares the folder only, so opening either the file or the folder that holds it passes.
        QVERIFY(opener.opened.first().toLocalFile().startsWith(QFileInfo(pdf).absolutePath()));
        // The window gets its own title back.
        QCOMPARE(holder.window.windowTitle(), QStringLiteral("Notes — Marvolin"));
    }

    void cancelledPdfLeavesNothing()
    {
        SystemOpener opener;
        Dialogs::Responder responder;
        bool asked = false;
        responder.saveFile = [&](const Dialogs::FileRequest &) {
            asked = true;
            // An empty name is how the save dialog says it was cancelled.
            return QString();
        };
        Dialogs::setResponder(responder);
        EditorWindow holder;
        QVERIFY(holder.waitReady());
        holder.editor->PrintToPDF(QStringLiteral("notes.md"));
        QVERIFY(TestEnvironment::waitFor([&]() { return asked; }, 120000));
        // Something that must not happen cannot be waited for, so the event loop gets 200 ms in
        // which a wrong opening could still show up.
        QTest::qWait(200);
        QCOMPARE(holder.window.windowTitle(), QStringLiteral("Notes — Marvolin"));
        QVERIFY(opener.opened.isEmpty());
    }

    void printGoesToThePrinter()
    {
        EditorWindow holder;
        holder.editor->printInto = QDir(TestEnvironment::home()).filePath(QStringLiteral("printed.pdf"));
        holder.editor->setText(sample);
        QVERIFY(holder.waitReady());
        holder.editor->PrintDocument(QStringLiteral("notes.md"));
        QCOMPARE(holder.window.windowTitle(), QStringLiteral("notes.md"));
        // The title coming back marks the end of the print, and only then is the file read.
        QVERIFY(TestEnvironment::waitFor(
            [&]() { return holder.window.windowTitle() == QStringLiteral("Notes — Marvolin"); }, 120000));
        QVERIFY(isPdf(holder.editor->printInto));

        // A print the user cancels leaves the window as it was.
        holder.editor->cancelPrint = true;
        holder.editor->PrintDocument(QStringLiteral("again.md"));
        QVERIFY(TestEnvironment::waitFor(
            [&]() { return holder.window.windowTitle() == QStringLiteral("Notes — Marvolin"); }, 120000));
    }

    // A window that closes while its print runs takes nothing down with it:
    // the print still ends on the printer.
    void closingWhilePrinting()
    {
        const QString printed = QDir(TestEnvironment::home()).filePath(QStringLiteral("closed.pdf"));
        {
            EditorWindow holder;
            holder.editor->printInto = printed;
            holder.editor->setText(sample);
            QVERIFY(holder.waitReady());
            holder.editor->PrintDocument(QStringLiteral("notes.md"));
            // The count rises inside choosePrinter, so the scope below ends, and deletes window
            // and editor, with the printer chosen and the print under way.
            QVERIFY(TestEnvironment::waitFor([&]() { return holder.editor->printersChosen == 1; }, 120000));
        }
        QVERIFY(TestEnvironment::waitFor([&]() { return isPdf(printed); }, 120000));
    }

    void unwritablePrintPageIsReported()
    {
        Dialogs::Message shown;
        Dialogs::Responder responder;
        responder.message = [&](const Dialogs::Message &message) {
            shown = message;
            return Dialogs::Button::Action;
        };
        Dialogs::setResponder(responder);
        EditorWindow holder;
        QVERIFY(holder.waitReady());
        const QByteArray temporary = qgetenv("TMPDIR");
        // Changed only after the page is ready and put back before the first check, because a
        // failed check leaves the function at once and would pass the bad folder on to later
        // tests.
        qputenv("TMPDIR", "/proc"); // a folder nobody can make files in
        holder.editor->PrintDocument(QStringLiteral("notes.md"));
        qputenv("TMPDIR", temporary);
        // Checked without waiting: the failure has to be reported, and the title restored, before
        // PrintDocument returns.
        QCOMPARE(shown.message, QStringLiteral("\"notes.md\" could not be printed."));
        QCOMPARE(holder.window.windowTitle(), QStringLiteral("Notes — Marvolin"));
    }

    void standAlonePageIsPrivateAndOpened()
    {
        SystemOpener opener;
        EditorWindow holder;
        holder.editor->setMode(Editor::Modes::Markdown);
        // Set before the page is ready, and it must still reach the file. The text holds an
        // entity, a Windows line ending, umlauts and a double space, each of which the written
        // page has to treat in its own way.
        holder.editor->setText(QStringLiteral("a &lt; b\r\nGrüße  two"));
        QVERIFY(holder.waitReady());
        const QString file = holder.editor->PrintDocument1(QStringLiteral("<notes>"), Editor::Themes::Chrome, true, false);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        // Neither the group nor others may read the folder around the page, so the masked bits
        // must be 0.
        QCOMPARE(int(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup)), 0);
        QFile page(file);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(page.readAll());
        // The ampersand is escaped, so "&lt;" turns into "&amp;lt;" and shows as typed. CR LF
        // becomes a single LF, and of two spaces the second becomes "&nbsp;" so that HTML does not
        // fold them.
        QVERIFY(content.contains(QStringLiteral("<div id='editor'>a &amp;lt; b\nGr&uuml;&szlig;e &nbsp;two\n</div>")));
        QVERIFY(content.contains(QStringLiteral("<title>&lt;notes&gt;</title>")));
        QVERIFY(content.contains(QStringLiteral("#editor{min-height:100%;height:auto;width:793px;}")));
        QVERIFY(content.contains(QStringLiteral("setMode(\"ace/mode/markdown\")")));
        QVERIFY(content.contains(QStringLiteral("setTheme(\"ace/theme/chrome\")")));
    }
};

MARVOLIN_TEST_MAIN(TestSourcePrinting)
#include "tst_sourceprinting.moc"
