#include "app/app.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "platform/dialogs.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "preview/previewpage.h"
#include "ui/foundation/korvantisystemcolors.h"

#include "systemopener.h"
#include "testenvironment.h"
#include "testhttpserver.h"
#include "testpaths.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// A main window that records the documents the preview's links open.
class RecordingWindow : public QWidget, public MainWindowInterface
{
public:
    static inline QList<QPair<QString, RecordingWindow *>> opened;

    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return nullptr; }
    void NewDocument() override {}
    void OpenDocument(const BookmarkedFolderItem &file, bool) override { opened << qMakePair(file.nativePath(), this); }
    void ReloadHome() override {}
    void ReloadPins() override {}
};

// The shell the previews' links reach; the test case makes it.
App *shell = nullptr;

// The preview with its page messages reachable, and what it raised.
class Viewer : public MarkdownViewer
{
public:
    using MarkdownViewer::cancelLoad;
    using MarkdownViewer::newWindow;

    QList<QJsonArray> trees;
    QList<QPair<QString, QString>> html;
    QStringList sections;
    QList<int> counts;

    Viewer()
    {
        resize(900, 600);
        connect(this, &MarkdownViewer::HeadingsAvailable, this, [this](const QJsonArray &tree) { trees << tree; });
        connect(this, &MarkdownViewer::HTMLReady, this, [this](const QString &id, const QString &text) { html << qMakePair(id, text); });
        connect(this, &MarkdownViewer::ScrollChanged, this, [this](const QString &id) { sections << id; });
        connect(this, &MarkdownViewer::SearchResultsCount, this, [this](int count) { counts << count; });
        // Links open in the shell's main windows, as the program connects them.
        connect(this, &MarkdownViewer::DocumentLinkPressed, shell, &App::openLinkedDocument);
        connect(this, &MarkdownViewer::RecentLinkPressed, shell, &App::openRecentLink);
        show();
    }

    // Heading trees of whole documents (not of a first screen) so far.
    int wholeTrees = 0;

    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override
    {
        if (method == QLatin1String("headings") && parameters.value(1).toBool())
            ++wholeTrees;
        return MarkdownViewer::javaScriptRequest(method, parameters);
    }

    // Shows `markdown` and waits for the heading tree of the whole text.
    QJsonArray showText(const QString &markdown, int timeoutMs = TestEnvironment::waitLimitMs)
    {
        const int before = wholeTrees;
        LoadContent(markdown);
        if (!TestEnvironment::waitFor([&]() { return wholeTrees > before; }, timeoutMs))
            return {QStringLiteral("no heading tree")};
        return trees.last();
    }

    QVariant js(const QString &script) { return executeJavaScriptSync(script, 10000); }
    QString contentHtml() { return js(QStringLiteral("document.getElementById('content').innerHTML")).toString(); }

    // The rendered HTML of every block, those not yet near the part in view
    // included, as the page hands it out for an export.
    QString allHtml()
    {
        const QString id = QStringLiteral("all %1").arg(++m_requests);
        js(QStringLiteral("window.marvolinPreview.sendHtml({id: '%1'})").arg(id));
        if (!TestEnvironment::waitFor([&]() { return !html.isEmpty() && html.last().first == id; }, 30000))
            return QStringLiteral("no HTML");
        return html.last().second;
    }

    // Waits until highlight.js has gone over every code block shown (the
    // page is settled only once it has).
    bool highlighted()
    {
        return TestEnvironment::waitFor([this]() { return js(QStringLiteral("window.marvolinPreview.settled()")).toBool(); });
    }

    // The HTML of every block once each is shown and highlighted (asking for
    // the HTML shows the blocks still waiting, their code not highlighted yet);
    // empty when the page does not settle.
    QString settledHtml()
    {
        allHtml();
        return highlighted() ? allHtml() : QString();
    }

private:
    int m_requests = 0;
};

QJsonArray tree(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// A document long enough that most of its blocks wait out of the page: parts
// with headings (some of one text), paragraphs, lists, tables and code, a
// paragraph in the middle and one at the end.
QString longDocument()
{
    QString markdown = QStringLiteral("# Top\n\n");
    for (int i = 0; markdown.size() < 160 * 1024; ++i) {
        markdown += QStringLiteral("## Part %1\n\nSome text of part %1, with *emphasis* and `code`.\n\n").arg(i);
        if (i % 100 == 50)
            markdown += QStringLiteral("## Again\n\n```js\nlet part%1 = 'far';\n```\n\n- one\n- two\n\n| a | b |\n|---|--:|\n| %1 | x |\n\n"
                                       "    indented code %1\n\n").arg(i);
        if (i == 1500)
            markdown += QStringLiteral("A paragraph in the middle.\n\n");
    }
    return markdown + QStringLiteral("The very last words.\n");
}

// JavaScript: the page's content as a page that shows it all gives it out: a
// heading's anchor without the id of its heading.
const char *contentAsExported = "(() => { const copy = document.getElementById('content').cloneNode(true);"
                                "  copy.querySelectorAll('.header-anchor').forEach(a => a.removeAttribute('id'));"
                                "  return copy.innerHTML; })()";

using TestEnvironment::writeFile;

} // namespace

// The preview offscreen: the page it renders, its updates in place, and what
// it reports, opens and refuses.
class TestMarkdownViewer : public QObject
{
    Q_OBJECT

    App m_shell;
    std::unique_ptr<Viewer> m_shared;
    // The long document, as the preview shows it, and as a page that shows
    // every block at once (one pass): what the acts on the whole document
    // must give.
    std::unique_ptr<Viewer> m_long;
    std::unique_ptr<Viewer> m_onePass;

    Viewer &longViewer()
    {
        if (!m_long) {
            m_long = std::make_unique<Viewer>();
            m_long->setPath(QDir(TestEnvironment::home()).filePath(QStringLiteral("long/long.md")));
            m_long->showText(longDocument());
        }
        return *m_long;
    }

    Viewer &onePassViewer()
    {
        if (!m_onePass) {
            m_onePass = std::make_unique<Viewer>();
            m_onePass->showText(longDocument());
            // A page about to print shows every block; all of them laid out,
            // as a page of one pass lays them out. (It stays about to print:
            // a printed page lets the blocks far from view wait again.)
            m_onePass->js(QStringLiteral("window.dispatchEvent(new Event('beforeprint'));"
                                         "document.head.append(Object.assign(document.createElement('style'), "
                                         "{textContent: '#content > * { content-visibility: visible !important; }'}))"));
            m_onePass->highlighted();
        }
        return *m_onePass;
    }

    // Select All and Copy with the keys, in the preview.
    static void selectAllAndCopy(Viewer &viewer)
    {
        viewer.activateWindow();
        viewer.focusProxy()->setFocus();
        QTest::keyClick(viewer.focusProxy(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(viewer.focusProxy(), Qt::Key_C, Qt::ControlModifier);
    }

    // The number of elements the page shows two screens and more from the
    // part in view.
    static int farShown(Viewer &viewer)
    {
        return viewer.js(QStringLiteral(
            "Array.from(document.getElementById('content').children).filter(e => !e.hasAttribute('aria-hidden') && "
            "(box => box.bottom < -2 * innerHeight || box.top > 3 * innerHeight)(e.getBoundingClientRect())).length")).toInt();
    }

    // The number of blocks of the page still waiting out of it.
    static int waiting(Viewer &viewer)
    {
        return viewer.js(QStringLiteral("document.querySelectorAll('#content > [aria-hidden]').length")).toInt();
    }
    // The page's resources in `folder`, used from now on, with highlighters
    // that hold what they are asked until the page lets them go
    // ("new BroadcastChannel('highlighters').postMessage('go')").
    static bool holdHighlightersBack(const QString &folder)
    {
        const QDir source(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR));
        for (const QString &part : {QStringLiteral("preview"), QStringLiteral("web")}) {
            std::filesystem::copy(QFile::encodeName(source.filePath(part)).toStdString(),
                                  QFile::encodeName(QDir(folder).filePath(part)).toStdString(),
                                  std::filesystem::copy_options::recursive);
        }
        QFile worker(QDir(folder).filePath(QStringLiteral("preview/highlight-worker.js")));
        if (!worker.open(QIODevice::ReadOnly))
            return false;
        const QByteArray held = worker.readAll() + R"(
            (function () {
              const answer = onmessage;
              const asked = [];
              let going = false;
              onmessage = function (event) { if (going) answer(event); else asked.push(event); };
              new BroadcastChannel('highlighters').onmessage = function () { going = true; asked.splice(0).forEach(answer); };
            })();)";
        worker.close();
        writeFile(worker.fileName(), held);
        SpecialFolders::setResources(folder);
        return true;
    }

    // The system's URL opening comes here.
    SystemOpener m_systemOpener{{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")}};

private Q_SLOTS:
    void initTestCase()
    {
        // Nothing reaches the desktop: no session bus, and the system's URL
        // opening goes to the stand-in.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        shell = &m_shell;
        m_shell.setMainWindowFactory([](bool) { return new RecordingWindow(); });
        m_shared = std::make_unique<Viewer>();
        QCOMPARE(m_shared->showText(QStringLiteral("# Start")), tree(R"([{"level":1,"id":"start","text":"Start","children":[]}])"));
    }

    void cleanupTestCase()
    {
        m_shared.reset();
        m_long.reset();
        m_onePass.reset();
        Dialogs::clearResponder();
    }

    void init()
    {
        m_systemOpener.opened.clear();
        RecordingWindow::opened.clear();
    }

    // The preview's pages run in a renderer process apart from the other
    // views' (the editor's among them): a long document's work there holds
    // no typing.
    void previewWorksApart()
    {
        HtmlViewer other;
        other.show();
        other.showPage({QStringLiteral("<html><body>other</body></html>"), QStringLiteral("default-src 'none'"), QString()});
        QVERIFY(TestEnvironment::waitFor([&]() { return other.isShownPageComplete(); }));
        QVERIFY(m_shared->page()->renderProcessPid() > 0);
        QVERIFY(other.page()->renderProcessPid() > 0);
        QVERIFY(other.page()->renderProcessPid() != m_shared->page()->renderProcessPid());
    }

    void headingTree_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QJsonArray>("expected");
        QTest::newRow("levels 1 3 2: one root, two children") << "# A\n\n### B\n\n## C\n" << tree(R"([{"level":1,"id":"a","text":"A","children":[
            {"level":3,"id":"b","text":"B","children":[]},{"level":2,"id":"c","text":"C","children":[]}]}])");
        QTest::newRow("levels 2 1: two roots") << "## A\n\n# B\n" << tree(R"([{"level":2,"id":"a","text":"A","children":[]},
            {"level":1,"id":"b","text":"B","children":[]}])");
        QTest::newRow("inline Markdown rendered, slug from the source") << "# Hello *World* `now`\n"
            << tree(R"([{"level":1,"id":"hello-world-now","text":"Hello World now","children":[]}])");
        QTest::newRow("letters beyond ASCII") << "## Über uns\n\nSetext Заголовок\n===\n"
            << tree(R"([{"level":2,"id":"über-uns","text":"Über uns","children":[]},
                {"level":1,"id":"setext-заголовок","text":"Setext Заголовок","children":[]}])");
        // Repeats are numbered, each its own id, as the export numbers them.
        QTest::newRow("punctuation and duplicates") << "# Q&A: Part 1\n# Intro\n# Intro\n# Intro 1\n"
            << tree(R"([{"level":1,"id":"qa-part-1","text":"Q&A: Part 1","children":[]},
                {"level":1,"id":"intro","text":"Intro","children":[]},{"level":1,"id":"intro-1","text":"Intro","children":[]},
                {"level":1,"id":"intro-1-1","text":"Intro 1","children":[]}])");
        QTest::newRow("names of document properties keep their ids") << "# Title\n## Links\n## Images\n"
            << tree(R"([{"level":1,"id":"title","text":"Title","children":[{"level":2,"id":"links","text":"Links","children":[]},
                {"level":2,"id":"images","text":"Images","children":[]}]}])");
        QTest::newRow("the payload's own id") << "# Raw Markdown Payload\n"
            << tree(R"([{"level":1,"id":"raw-markdown-payload","text":"Raw Markdown Payload","children":[]}])");
        QTest::newRow("after the payload's id, updates still render") << "# After\n"
            << tree(R"([{"level":1,"id":"after","text":"After","children":[]}])");
        // A heading of raw HTML without an id of its own gets its text's slug.
        QTest::newRow("raw HTML heading") << "<h3>Raw</h3>\n" << tree(R"([{"level":3,"id":"raw","text":"Raw","children":[]}])");
        // The text as the page reads it: tags and pictures give none, references
        // their character.
        QTest::newRow("links, pictures, code and references")
            << "## A [link](http://x/?a=1&b=2 \"t>\") ![pic](p.png) **b** ~~c~~\n\n### Fish &amp; Chips &copy; `a < b`\n"
            << tree(R"([{"level":2,"id":"a-linkhttpxa1b2-t-picppng-b-c","text":"A link  b c","children":[
                {"level":3,"id":"fish-amp-chips-copy-a-b","text":"Fish & Chips © a < b","children":[]}]}])");
        // Headings read before their blocks are shown read as the page will
        // show them: the cleaner drops an element whose text looks like markup
        // when a comment inside it does too, alone or inside an open element.
        QTest::newRow("comment that gets its element dropped")
            << "## A <span>x &lt;b <!-- <i> --></span>\n\n<div>\n\n### C <span>y &lt;b <!-- <i> --></span>\n\n</div>\n"
            << tree(R"([{"level":2,"id":"a-x-ltb---","text":"A","children":[{"level":3,"id":"c-y-ltb---","text":"C","children":[]}]}])");
        QTest::newRow("empty text") << "" << QJsonArray();
    }

    void headingTree()
    {
        QFETCH(QString, markdown);
        QFETCH(QJsonArray, expected);
        QCOMPARE(m_shared->showText(markdown), expected);
    }

    void loadOnceThenUpdateInPlace()
    {
        Viewer viewer;
        const QString tricky = QStringLiteral("# One\n\nText </div> <script>window.ran = 1</script> \"quotes\" 'single' &amp; done\n\n"
                                              "| a | b | c |\n|:-:|--:|:--|\n| 1 | 2 | 3 |\n");
        QCOMPARE(viewer.showText(tricky).size(), 1);
        const QUrl page = viewer.url();
        // The payload comes back exactly (once the page has settled: it
        // takes in a change there after showing it); the script never ran;
        // the literal entity reached marked as written.
        const auto payloadText = [&viewer]() {
            return viewer.highlighted() ? viewer.js(QStringLiteral("document.getElementById('raw-markdown-payload').textContent")).toString()
                                        : QStringLiteral("not settled");
        };
        QCOMPARE(payloadText(), tricky);
        QVERIFY(viewer.js(QStringLiteral("window.ran === undefined")).toBool());
        QVERIFY(viewer.js(QStringLiteral("document.querySelector('#content p').textContent.includes('\"quotes\" \\'single\\' & done')")).toBool());
        // Tables get Bootstrap's look and their column alignment.
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('#content td'), cell => cell.className + '@' + "
                                          "cell.parentNode.closest('div').className).join(' ')")).toString(),
                 QStringLiteral("text-center@table-responsive text-end@table-responsive text-start@table-responsive"));
        QVERIFY(viewer.js(QStringLiteral("document.querySelector('table').classList.contains('table-striped')")).toBool());

        const QString second = QStringLiteral("# Two\n\n## Three\n\n```tavlo\ndim x as integer = &hFF ' note\n```\n");
        QCOMPARE(viewer.showText(second),
                 tree(R"([{"level":1,"id":"two","text":"Two","children":[{"level":2,"id":"three","text":"Three","children":[]}]}])"));
        QCOMPARE(viewer.url(), page);
        QCOMPARE(payloadText(), second);
        // The program's own grammar highlights, ignoring letter case.
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('code span'), s => s.className + '=' + s.textContent).join()")).toString(),
                 QStringLiteral("hljs-keyword=dim,hljs-keyword=as,hljs-type=integer,hljs-number=&hFF,hljs-comment=' note"));

        // Line endings reach the page as line feeds; a page that holds
        // another text than the host thinks asks for the whole text.
        viewer.showText(QStringLiteral("# Three\r\n\r\nmore\r\n"));
        QCOMPARE(payloadText(), QStringLiteral("# Three\n\nmore\n"));
        const int reports = viewer.wholeTrees;
        viewer.js(QStringLiteral("window.marvolinPreview.update({content: 'another text, of another length'})"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.wholeTrees > reports; }));
        QCOMPARE(viewer.showText(QStringLiteral("# Four\n")), tree(R"([{"level":1,"id":"four","text":"Four","children":[]}])"));
        QCOMPARE(payloadText(), QStringLiteral("# Four\n"));
        QCOMPARE(viewer.url(), page);
    }

    void updatesMatchAFreshPage()
    {
        const QString start = QStringLiteral(
            "# Guide\n\nIntro with a [reference][ref] and <kbd>Ctrl</kbd>.\n\n```js\nlet a = 1;\n```\n\n"
            "- one\n- two\n\n| x | y |\n|---|--:|\n| 1 | 2 |\n\n## Details\n\nText.\n\n[ref]: https://example.org/a\n");
        QStringList texts{start};
        QString text = start;
        texts << text.replace(QStringLiteral("Text."), QStringLiteral("Text, changed.\n\n### New section"));
        texts << text.replace(QStringLiteral("- two\n"), QStringLiteral("- two\n- three\n\n<div>\n\nopen block\n"));
        texts << text.remove(QStringLiteral("<div>\n\n"));
        texts << text.replace(QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/b"));
        const qsizetype changedReference = texts.size() - 1;
        texts << text.prepend(QStringLiteral("Preface.\n\n")).append(QStringLiteral("\n```\nplain code\n```\n"));
        // Changes whose reach goes beyond their own block: an inline tag left
        // open (the text after it stays unescaped), a line that makes the one
        // before it a table's head, a fence that swallows everything after it
        // and is closed again, a reference definition whose label a change
        // completes several lines away.
        texts << text.replace(QStringLiteral("Preface."), QStringLiteral("Preface <code> left open.\n\nA & B"));
        texts << text.replace(QStringLiteral("Text, changed."), QStringLiteral("a | b\n--|--\nText, changed."));
        texts << text.replace(QStringLiteral("## Details"), QStringLiteral("```\n## Details"));
        texts << text.append(QStringLiteral("```\n\n[multi\nline]: https://example.org/multi\n\nSee [multi line].\n"));
        texts << text.replace(QStringLiteral("[multi\nline]"), QStringLiteral("[multi\n[line]"));
        // A long text arrives in two parts; a change far into it is rendered
        // where it is.
        QString filler;
        for (int i = 0; filler.size() < 80 * 1024; ++i)
            filler += QStringLiteral("Filler paragraph %1 with *emphasis* and `code`.\n\n").arg(i);
        texts << text.prepend(filler);
        texts << text.replace(QStringLiteral("Filler paragraph 1000 "), QStringLiteral("# Heading 1000\n\nFiller "));

        Viewer updated;
        for (qsizetype index = 0; index < texts.size(); ++index) {
            updated.showText(texts.at(index));
            // A changed definition reaches the link that uses it.
            if (index == changedReference)
                QVERIFY(updated.js(QStringLiteral("document.querySelector('#content a[href=\"https://example.org/b\"]') !== null")).toBool());
        }
        QVERIFY(updated.highlighted());
        Viewer fresh;
        const QJsonArray freshTree = fresh.showText(texts.last());
        QVERIFY(fresh.highlighted());
        QCOMPARE(updated.trees.last(), freshTree);
        QCOMPARE(updated.allHtml(), fresh.allHtml());
    }

    // Changes whose reach crosses blocks, made one after the other through the
    // control's own route, each compared with the same text rendered afresh:
    // those whose raw HTML or code the page takes in across blocks. (The
    // renderer's own share of these, and the changes that only it sees, are
    // tested under Node: tests/preview/renderer.)
    void incrementalRenderingEqualsOnePass_data()
    {
        QTest::addColumn<QStringList>("texts");
        // An inline <a> left open keeps the text after it in a link (no
        // automatic links), but a link or picture written in Markdown ends
        // that; an inline <code> left open keeps it unescaped.
        const QString openLink = QStringLiteral("Open <a href=\"/y\"> then [a link](/u).\n\nTwo.\n\nThree.\n\nFour http://example.com/ here.\n");
        QTest::newRow("link state across blocks") << QStringList{
            openLink, QString(openLink).replace(QStringLiteral("Four"), QStringLiteral("4")),
            QString(openLink).replace(QStringLiteral("[a link](/u)"), QStringLiteral("![a picture](/p.png)")).replace(QStringLiteral("Four"), QStringLiteral("4")),
            QString(openLink).remove(QStringLiteral(" then [a link](/u)")).replace(QStringLiteral("Four"), QStringLiteral("4")),
            QString(openLink).replace(QStringLiteral("<a href=\"/y\">"), QStringLiteral("<code>")).replace(QStringLiteral("Four"), QStringLiteral("Four & 4"))};
        // An element that raw HTML leaves open takes the blocks after it in,
        // also as they change inside it, and until the end once it is never
        // closed.
        const QString details = QStringLiteral("Before.\n\n<details>\n<summary>More</summary>\n\nInside *one*.\n\n## Inside\n\n"
                                               "</details>\n\nAfter.\n\n## After\n");
        QTest::newRow("element open across blocks") << QStringList{
            details, QString(details).replace(QStringLiteral("*one*"), QStringLiteral("*one*, changed\n\nand two")),
            QString(details).remove(QStringLiteral("</details>\n\n")), QString(details).replace(QStringLiteral("Before."), QStringLiteral("<div>\n\nBefore.")),
            details};
        // A change inside such an element takes its headings in anew: those
        // that repeat a text keep the numbers of their ids.
        const QString repeated = QStringLiteral("## Inside\n\n<details>\n<summary>More</summary>\n\nInside *one*.\n\n## Inside\n\n"
                                                "## Inside\n\n</details>\n\n## Inside\n");
        QTest::newRow("repeated headings in an element taken in anew") << QStringList{
            repeated, QString(repeated).replace(QStringLiteral("*one*"), QStringLiteral("*one*, changed")),
            QString(repeated).replace(QStringLiteral("## Inside\n\n</details>"), QStringLiteral("## Inside\n\nMore.\n\n</details>"))};
        // A change too long for one message of the renderer comes in parts:
        // one that closes the element, many blocks, and one that opens it
        // again, which takes in the rest of the element as it was.
        QString many;
        for (int i = 0; many.size() < 100 * 1024; ++i)
            many += QStringLiteral("Pasted paragraph %1 with *emphasis*.\n\n").arg(i);
        const QString closedEarly = QString(details).replace(
            QStringLiteral("Inside *one*.\n\n"), QStringLiteral("Inside *one*.\n\n</details>\n\n") + many + QStringLiteral("<details>\n\n"));
        QTest::newRow("long change inside an open element") << QStringList{details, closedEarly, details};
        // A long cut that takes a link left open with it: the blocks after it
        // are lexed otherwise (their addresses become links), up to the first
        // link written in Markdown, where the lexer is back in step.
        const QString rest = QStringLiteral("Four http://example.com/ here.\n\nFive http://example.org/.\n\n"
                                            "Six [a link](/u) ends it.\n\nSeven http://example.net/.\n");
        QTest::newRow("long cut out of a link left open") << QStringList{
            QStringLiteral("One.\n\nOpen <a href=\"/y\"> here.\n\n") + many + rest, QStringLiteral("One.\n\n") + rest};
        // Elements never closed keep units open from one message of the
        // renderer to the next, each as far as a unit reaches: a long
        // document opened with them, a long paste that brings them, and the
        // same document with its end cut off, rendered again.
        QString neverClosed = QStringLiteral("Before.\n\n");
        for (int i = 0; neverClosed.size() < 200 * 1024; ++i) {
            if (i % 40 == 0)
                neverClosed += QStringLiteral("<div class=\"open\">\n\n");
            neverClosed += QStringLiteral("## Part %1\n\nParagraph %1 with *emphasis* and <b>bold</b>.\n\n").arg(i);
        }
        QTest::newRow("element left open across messages") << QStringList{
            QStringLiteral("Short.\n"), neverClosed, QString(details).insert(details.indexOf(QStringLiteral("After.")), neverClosed),
            neverClosed.left(neverClosed.size() / 2)};
        // A long paste whose code blocks stand far from the part in view: they
        // are highlighted once shown, as a fresh page's are.
        const QString named = QStringLiteral("See [late] here.\n\n```\nfenced\n```\n\nTwo.\n\nThree.\n");
        const qsizetype middle = named.indexOf(QStringLiteral("Two."));
        QString withCode;
        for (int i = 0; withCode.size() < 200 * 1024; ++i)
            withCode += QStringLiteral("Pasted %1.\n\n").arg(i) + (i % 50 == 0 ? QStringLiteral("    let x = %1;\n    x += 1;\n\n").arg(i) : QString());
        QTest::newRow("long paste holding code") << QStringList{named, QString(named).insert(middle, withCode)};
    }

    void incrementalRenderingEqualsOnePass()
    {
        QFETCH(QStringList, texts);
        Viewer updated;
        for (qsizetype index = 0; index < texts.size(); ++index) {
            const QJsonArray tree = updated.showText(texts.at(index));
            Viewer fresh;
            QCOMPARE(tree, fresh.showText(texts.at(index)));
            QVERIFY(updated.highlighted() && fresh.highlighted());
            const QString html = updated.settledHtml();
            QVERIFY(!html.isEmpty());
            QCOMPARE(html, fresh.settledHtml());
            // Each heading shown carries an id of its own, the one the tree
            // gave it.
            QStringList treeIds;
            const std::function<void(const QJsonArray &)> collect = [&](const QJsonArray &nodes) {
                for (const QJsonValue &node : nodes) {
                    treeIds << node[QLatin1String("id")].toString();
                    collect(node[QLatin1String("children")].toArray());
                }
            };
            collect(tree);
            const QStringList shownIds = updated.js(QStringLiteral(
                "Array.from(document.querySelectorAll('#content :is(h1, h2, h3, h4, h5, h6)'), h => h.id)")).toStringList();
            QCOMPARE(QSet<QString>(shownIds.cbegin(), shownIds.cend()).size(), shownIds.size());
            for (const QString &id : shownIds)
                QVERIFY2(treeIds.contains(id), qPrintable(id));
        }
    }

    // Code in a language beyond the common ones, and code whose language is
    // to be guessed, is highlighted too, with the grammars loaded for it; so
    // is code that comes after the highlighter, idle, was ended.
    void codeInAnyLanguage()
    {
        const QString highlightedCode = QStringLiteral("Array.from(document.querySelectorAll('#content pre code'), code => "
                                                       "code.classList.contains('hljs') && code.querySelector('span') !== null).join()");
        Viewer viewer;
        viewer.showText(QStringLiteral("```haskell\nmain = putStrLn \"hi\"\n```\n\n```\nSELECT name FROM users WHERE id = 1;\n```\n\n"
                                       "```js\nlet a = 1;\n```\n"));
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(highlightedCode).toString(), QStringLiteral("true,true,true"));

        Viewer resting;
        const QString common = QStringLiteral("```js\nlet a = 1;\n```\n");
        resting.showText(common);
        QVERIFY(resting.highlighted());
        QTest::qWait(1500); // longer than a highlighter with the common grammars alone is kept idle
        resting.showText(common + QStringLiteral("\n```python\ndef f(): return 2\n```\n"));
        QVERIFY(resting.highlighted());
        QCOMPARE(resting.js(highlightedCode).toString(), QStringLiteral("true,true"));
    }

    // JavaScript and HTML, which embed other grammars, are highlighted with
    // the common grammars alone: the page does not fetch every grammar for
    // them.
    void commonCodeNeedsNoMoreGrammars()
    {
        Viewer viewer;
        viewer.showText(QStringLiteral("```mjs\nconst a = html`<p>${b}</p>`;\n```\n\n```html\n<script>let c = 1;</script>\n```\n"));
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(QStringLiteral("document.querySelectorAll('#content pre code.hljs').length + ':' + "
                                          "document.querySelectorAll('script[src*=\"grammars\"]').length")).toString(),
                 QStringLiteral("2:0"));
    }

    // Only the code blocks the renderer made are highlighted: code that a
    // document's own HTML holds (a span inside a <pre> it leaves open) stays
    // as written.
    void onlyRenderedCodeIsHighlighted()
    {
        Viewer viewer;
        viewer.showText(QStringLiteral("Para <pre>x\n\nA paragraph holding `span` code.\n\n```js\nlet a = 1;\n```\n"));
        QVERIFY(viewer.highlighted());
        const QString codes = QStringLiteral("Array.from(document.querySelectorAll('#content code'), code => "
                                             "code.textContent.trim() + ':' + code.classList.contains('hljs') + ':' + code.children.length).join()");
        QCOMPARE(viewer.js(codes).toString(), QStringLiteral("span:false:0,let a = 1;:true:2"));
    }

    void search()
    {
        Viewer viewer;
        viewer.showText(QStringLiteral("# alpha\n\nalpha beta gamma, and alpha again.\n\nbeta alone, zeta.\n"));
        const auto searchFor = [&](const QString &keywords) {
            const qsizetype before = viewer.counts.size();
            viewer.Search(keywords);
            return TestEnvironment::waitFor([&]() { return viewer.counts.size() > before; }) ? viewer.counts.last() : -1;
        };
        const QString hits = QStringLiteral("Array.from(document.getElementsByClassName('search-match'), "
                                            "hit => hit.className + ':' + hit.textContent).join('|')");
        QCOMPARE(searchFor(QStringLiteral("alpha")), 3);
        QCOMPARE(viewer.js(hits).toString(), QStringLiteral("search-match search-match-0:alpha|search-match search-match-1:alpha|"
                                                            "search-match search-match-2:alpha"));
        // Each word is a phrase of its own; a blank after the comma stays.
        QCOMPARE(searchFor(QStringLiteral("beta gamma")), 1);
        QCOMPARE(searchFor(QStringLiteral("zeta,gamma")), 2);
        QCOMPARE(searchFor(QStringLiteral("zeta, gamma")), 2);
        QCOMPARE(viewer.js(hits).toString(), QStringLiteral("search-match search-match-0: gamma|search-match search-match-1:zeta"));
        QCOMPARE(searchFor(QStringLiteral("nothing")), 0);

        QCOMPARE(searchFor(QStringLiteral("alpha")), 3);
        viewer.SearchClear();
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(hits).toString().isEmpty(); }));
        QCOMPARE(viewer.counts.size(), 6);
    }

    // Hits too many to mark in one slice are all marked in the blocks shown:
    // the first at once, the others in the slices after it.
    void everyHitShownIsMarked()
    {
        Viewer viewer;
        const QString paragraph = QStringLiteral("alpha beta ").repeated(3000) + QStringLiteral("\n\n");
        viewer.showText(QStringLiteral("# alpha\n\n") + paragraph.repeated(3));
        const qsizetype before = viewer.counts.size();
        viewer.Search(QStringLiteral("alpha"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.counts.size() > before; }));
        QCOMPARE(viewer.counts.last(), 9001);
        const QString shownAllMarked = QStringLiteral(
            "(() => { const shown = Array.from(document.querySelectorAll('#content > h1, #content > p'));"
            "  return shown.length >= 3 && shown.every(block => block.getElementsByClassName('search-match').length"
            "    === block.textContent.split('alpha').length - 1); })()");
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(shownAllMarked).toBool(); }));
        QCOMPARE(viewer.js(QStringLiteral("document.querySelector('.search-match-0').parentElement.nodeName")).toString(),
                 QStringLiteral("H1"));
    }

    void htmlExport()
    {
        Viewer viewer;
        viewer.ToHTML(QStringLiteral("early"));
        QCOMPARE(viewer.html, (QList<QPair<QString, QString>>{{QStringLiteral("early"), QString()}}));
        viewer.showText(QStringLiteral("# Export\n\nSome *text*.\n"));
        // No document file: still nothing to export.
        viewer.ToHTML(QStringLiteral("no file"));
        QCOMPARE(viewer.html.last(), qMakePair(QStringLiteral("no file"), QString()));

        viewer.setPath(QDir(TestEnvironment::home()).filePath(QStringLiteral("export.md")));
        viewer.ToHTML(QStringLiteral("r1"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.html.size() == 3; }));
        QCOMPARE(viewer.html.last().first, QStringLiteral("r1"));
        // The content as a page that showed it in one piece holds it, but for
        // the id a heading's anchor shares with its heading on screen.
        QCOMPARE(viewer.html.last().second,
                 QStringLiteral("<h1 class=\"mt-4 mb-3 border-bottom pb-1 heading-node\" id=\"export\">Export<a aria-hidden=\"true\" "
                                "class=\"header-anchor text-decoration-none\" href=\"#export\"><i class=\"bi bi-link-45deg\"></i></a></h1>\n"
                                "<p>Some <em>text</em>.</p>\n"));

        // Every id of the export names one element: headings of one text and
        // ids the document repeats are numbered, each anchor leading to its
        // own heading.
        viewer.showText(QStringLiteral("# Usage\n\n## Example\n\n## Example\n\n<p id=\"example\">p</p>\n\n## Example-1\n"));
        viewer.ToHTML(QStringLiteral("r2"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.html.size() == 4; }));
        const QString exported = viewer.html.last().second;
        QStringList ids;
        static const QRegularExpression idAttribute(QStringLiteral(" id=\"([^\"]*)\""));
        for (auto match = idAttribute.globalMatch(exported); match.hasNext();)
            ids << match.next().captured(1);
        QCOMPARE(ids, (QStringList{"usage", "example", "example-1", "example-2", "example-1-1"}));
        QVERIFY(exported.contains(QLatin1String("id=\"example-1\">Example<a aria-hidden=\"true\" "
                                                "class=\"header-anchor text-decoration-none\" href=\"#example-1\">")));
        // The page's elements carry the same ids.
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('#content [id]:not(.header-anchor)'), e => e.id)"))
                     .toStringList(),
                 ids);

        // Asked for at once, the export of a long document holds every block,
        // as a page that showed them all in one pass holds them: its code
        // highlighted, the repeated headings numbered.
        Viewer &shown = longViewer();
        QVERIFY(waiting(shown) > 0);
        const QString all = shown.allHtml();
        const QString onePass = onePassViewer().js(QString::fromLatin1(contentAsExported)).toString();
        QVERIFY(onePass.contains(QLatin1String("<span class=\"hljs-keyword\">let</span> part1450")));
        QVERIFY(onePass.contains(QLatin1String("id=\"again-14\"")));
        QCOMPARE(all.size(), onePass.size());
        QCOMPARE(all, onePass);
    }

    // The page follows the program's own appearance from the start and on
    // every change, code colours included, whatever the engine thinks of the
    // desktop's.
    void followsTheProgramsAppearance()
    {
        KorvantiColors::MacOS::setDarkModeOverride(true);
        Viewer viewer;
        viewer.showText(QStringLiteral("# Dark\n\n```js\nlet a = 1;\n```\n"));
        const QString look = QStringLiteral(
            "document.documentElement.getAttribute('data-bs-theme') + ' ' + getComputedStyle(document.body).backgroundColor + ' '"
            " + Array.from(document.querySelectorAll('link[href*=\"highlightjs\"]'), l => l.media).join()");
        QCOMPARE(viewer.js(look).toString(), QStringLiteral("dark rgb(33, 37, 41) not all,all"));
        KorvantiColors::MacOS::setDarkModeOverride(false);
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(look).toString() == QLatin1String("light rgb(255, 255, 255) all,not all"); }));
        // On paper the page is light, and goes back after.
        KorvantiColors::MacOS::setDarkModeOverride(true);
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(look).toString().startsWith(QLatin1String("dark ")); }));
        viewer.js(QStringLiteral("window.dispatchEvent(new Event('beforeprint'))"));
        QVERIFY(viewer.js(look).toString().startsWith(QLatin1String("light rgb(255, 255, 255)")));
        viewer.js(QStringLiteral("window.dispatchEvent(new Event('afterprint'))"));
        QVERIFY(viewer.js(look).toString().startsWith(QLatin1String("dark ")));
        KorvantiColors::MacOS::setDarkModeOverride(std::nullopt);
    }

    void printToPdf()
    {
        Viewer viewer;
        viewer.showText(QStringLiteral("# Printed\n\nA page worth printing.\n"));
        const QString pdf = QDir(TestEnvironment::home()).filePath(QStringLiteral("out/preview.pdf"));
        QDir().mkpath(QFileInfo(pdf).path());
        QList<Dialogs::FileRequest> requests;
        QString answer;
        Dialogs::Responder responder;
        responder.saveFile = [&](const Dialogs::FileRequest &request) { requests << request; return answer; };
        Dialogs::setResponder(responder);

        // Cancelled: nothing written, nothing revealed.
        viewer.PrintToPDF();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().title, QStringLiteral("Save PDF"));
        QCOMPARE(requests.first().suggestedName, QStringLiteral("file.pdf"));
        QCOMPARE(requests.first().filters.first().extensions, QStringList{QStringLiteral(".pdf")});
        QTest::qWait(300);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(m_systemOpener.opened.isEmpty());

        // Chosen: written, then revealed.
        answer = pdf;
        viewer.PrintToPDF();
        QVERIFY(TestEnvironment::waitFor([&]() { return !m_systemOpener.opened.isEmpty(); }, 30000));
        QCOMPARE(m_systemOpener.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(pdf).path())});
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("%PDF"));
        file.close();

        // A file that cannot be written is shown to the reader, not revealed.
        QList<Dialogs::Message> messages;
        responder.message = [&](const Dialogs::Message &message) { messages << message; return Dialogs::Button::Action; };
        Dialogs::setResponder(responder);
        m_systemOpener.opened.clear();
        answer = QDir(TestEnvironment::home()).filePath(QStringLiteral("missing/folder/x.pdf"));
        viewer.PrintToPDF();
        QVERIFY(TestEnvironment::waitFor([&]() { return !messages.isEmpty(); }, 30000));
        QVERIFY(messages.first().message.contains(QLatin1String("x.pdf")));
        QVERIFY(m_systemOpener.opened.isEmpty());

        // A code line far wider than the page wraps onto further pages
        // instead of running off the edge of the first.
        QVERIFY(viewer.showText(QStringLiteral("# Wide\n\n```\n") + QString(6000, QLatin1Char('x')) + QStringLiteral("\n```\n")).size() == 1);
        answer = pdf;
        viewer.PrintToPDF();
        QVERIFY(TestEnvironment::waitFor([&]() { return !m_systemOpener.opened.isEmpty() || messages.size() > 1; }, 120000));
        QCOMPARE(messages.size(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qsizetype pages = file.readAll().count("/Type /Page\n");
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        Dialogs::clearResponder();
    }

    // A printed page holds every block, those the reader never scrolled to
    // included.
    void printsEveryBlock()
    {
        QString markdown;
        for (int i = 0; markdown.size() < 160 * 1024; ++i) {
            markdown += QStringLiteral("## Part %1\n\nSome text of part %1.\n\n").arg(i);
            if (i == 1500)
                markdown += QStringLiteral("A paragraph in the middle.\n\n");
        }
        // Code at the end, whose language the highlighter guesses (trying
        // every grammar), still being highlighted when the print is asked for.
        for (int block = 0; block < 12; ++block) {
            markdown += QStringLiteral("```\n");
            for (int line = 0; line < 60; ++line)
                markdown += QStringLiteral("fn step_%1_%2(x: &mut Vec<u8>) -> Option<usize> { x.push(%2); Some(x.len()) }\n").arg(block).arg(line);
            markdown += QStringLiteral("```\n\n");
        }
        Viewer viewer;
        viewer.showText(markdown);
        const QString middle = QStringLiteral("document.getElementById('content').textContent.includes('A paragraph in the middle.')");
        QVERIFY(!viewer.js(middle).toBool());
        // What the page holds when it is printed: every block, its code
        // highlighted.
        viewer.js(QStringLiteral("window.addEventListener('beforeprint', () => { window.printed = "
                                 "document.querySelectorAll('#content pre code').length + ' ' "
                                 "+ document.querySelectorAll('#content pre code.hljs').length; })"));
        const QString pdf = QDir(TestEnvironment::home()).filePath(QStringLiteral("every-block.pdf"));
        QSignalSpy printed(&viewer, &HtmlViewer::printFinished);
        viewer.printWhenReady([&viewer, pdf]() { viewer.printPageToPdf(pdf); });
        QVERIFY(printed.wait(60000));
        QVERIFY(printed.first().first().toBool());
        QCOMPARE(viewer.js(QStringLiteral("window.printed")).toString(), QStringLiteral("12 12"));
        // Once printed, the blocks far from view wait again.
        QVERIFY(!viewer.js(middle).toBool());
        QVERIFY(waiting(viewer) > 0);
    }

    // A print waiting for the page (its code to be highlighted) is called off
    // by its note's Cancel, or by Escape: nothing is written or revealed, no
    // failure is told, and the blocks far from view wait again.
    void printCanBeCancelled()
    {
        QTemporaryDir installed;
        QVERIFY(holdHighlightersBack(installed.path()));
        const auto restore = qScopeGuard([]() { SpecialFolders::setResources(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR)); });
        const QString pdf = QDir(TestEnvironment::home()).filePath(QStringLiteral("cancelled.pdf"));
        QList<Dialogs::Message> messages;
        Dialogs::Responder responder;
        responder.saveFile = [&](const Dialogs::FileRequest &) { return pdf; };
        responder.message = [&](const Dialogs::Message &message) { messages << message; return Dialogs::Button::Action; };
        Dialogs::setResponder(responder);
        const auto answered = qScopeGuard([]() { Dialogs::clearResponder(); });

        QWidget window;
        auto *viewer = new Viewer;
        viewer->setParent(&window);
        window.show();
        viewer->showText(longDocument());
        QSignalSpy finished(viewer, &HtmlViewer::printFinished);
        for (const bool escape : {false, true}) {
            viewer->PrintToPDF();
            QProgressDialog *note = window.findChild<QProgressDialog *>();
            QVERIFY(note != nullptr);
            // The page shows every block for the print, its code waiting.
            QVERIFY(TestEnvironment::waitFor([&]() { return waiting(*viewer) == 0; }));
            if (escape)
                QTest::keyClick(note, Qt::Key_Escape);
            else
                note->findChild<QPushButton *>()->click();
            QCOMPARE(finished.size(), escape ? 2 : 1);
            QCOMPARE(finished.last(), (QVariantList{false, QString()}));
            QVERIFY(TestEnvironment::waitFor([&]() { return waiting(*viewer) > 0; }));
            QVERIFY(TestEnvironment::waitFor([&]() { return window.findChild<QProgressDialog *>() == nullptr; }));
        }
        viewer->js(QStringLiteral("new BroadcastChannel('highlighters').postMessage('go')"));
        QVERIFY(viewer->highlighted());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(messages.isEmpty());
        QVERIFY(m_systemOpener.opened.isEmpty());
        QCOMPARE(finished.size(), 2);
    }

    // Blocks far from the part in view wait again once a print is over, and
    // once the reader stops after going through a long stretch of the
    // document; a selection stays whole, the reader's place is kept, and the
    // blocks come back as the reader goes to them.
    void farBlocksWaitAgain_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("after a print") << true;
        QTest::newRow("after reading") << false;
    }
    void farBlocksWaitAgain()
    {
        QFETCH(bool, printed);
        Viewer viewer;
        viewer.showText(longDocument());
        QVERIFY(viewer.highlighted());
        const QString selectAll = QStringLiteral("document.getSelection().selectAllChildren(document.getElementById('content'))");
        const QString selected = QStringLiteral("document.getSelection().toString().length");
        const QString nudge = QStringLiteral("window.scrollBy(0, -1)");
        const QString afterPrint = QStringLiteral("window.dispatchEvent(new Event('afterprint'))");
        // A selection keeps every block shown: one made before the print
        // ends stays whole, and so does one the reader holds while going
        // through the document and stopping.
        if (printed) {
            viewer.js(QStringLiteral("window.dispatchEvent(new Event('beforeprint'))"));
            QVERIFY(TestEnvironment::waitFor([&]() { return waiting(viewer) == 0; }));
            viewer.js(selectAll);
        } else {
            viewer.js(selectAll);
            for (int tenth = 9; tenth >= 1; --tenth) {
                viewer.js(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight * %1 / 10)").arg(tenth));
                QTest::qWait(100);
                QVERIFY(viewer.highlighted());
            }
        }
        const int whole = viewer.js(selected).toInt();
        viewer.js(printed ? afterPrint : nudge);
        QTest::qWait(printed ? 0 : 1500);
        QCOMPARE(viewer.js(selected).toInt(), whole);
        const int far = farShown(viewer);
        QVERIFY2(far > 1000, qPrintable(QString::number(far)));
        viewer.js(QStringLiteral("document.getSelection().removeAllRanges()"));

        // Without one, the blocks far from view wait again (a run next to
        // those near comes back at once), and the first heading in view keeps
        // its place.
        const QString inView = QStringLiteral("Array.from(document.querySelectorAll('#content > h2'))"
                                              ".find(h => h.getBoundingClientRect().top >= 0).id");
        const QString id = viewer.js(inView).toString();
        QVERIFY(!id.isEmpty());
        const QString top = QStringLiteral("Math.round(document.getElementById('%1').getBoundingClientRect().top)").arg(id);
        if (!printed)
            viewer.js(nudge);
        const int before = viewer.js(top).toInt();
        viewer.js(printed ? afterPrint : nudge);
        QVERIFY(TestEnvironment::waitFor([&]() { return farShown(viewer) < far / 10; }));
        QVERIFY(waiting(viewer) > 10);
        const int after = viewer.js(top).toInt();
        QVERIFY2(qAbs(after - before) <= 2 + (printed ? 0 : 1), qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        // They come back as the reader goes to them.
        viewer.js(QStringLiteral("window.scrollTo(0, 0)"));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("!!document.getElementById('part-3')")).toBool();
        }));
    }

    // Select All takes in every block shown, and the engine lays each one
    // out for it: those far from the part in view wait again first, and the
    // selection still takes in the whole content. (The runs at the two edges
    // of the part kept may come back at once: their stands end at the edge
    // of the page's reach, and the engine's scroll anchoring can move the
    // view a little after the page kept the reader's place.)
    void selectAllLetsFarBlocksWaitFirst()
    {
        Viewer viewer;
        viewer.showText(longDocument());
        QVERIFY(viewer.highlighted());
        for (int tenth = 1; tenth <= 9; tenth += 2) {
            viewer.js(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight * %1 / 10)").arg(tenth));
            QVERIFY(viewer.highlighted());
        }
        const int far = farShown(viewer);
        QVERIFY2(far > 100, qPrintable(QString::number(far)));
        viewer.page()->triggerAction(QWebEnginePage::SelectAll);
        QVERIFY(TestEnvironment::waitFor([&]() { return !viewer.js(QStringLiteral("document.getSelection().isCollapsed")).toBool(); }));
        const int left = farShown(viewer);
        QVERIFY2(left < far / 4, qPrintable(QStringLiteral("%1 of %2").arg(left).arg(far)));
        QGuiApplication::clipboard()->clear();
        viewer.page()->triggerAction(QWebEnginePage::Copy);
        QVERIFY(TestEnvironment::waitFor([]() {
            return QGuiApplication::clipboard()->text().endsWith(QLatin1String("The very last words."));
        }));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QLatin1String("Top")));
    }

    // A search of a long document counts every hit a page that showed every
    // block would mark, without showing them all; each hit is marked once
    // its block is shown, highlighted code included, with the number that
    // page would give it, and the steps to one far below land on it.
    void searchOfALongDocument()
    {
        Viewer &viewer = longViewer();
        const qsizetype before = viewer.counts.size();
        viewer.Search(QStringLiteral("part 1,again,far"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.counts.size() > before; }));
        Viewer &onePass = onePassViewer();
        onePass.js(QStringLiteral("new Mark(document.getElementById('content')).mark(['part 1', 'again', 'far'], {element: 'span', "
                                  "className: 'one-pass', separateWordSearch: false})"));
        const QStringList onePassHits = onePass.js(QStringLiteral(
            "Array.from(document.getElementsByClassName('one-pass'), hit => hit.textContent + (hit.closest('code') ? ' in code' : ''))"))
            .toStringList();
        const qsizetype marked = onePassHits.size();
        onePass.js(QStringLiteral("new Mark(document.getElementById('content')).unmark()"));
        QVERIFY(marked > 1000);
        QVERIFY(onePassHits.contains(QLatin1String("far in code")));
        QCOMPARE(viewer.counts.last(), marked);
        QVERIFY(waiting(viewer) > 0);
        const QString inView = QStringLiteral("(() => { const box = document.getElementsByClassName('search-match-%1')[0]"
                                              "?.getBoundingClientRect(); return box !== undefined && box.top >= 0 "
                                              "&& box.bottom <= window.innerHeight; })()");
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(inView.arg(0)).toBool(); }));
        for (const int index : {int(marked) - 1, int(marked) / 2}) {
            viewer.ScrollTo(index);
            QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(inView.arg(index)).toBool(); }));
        }
        QVERIFY(viewer.highlighted());
        const QStringList shown = viewer.js(QStringLiteral(
            "Array.from(document.getElementsByClassName('search-match'), hit => /search-match-(\\d+)/.exec(hit.className)[1] + ' '"
            " + hit.textContent + (hit.closest('code') ? ' in code' : ''))")).toStringList();
        QVERIFY(shown.filter(QStringLiteral("in code")).size() > 1);
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('#content code')).filter(code => "
                                          "code.textContent.includes('far') && !code.querySelector('.search-match')).length")).toInt(), 0);
        for (const QString &hit : shown) {
            const qsizetype number = hit.section(QLatin1Char(' '), 0, 0).toLongLong();
            QCOMPARE(hit.section(QLatin1Char(' '), 1), onePassHits.value(number));
        }
        viewer.SearchClear();
        viewer.js(QStringLiteral("window.scrollTo(0, 0)"));
    }

    // A clear, or a new search, wins over the search before it, however
    // soon it comes: while words are typed, the page shows no hits of an
    // earlier text, and a clear leaves none.
    void searchThenClear()
    {
        Viewer &viewer = longViewer();
        const QString shownHits = QStringLiteral("Array.from(new Set(Array.from(document.getElementsByClassName('search-match'), "
                                                 "hit => hit.textContent.toLowerCase()))).join()");
        const qsizetype before = viewer.counts.size();
        viewer.Search(QStringLiteral("some"));
        viewer.SearchClear();
        // The search, had the clear not ended it, would have run once its
        // timer fired and the copies it waits for were made: before an
        // export asked for after that timer, which waits for the same copies.
        viewer.js(QStringLiteral("window.searchTimerPassed = false; setTimeout(() => { window.searchTimerPassed = true; }, 100)"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(QStringLiteral("window.searchTimerPassed")).toBool(); }));
        viewer.ToHTML(QStringLiteral("after the clear"));
        QVERIFY(TestEnvironment::waitFor([&]() { return !viewer.html.isEmpty() && viewer.html.last().first == QLatin1String("after the clear"); }));
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(shownHits).toString(), QString());
        QCOMPARE(viewer.counts.size(), before);

        for (const QString &typed : {QStringLiteral("p"), QStringLiteral("pa"), QStringLiteral("par"), QStringLiteral("part 14")}) {
            viewer.Search(typed);
            QCOMPARE(viewer.js(shownHits).toString(), QString());
        }
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.counts.size() > before; }));
        QCOMPARE(viewer.counts.size(), before + 1);
        QCOMPARE(viewer.js(shownHits).toString(), QStringLiteral("part 14"));
        viewer.SearchClear();
        QCOMPARE(viewer.js(shownHits).toString(), QString());
        viewer.js(QStringLiteral("window.scrollTo(0, 0)"));
    }

    // Select All and Copy in the preview put the whole document on the
    // clipboard, those blocks still waiting out of the page included, as text
    // (as a page that showed them all reads) and as HTML.
    void copyAll()
    {
        Viewer &viewer = longViewer();
        QVERIFY(waiting(viewer) > 0);
        QGuiApplication::clipboard()->clear();
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        viewer.js(QStringLiteral("document.getSelection().removeAllRanges()"));
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY(text.contains(QLatin1String("A paragraph in the middle.")));
        QVERIFY(text.endsWith(QLatin1String("The very last words.")));
        const QString read = onePassViewer().js(QStringLiteral("document.getElementById('content').innerText")).toString().trimmed();
        qsizetype differ = 0;
        while (differ < std::min(text.size(), read.size()) && text.at(differ) == read.at(differ))
            ++differ;
        QVERIFY2(text == read, qPrintable(QStringLiteral("at %1: [%2] and [%3]").arg(differ)
                                              .arg(text.mid(differ - 60, 120), read.mid(differ - 60, 120))));
        const QString html = QGuiApplication::clipboard()->mimeData()->html();
        QVERIFY(html.contains(QLatin1String("<p>A paragraph in the middle.</p>")));
        QVERIFY(html.contains(QLatin1String("<span class=\"hljs-keyword\">let</span> part1450")));
    }

    // The text copied is the text the page shows (its innerText), where the
    // page's own walk of the tags once read otherwise.
    void copiedAsThePageReadsIt_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("a line break in a table cell") << "| a | b |\n|---|---|\n| one<br> two | x<br>y |\n| <br> z | w |\n";
        QTest::newRow("pictures beside text") << "![p](p.png) after\n\nNext ![p](p.png) and ![q](q.png) end\n\n![only](o.png)\n";
        QTest::newRow("task boxes") << "- [ ] open task\n- [x] done task\n\n| [ ] | b |\n|---|---|\n| c | d |\n";
        QTest::newRow("hidden raw HTML")
            << "Shown.\n\n<div style=\"display:none\">Hidden text</div>\n\n<p hidden>Also hidden</p>\n\n"
               "<span style=\"display: none\">hidden span</span> shown span\n\nShown too.\n";
    }

    void copiedAsThePageReadsIt()
    {
        QFETCH(QString, markdown);
        Viewer viewer;
        viewer.showText(markdown);
        QVERIFY(viewer.highlighted());
        // The keys reach a page that has the focus.
        viewer.activateWindow();
        viewer.focusProxy()->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(QStringLiteral("document.hasFocus()")).toBool(); }));
        QGuiApplication::clipboard()->clear();
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 viewer.js(QStringLiteral("document.getElementById('content').innerText")).toString());
    }

    // A copy made before the page has all of the document comes once it has,
    // unless something else was copied meanwhile: that stays.
    void copyAllThenCopyElsewhere()
    {
        Viewer viewer;
        viewer.showText(longDocument());
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() {
            const QMimeData *held = QGuiApplication::clipboard()->mimeData();
            return held != nullptr && held->html().contains(QLatin1String("marvolin-copy"));
        }));
        QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
        // An export waits for the copies too, and comes after the late copy.
        QVERIFY(viewer.allHtml().contains(QLatin1String("A paragraph in the middle.")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied elsewhere"));
    }

    // Copying all while the document is still coming copies all of it, once
    // it has come: not the text shown before, nor the part come so far.
    void copyAllWhileTheTextComes()
    {
        Viewer viewer;
        viewer.showText(QStringLiteral("# Before\n\nThe text shown before.\n"));
        QGuiApplication::clipboard()->clear();
        viewer.LoadContent(longDocument());
        // The page has the new text once a script sent after it has run.
        viewer.js(QStringLiteral("0"));
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(text.startsWith(QLatin1String("Top")) && text.endsWith(QLatin1String("The very last words.")), qPrintable(text.left(200)));
    }

    // Once every block is shown (here as for a print; a reader who went
    // through all of it gets there too), copying all still copies from the
    // blocks' copies: the engine's own copy of them takes a minute on a long
    // document.
    void copyAllOnceEveryBlockIsShown()
    {
        Viewer viewer;
        viewer.showText(longDocument());
        viewer.js(QStringLiteral("window.dispatchEvent(new Event('beforeprint'))"));
        QVERIFY(TestEnvironment::waitFor([&]() { return waiting(viewer) == 0; }));
        const QString exported = viewer.allHtml();
        QGuiApplication::clipboard()->clear();
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->html(), exported);
    }

    // The acts that need only the text do not wait for the highlighting: with
    // the highlighters held back, a search counts and marks its hits, a step
    // goes to one far below, and copying all fills the clipboard, its code as
    // written; once they go on, a hit that the highlighted code splits is none,
    // and the search is counted again, as a page of one pass counts it. A long
    // code block stands in parts, highlighted or not, its hits all marked,
    // and is whole in the export.
    void actsOnTheTextWaitForNoHighlighting()
    {
        QTemporaryDir installed;
        QVERIFY(holdHighlightersBack(installed.path()));
        const auto restore = qScopeGuard([]() { SpecialFolders::setResources(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR)); });

        Viewer viewer;
        QSignalSpy recounted(&viewer, &MarkdownViewer::SearchResultsRecounted);
        QString longCode;
        for (int line = 0; longCode.size() < 100 * 1024; ++line)
            longCode += QStringLiteral("print('line %1 of the long block')\n").arg(line);
        const QString markdown = QStringLiteral("```js\nlet a = 1;\n```\n\n```python\n") + longCode + QStringLiteral("```\n\n")
                                 + longDocument();
        viewer.showText(markdown);
        // Parts of a hundred lines or so, each from the start of a line.
        const QString parts = QStringLiteral("(parts => parts.length > 2 && parts.every(part => part.textContent.startsWith('print(') "
                                             "&& part.textContent.endsWith('\\n')))(Array.from(document.querySelectorAll('#content .code-part')))");
        QVERIFY(viewer.js(parts).toBool());
        const QString highlightedCode = QStringLiteral("document.querySelectorAll('#content code.hljs').length");
        const auto searchFor = [&](const QString &keywords) {
            const qsizetype before = viewer.counts.size();
            viewer.Search(keywords);
            return TestEnvironment::waitFor([&]() { return viewer.counts.size() > before; }) ? viewer.counts.last() : -1;
        };
        const int far = searchFor(QStringLiteral("far"));
        QCOMPARE(far, int(markdown.count(QStringLiteral("far"))));
        viewer.ScrollTo(far - 1);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("!!document.querySelector('.search-match-%1')?.closest('code')").arg(far - 1)).toBool();
        }));
        QCOMPARE(viewer.js(highlightedCode).toInt(), 0);
        viewer.js(QStringLiteral("window.scrollTo(0, 0)"));
        const int lines = searchFor(QStringLiteral("long block"));
        QCOMPARE(lines, int(longCode.count(QLatin1Char('\n'))));
        const QString marked = QStringLiteral("document.querySelectorAll('#content .code-part .search-match').length");
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(marked).toInt() == lines; }));
        viewer.SearchClear();

        QGuiApplication::clipboard()->clear();
        selectAllAndCopy(viewer);
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        viewer.js(QStringLiteral("document.getSelection().removeAllRanges(); window.scrollTo(0, 0)"));
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY(text.startsWith(QLatin1String("let a = 1;")) && text.endsWith(QLatin1String("The very last words.")));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->html().contains(
            QLatin1String("<code class=\"language-js\">let part1450 = 'far';\n</code>")));
        QCOMPARE(viewer.js(highlightedCode).toInt(), 0);

        // "let a" runs across two of the highlighted code's texts.
        QCOMPARE(searchFor(QStringLiteral("let a")), 1);
        QVERIFY(recounted.isEmpty());
        viewer.js(QStringLiteral("new BroadcastChannel('highlighters').postMessage('go')"));
        QVERIFY(recounted.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(recounted.last().first().toInt(), 0);
        QVERIFY(viewer.highlighted());
        QVERIFY(viewer.js(highlightedCode).toInt() > 0);
        QCOMPARE(viewer.js(QStringLiteral("document.getElementsByClassName('search-match').length")).toInt(), 0);
        QVERIFY(viewer.js(parts).toBool());
        QCOMPARE(viewer.js(QStringLiteral("document.querySelector('#content .code-part .hljs-built_in')?.textContent")).toString(),
                 QStringLiteral("print"));
        const QString exported = viewer.allHtml();
        QVERIFY(exported.contains(QLatin1String("<span class=\"hljs-keyword\">let</span> part1450")));
        QVERIFY(exported.contains(QLatin1String("<code class=\"language-python hljs\" data-highlighted=\"yes\">"
                                                "<span class=\"hljs-built_in\">print</span>")));
        QVERIFY(!exported.contains(QLatin1String("code-part")));
    }

    // A jump (the scroll bar dragged, End) lands among blocks not yet shown:
    // once the page has settled there, the section reported is the one whose
    // heading is the first in view.
    void aJumpReportsItsSection()
    {
        Viewer viewer;
        viewer.showText(longDocument());
        const QString firstInView = QStringLiteral(
            "(() => { const a = Array.from(document.querySelectorAll('#content .header-anchor')).find(a => {"
            " const top = a.getBoundingClientRect().top; return top >= 0 && top <= window.innerHeight; });"
            " return (a ? a.id : '') + '@' + Math.round(window.scrollY); })()");
        for (const double at : {0.6, 0.3, 0.85, 0.45, 0.7, 0.15}) {
            viewer.js(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight * %1)").arg(at));
            // Settled: the page has nothing left to do, and the heading first
            // in view and the place stay as they are.
            QString seen;
            QVERIFY(TestEnvironment::waitFor([&]() {
                const QString now = viewer.js(firstInView).toString();
                const bool still = viewer.js(QStringLiteral("window.marvolinPreview.settled()")).toBool() && now == seen;
                seen = now;
                return still && !now.startsWith(QLatin1Char('@'));
            }));
            const QString section = seen.section(QLatin1Char('@'), 0, 0);
            QVERIFY2(TestEnvironment::waitFor([&]() { return !viewer.sections.isEmpty() && viewer.sections.last() == section; }),
                     qPrintable(QStringLiteral("at %1: %2 reported, %3 in view").arg(at).arg(viewer.sections.value(viewer.sections.size() - 1), section)));
        }
    }

    // A document saved into another folder shows its blocks anew, and the
    // reader stays where they were.
    void setPathWhileScrolled()
    {
        Viewer &viewer = longViewer();
        viewer.ScrollTo(QStringLiteral("part-1500"));
        // Where the heading stands; far below the view when it is not in the
        // page at all.
        const QString top = QStringLiteral("(() => { const heading = document.getElementById('part-1500');"
                                           " return heading ? Math.round(heading.getBoundingClientRect().top) : 1e6; })()");
        QVERIFY(TestEnvironment::waitFor([&]() {
            const int at = viewer.js(top).toInt();
            QTest::qWait(200);
            return at >= 0 && at < 100 && viewer.js(top).toInt() == at;
        }));
        QVERIFY(viewer.highlighted());
        const int before = viewer.js(top).toInt();
        viewer.setPath(QDir(TestEnvironment::home()).filePath(QStringLiteral("elsewhere/long.md")));
        QTest::qWait(300);
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(top).toInt(), before);
        viewer.setPath(QDir(TestEnvironment::home()).filePath(QStringLiteral("long/long.md")));
        viewer.js(QStringLiteral("window.scrollTo(0, 0)"));
    }

    void links()
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("links/guide"));
        const QString document = writeFile(folder + QStringLiteral("/intro.md"), "# Intro");
        const QString spaced = writeFile(folder + QStringLiteral("/My Notes.md"), "# Notes");
        const QString recent = writeFile(folder + QStringLiteral("/../recent ü.md"), "# Recent");
        m_shell.recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(recent));

        QList<Dialogs::Message> messages;
        Dialogs::Button answer = Dialogs::Button::Cancel;
        Dialogs::Responder responder;
        responder.message = [&](const Dialogs::Message &message) { messages << message; return answer; };
        Dialogs::setResponder(responder);

        Viewer viewer;
        viewer.setPath(document);
        viewer.showText(QStringLiteral("# Section\n\n[notes](My%20Notes.md) [missing](gone.md) [recent](recent://")
                        + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(recent), "/"))
                        + QStringLiteral(") [unlisted](recent://")
                        + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(spaced), "/"))
                        + QStringLiteral(") [web](https://example.org/page?q=1) [anchor](#section)\n"));
        const QUrl page = viewer.url();
        const auto click = [&](const QString &text) {
            viewer.js(QStringLiteral("Array.from(document.querySelectorAll('#content a')).find(a => a.textContent === '%1').click()").arg(text));
        };

        click(QStringLiteral("notes"));
        QVERIFY(TestEnvironment::waitFor([]() { return RecordingWindow::opened.size() == 1; }));
        QCOMPARE(RecordingWindow::opened.first().first, spaced);

        click(QStringLiteral("recent"));
        QVERIFY(TestEnvironment::waitFor([]() { return RecordingWindow::opened.size() == 2; }));
        QCOMPARE(RecordingWindow::opened.last().first, QDir::cleanPath(recent));

        click(QStringLiteral("missing"));
        click(QStringLiteral("unlisted")); // a recent link reaches only files the list holds
        click(QStringLiteral("anchor"));
        click(QStringLiteral("web"));
        QVERIFY(TestEnvironment::waitFor([&]() { return messages.size() == 1; }));
        QCOMPARE(messages.first().title, QStringLiteral("External Link pressed"));
        QCOMPARE(messages.first().message, QStringLiteral("This is an external link to an unknown source. Do you wish to continue?"));
        QCOMPARE(messages.first().explanation, QStringLiteral("https://example.org/page?q=1"));
        QCOMPARE(messages.first().actionCaption, QStringLiteral("Yes"));
        QCOMPARE(messages.first().cancelCaption, QStringLiteral("No"));
        QVERIFY(messages.first().cancelVisible);
        QVERIFY(m_systemOpener.opened.isEmpty());
        answer = Dialogs::Button::Action;
        click(QStringLiteral("web"));
        QVERIFY(TestEnvironment::waitFor([&]() { return !m_systemOpener.opened.isEmpty(); }));
        QCOMPARE(m_systemOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/page?q=1"))});

        // A megabyte of address is asked about by its start and its length.
        messages.clear();
        answer = Dialogs::Button::Cancel;
        viewer.js(QStringLiteral("const huge = document.createElement('a');"
                                 "huge.href = 'https://example.org/' + 'a'.repeat(1024 * 1024 - 20);"
                                 "document.getElementById('content').append(huge); huge.click();"));
        QVERIFY(TestEnvironment::waitFor([&]() { return messages.size() == 1; }));
        const QString explanation = messages.first().explanation;
        QVERIFY2(explanation.size() < 400, qPrintable(QString::number(explanation.size())));
        QVERIFY(explanation.startsWith(QLatin1String("https://example.org/aaaa")));
        QVERIFY(explanation.endsWith(QLatin1String("\n(shortened: the address is 1048576 characters long)")));
        QVERIFY(m_systemOpener.opened.size() == 1);

        // A link opened in a new window opens its file in a new main window.
        viewer.js(QStringLiteral("window.open('My%20Notes.md')"));
        QVERIFY(TestEnvironment::waitFor([]() { return RecordingWindow::opened.size() == 3; }));
        QCOMPARE(RecordingWindow::opened.last().first, spaced);
        QVERIFY(RecordingWindow::opened.last().second != RecordingWindow::opened.first().second);

        QCOMPARE(RecordingWindow::opened.size(), 3);
        QCOMPARE(viewer.url(), page);
        Dialogs::clearResponder();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<RecordingWindow *>(widget))
                widget->deleteLater();
        }
    }

    // Every link, followed every way there is, has one outcome.
    void everyWayOfFollowingALink()
    {
        const QString root = QDir(TestEnvironment::home()).filePath(QStringLiteral("ways"));
        const QString document = writeFile(root + QStringLiteral("/guide/intro.md"), "# Intro");
        writeFile(root + QStringLiteral("/guide/My Notes.md"), "# Notes");
        writeFile(root + QStringLiteral("/guide/sub/page.md"), "# Page");
        writeFile(root + QStringLiteral("/other/a.md"), "# A");
        const QString recent = writeFile(root + QStringLiteral("/recent.md"), "# Recent");
        m_shell.recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(recent));

        // Each link, and what following it does: the file it opens (relative
        // to `root`), the address the reader is asked about, a scroll to the
        // place in the page, or nothing.
        const QList<QPair<QString, QString>> links{
            {QStringLiteral("[beside](My%20Notes.md)"), QStringLiteral("open guide/My Notes.md")},
            {QStringLiteral("[up](../other/a.md)"), QStringLiteral("open other/a.md")},
            {QStringLiteral("[rooted](/My%20Notes.md)"), QStringLiteral("open guide/My Notes.md")},
            {QStringLiteral("[folder](sub/)"), QStringLiteral("open guide/sub")},
            {QStringLiteral("[passwd](/etc/passwd)"), QStringLiteral("nothing")},
            {QStringLiteral("[climb](") + QStringLiteral("../").repeated(12) + QStringLiteral("etc/passwd)"), QStringLiteral("nothing")},
            {QStringLiteral("[empty]()"), QStringLiteral("nothing")},
            {QStringLiteral("[query](?q=1)"), QStringLiteral("nothing")},
            {QStringLiteral("[dot](.)"), QStringLiteral("nothing")},
            {QStringLiteral("[anchor](#far-below)"), QStringLiteral("scroll")},
            {QStringLiteral("[web](https://example.org/page?q=1)"), QStringLiteral("ask https://example.org/page?q=1")},
            {QStringLiteral("[mail](mailto:ann@example.org?subject=Hi)"), QStringLiteral("ask mailto:ann@example.org?subject=Hi")},
            {QStringLiteral("[attach](mailto:ann@example.org?attach=/etc/passwd)"), QStringLiteral("nothing")},
            {QStringLiteral("[tel](tel:+123)"), QStringLiteral("nothing")},
            {QStringLiteral("[js1](javascript1:alert(1))"), QStringLiteral("nothing")},
            {QStringLiteral("[h323](h323:ann@example.org)"), QStringLiteral("nothing")},
            {QStringLiteral("[recent](recent://") + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(recent), "/"))
                 + QLatin1Char(')'), QStringLiteral("recent")},
        };
        enum class Way { Script, Click, CtrlClick, MiddleClick, Keyboard, NewWindowRequest, Navigation, NewWindowHook };
        const QList<QPair<Way, QString>> ways{
            {Way::Script, QStringLiteral("script")}, {Way::Click, QStringLiteral("click")},
            {Way::CtrlClick, QStringLiteral("Ctrl click")}, {Way::MiddleClick, QStringLiteral("middle click")},
            {Way::Keyboard, QStringLiteral("keyboard")}, {Way::NewWindowRequest, QStringLiteral("new-window request")},
            {Way::Navigation, QStringLiteral("navigation")}, {Way::NewWindowHook, QStringLiteral("new-window hook")},
        };

        QStringList outcomes;
        QList<bool> windows;
        Dialogs::Responder responder;
        responder.message = [&](const Dialogs::Message &message) {
            outcomes << QStringLiteral("ask ") + message.explanation;
            return Dialogs::Button::Cancel;
        };
        Dialogs::setResponder(responder);
        Viewer viewer;
        viewer.activateWindow();
        connect(&viewer, &MarkdownViewer::DocumentLinkPressed, &viewer, [&](const QString &path, bool newWindow) {
            outcomes << QStringLiteral("open ") + QDir(root).relativeFilePath(path);
            windows << newWindow;
        });
        connect(&viewer, &MarkdownViewer::RecentLinkPressed, &viewer, [&](const QString &, bool newWindow) {
            outcomes << QStringLiteral("recent");
            windows << newWindow;
        });
        viewer.setPath(document);
        QString markdown = QStringLiteral("# Top\n\n");
        for (const auto &link : links)
            markdown += link.first + QStringLiteral("\n\n");
        for (int i = 0; i < 60; ++i)
            markdown += QStringLiteral("Filler paragraph %1.\n\n").arg(i);
        viewer.showText(markdown + QStringLiteral("## Far below\n"));
        const QUrl page = viewer.url();

        for (qsizetype index = 0; index < links.size(); ++index) {
            const QString find = QStringLiteral("document.querySelectorAll('#content p')[%1].firstElementChild").arg(index);
            const QString href = viewer.js(find + QStringLiteral(".href")).toString();
            for (const auto &way : ways) {
                viewer.js(QStringLiteral("window.scrollTo(0, 0); %1.scrollIntoView({block: 'nearest'})").arg(find));
                outcomes.clear();
                windows.clear();
                const QVariantList r = viewer.js(QStringLiteral("(() => { const r = %1.getBoundingClientRect(); "
                                                                "return [r.left, r.top, r.width, r.height]; })()").arg(find)).toList();
                QCOMPARE(r.size(), 4);
                const QRect box(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
                QWidget *input = viewer.focusProxy();
                switch (way.first) {
                case Way::Script:
                    viewer.js(find + QStringLiteral(".click()"));
                    break;
                case Way::Click:
                    QTest::mouseClick(input, Qt::LeftButton, {}, box.center());
                    break;
                case Way::CtrlClick:
                    QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, box.center());
                    break;
                case Way::MiddleClick:
                    QTest::mouseClick(input, Qt::MiddleButton, {}, box.center());
                    break;
                case Way::Keyboard:
                    viewer.js(find + QStringLiteral(".focus()"));
                    QTest::keyClick(input, Qt::Key_Return);
                    break;
                case Way::NewWindowRequest:
                    viewer.js(QStringLiteral("window.open(%1.href)").arg(find));
                    break;
                case Way::Navigation:
                    viewer.cancelLoad(QUrl(href), true, true);
                    break;
                case Way::NewWindowHook:
                    viewer.newWindow(QUrl(href));
                    break;
                }
                // An outcome comes in its own time; that none comes can only
                // be given a while.
                const QString expected = links.at(index).second;
                TestEnvironment::waitFor([&]() {
                    return !outcomes.isEmpty() || (expected == QLatin1String("scroll") && viewer.js(QStringLiteral("window.scrollY")).toInt() > 500);
                }, expected == QLatin1String("nothing") ? 800 : TestEnvironment::waitLimitMs);
                QTest::qWait(50);
                if (outcomes.isEmpty() && viewer.js(QStringLiteral("window.scrollY")).toInt() > 500)
                    outcomes << QStringLiteral("scroll");
                const QString got = outcomes.isEmpty() ? QStringLiteral("nothing") : outcomes.join(QLatin1String(" | "));
                QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 by %2: %3").arg(links.at(index).first, way.second, got)));
                // Ctrl and middle clicks and new-window requests ask for a new window.
                const bool newWindow = way.first == Way::CtrlClick || way.first == Way::MiddleClick
                    || way.first == Way::NewWindowRequest || way.first == Way::NewWindowHook;
                for (const bool asked : windows)
                    QVERIFY2(asked == newWindow, qPrintable(QStringLiteral("%1 by %2").arg(links.at(index).first, way.second)));
            }
        }
        QCOMPARE(viewer.url(), page);
        Dialogs::clearResponder();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<RecordingWindow *>(widget))
                widget->deleteLater();
        }
    }

    // A document's styles may select on anything in the page; nothing there
    // names a local folder or holds a secret, and only the document's folder
    // (and below) and the program's own files load.
    void pageHoldsNothingPrivate()
    {
        TestHttpServer server;
        const QString root = QDir(TestEnvironment::home()).filePath(QStringLiteral("private"));
        const QString folder = root + QStringLiteral("/docs");
        QDir().mkpath(folder);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + QStringLiteral("/beside.png")));
        QVERIFY(picture.save(root + QStringLiteral("/outside.png")));
        QVERIFY(QFile::link(root + QStringLiteral("/outside.png"), folder + QStringLiteral("/linked.png")));
        writeFile(folder + QStringLiteral("/beside.css"), "#content { outline-color: rgb(1, 2, 3); }");
        writeFile(root + QStringLiteral("/outside.css"), "#content { text-decoration-color: rgb(4, 5, 6); }");
        const QString font = QStringLiteral(MARVOLIN_SOURCE_DIR "/web/node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.woff2");
        QVERIFY(QFile::copy(font, folder + QStringLiteral("/beside.woff2")));
        QVERIFY(QFile::copy(font, root + QStringLiteral("/outside.woff2")));
        const QString rootUrl = QUrl::fromLocalFile(root).toString();

        Viewer viewer;
        viewer.setPath(writeFile(folder + QStringLiteral("/doc.md"), ""));
        const QString plain = QStringLiteral("# Plain\n\n<img id=\"beside\" src=\"beside.png\"> [link](beside.png)\n\n```js\nlet x = 1;\n```\n");
        const QString files = QStringLiteral(
            "# Files\n\n<img id=\"beside\" src=\"beside.png\"> <img id=\"outside\" src=\"../outside.png\"> "
            "<img id=\"linked\" src=\"linked.png\"> <img id=\"rooted\" src=\"%1/outside.png\">\n\n"
            "<style>@import url(\"beside.css\"); @import url(\"../outside.css\"); @import url(\"%2/outside.css\");\n"
            "@font-face { font-family: beside; src: url(\"beside.woff2\"); }\n"
            "@font-face { font-family: outside; src: url(\"../outside.woff2\"); }\n"
            "@font-face { font-family: local; src: url(\"%2/outside.woff2\"); }</style>\n\n```js\nlet x = 1;\n```\n").arg(root, rootUrl);
        viewer.showText(plain);
        // What every element and attribute of the page holds.
        const QStringList names = viewer.js(QStringLiteral(
            "Array.from(new Set(Array.from(document.querySelectorAll('*')).flatMap(e => Array.from(e.attributes, a => a.name))))"))
                                      .toStringList();
        QVERIFY(names.contains(QStringLiteral("src")) && names.contains(QStringLiteral("href")));
        const QStringList secrets{QDir::cleanPath(folder), SpecialFolders::resources(), TestEnvironment::home(),
                                  SpecialFolders::temporary(), QStringLiteral("file:")};
        const QString values = viewer.js(QStringLiteral(
            "Array.from(document.querySelectorAll('*')).flatMap(e => Array.from(e.attributes, a => a.value)).join('\\n')")).toString();
        for (const QString &secret : secrets)
            QVERIFY2(!values.contains(secret), qPrintable(secret));

        // A style sheet that selects on each of them for each secret, and
        // shows what a page normally hides, so that every element can ask
        // for a picture.
        QString style = QStringLiteral("<style>html, head, head *, body *, #raw-markdown-payload "
                                       "{ display: block !important; min-height: 1px; }\n"
                                       "#main-panel { background-image: url(\"%1\") !important; }\n"
                                       "[nonce], meta[http-equiv], base[href] { background-image: url(\"%2\") !important; }\n")
                            .arg(server.url(QStringLiteral("/control.png")).toString(), server.url(QStringLiteral("/leak/policy.png")).toString());
        int rule = 0;
        for (const QString &name : names) {
            for (const QString &secret : secrets)
                style += QStringLiteral("[%1*=\"%2\"] { background-image: url(\"%3\") !important; }\n")
                             .arg(name, secret, server.url(QStringLiteral("/leak/%1.png").arg(++rule)).toString());
        }
        viewer.showText(plain + style + QStringLiteral("</style>\n"));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return std::any_of(server.requests().cbegin(), server.requests().cend(),
                               [](const TestHttpServer::Request &request) { return request.path == QLatin1String("/control.png"); });
        }));
        QTest::qWait(500);
        for (const TestHttpServer::Request &request : server.requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/leak")), qPrintable(request.path));

        // Pictures, style sheets and fonts: from the document's folder, not
        // from outside it.
        viewer.showText(files);
        // Pictures and style sheets load after the text is in place; a
        // refused picture is complete too, without a width, and a refused
        // import settles with a sheet of no rules.
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("['beside', 'outside', 'linked', 'rooted'].every(id => document.getElementById(id).complete) && "
                                            "Array.from(document.querySelectorAll('#content style'), style => style.sheet).every(sheet => "
                                            "sheet && Array.from(sheet.cssRules).every(rule => !(rule instanceof CSSImportRule) || rule.styleSheet))"))
                .toBool();
        }));
        QCOMPARE(viewer.js(QStringLiteral("['beside', 'outside', 'linked', 'rooted'].map(id => document.getElementById(id).naturalWidth).join()"))
                     .toString(),
                 QStringLiteral("3,0,0,0"));
        const QString styles = QStringLiteral("getComputedStyle(document.getElementById('content'))");
        QCOMPARE(viewer.js(styles + QStringLiteral(".outlineColor")).toString(), QStringLiteral("rgb(1, 2, 3)"));
        QVERIFY(viewer.js(styles + QStringLiteral(".textDecorationColor")).toString() != QLatin1String("rgb(4, 5, 6)"));
        viewer.js(QStringLiteral("['beside', 'outside', 'local'].forEach(family => document.fonts.load('12px ' + family).catch(() => {}))"));
        const QString fonts = QStringLiteral("Array.from(document.fonts, face => face.family + ':' + face.status).sort().join()");
        QVERIFY(TestEnvironment::waitFor([&]() { return !viewer.js(fonts).toString().contains(QLatin1String("loading")); }));
        QCOMPARE(viewer.js(fonts).toString(), QStringLiteral("beside:loaded,local:error,outside:error"));
    }

    // A heading named like a global the page's scripts use changes nothing
    // they do, from the first rendering on.
    void headingsNamedLikeGlobals()
    {
        const QStringList names{QStringLiteral("hljs"), QStringLiteral("marked"), QStringLiteral("DOMPurify"), QStringLiteral("Mark"),
                                QStringLiteral("bootstrap"), QStringLiteral("executeInTavlo"), QStringLiteral("executeInTavloSync"),
                                QStringLiteral("marvolinPreview"), QStringLiteral("loadData"), QStringLiteral("qt"),
                                QStringLiteral("QWebChannel"), QStringLiteral("content"), QStringLiteral("raw-markdown-payload")};
        QString markdown;
        for (const QString &name : names)
            markdown += QStringLiteral("# %1\n\n<h2 id=\"%1\">%1</h2>\n\n").arg(name);
        markdown += QStringLiteral("```js\nconst found = true;\n```\n\nfind me\n");
        Viewer viewer;
        const QJsonArray first = viewer.showText(markdown);
        QCOMPARE(first.size(), names.size());
        QCOMPARE(first.at(0).toObject().value(QLatin1String("id")).toString(), QStringLiteral("hljs"));
        QVERIFY(viewer.highlighted());
        QVERIFY(viewer.js(QStringLiteral("document.querySelector('pre code .hljs-keyword') !== null")).toBool());
        const qsizetype counts = viewer.counts.size();
        viewer.Search(QStringLiteral("find me"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.counts.size() > counts; }));
        QCOMPARE(viewer.counts.last(), 1);
        QCOMPARE(viewer.showText(markdown + QStringLiteral("# After\n")).size(), names.size() + 1);
    }

    // A document the Markdown library cannot finish (it throws, or it would
    // take minutes) is shown as plain text under one line that says so, with
    // an empty heading tree; the next text renders again.
    void renderingAlwaysFinishes_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("thousands of nested quotes") << QStringLiteral("# Deep\n\n") + QStringLiteral(">").repeated(5000) + QStringLiteral(" deep\n");
        QTest::newRow("a long run of unmatched emphasis") << QStringLiteral("# Run\n\n") + QStringLiteral("*a _b ").repeated(220 * 1024 / 6);
    }

    void renderingAlwaysFinishes()
    {
        QFETCH(QString, markdown);
        Viewer viewer;
        QCOMPARE(viewer.showText(markdown, 120000), QJsonArray());
        QCOMPARE(viewer.js(QStringLiteral("document.querySelector('#content .alert').textContent")).toString(),
                 QStringLiteral("This document could not be rendered; it is shown as plain text."));
        QCOMPARE(viewer.js(QStringLiteral("document.querySelector('#content pre').textContent")).toString(), markdown);
        QCOMPARE(viewer.showText(QStringLiteral("# After\n")), tree(R"([{"level":1,"id":"after","text":"After","children":[]}])"));
        QCOMPARE(viewer.js(QStringLiteral("document.querySelectorAll('#content .alert').length")).toInt(), 0);
    }

    // A long document shows its first screen, with that screen's headings,
    // before the rest.
    void longDocumentArrivesInParts()
    {
        QString markdown;
        for (int i = 0; markdown.size() < 200 * 1024; ++i)
            markdown += QStringLiteral("## Part %1\n\nSome text of part %1.\n\n").arg(i);
        Viewer viewer;
        const QJsonArray whole = viewer.showText(markdown);
        QCOMPARE(viewer.trees.size(), 2);
        QVERIFY(viewer.trees.first().size() > 0);
        QVERIFY(viewer.trees.first().size() < whole.size());
        QCOMPARE(whole.size(), markdown.count(QStringLiteral("## Part")));
        QCOMPARE(viewer.allHtml().count(QStringLiteral("<h2 ")), whole.size());
    }

    // A long document's first screen is shown with the definitions guessed
    // from the lines that read as one; its blocks that come out otherwise
    // once the whole is lexed are taken in anew, also where an element left
    // open reaches past the screen's end.
    void firstScreenTakenInAnewInsideAnOpenElement()
    {
        QString markdown = QStringLiteral("Names [label].\n\n```\n[label]: /fake\n```\n\n<div>\n\n");
        int named = 1;
        for (; markdown.size() < 120 * 1024; ++named)
            markdown += QStringLiteral("Paragraph %1 names [label].\n\n").arg(named);
        markdown += QStringLiteral("[label]: /real\n");
        Viewer viewer;
        viewer.showText(markdown);
        const QString html = viewer.allHtml();
        QCOMPARE(html.count(QStringLiteral("href=\"/real\"")), named);
        QVERIFY(!html.contains(QStringLiteral("href=\"/fake\"")));
    }

    // A text of many hundred kilobytes comes to the page in pieces: the first
    // screen shows from the first, a link there to a definition in the last
    // piece works once that has come, and a change made as soon as the first
    // screen shows ends in the changed text, whether the pieces had all come
    // by then or not.
    void textInPiecesTakesAChangeMadeMeanwhile()
    {
        QString markdown;
        for (int i = 0; markdown.size() < 700 * 1024; ++i)
            markdown += QStringLiteral("## Part %1\n\nSome text of part %1, see [the end][far].\n\n").arg(i);
        markdown += QStringLiteral("[far]: https://example.org/far\n");
        Viewer viewer;
        viewer.LoadContent(markdown);
        QVERIFY(TestEnvironment::waitFor([&]() { return !viewer.trees.isEmpty(); }));
        const QString changed = QStringLiteral("# New start\n\n") + markdown;
        viewer.LoadContent(changed);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("window.marvolinPreview.settled() && "
                                            "document.getElementById('raw-markdown-payload').textContent.length")).toInt() == changed.size();
        }, 60000));
        const QJsonArray tree = viewer.trees.last();
        QCOMPARE(tree.size(), 1);
        QCOMPARE(tree.first().toObject().value(QLatin1String("text")).toString(), QStringLiteral("New start"));
        QCOMPARE(tree.first().toObject().value(QLatin1String("children")).toArray().size(), markdown.count(QStringLiteral("## Part")));
        const QString html = viewer.allHtml();
        QCOMPARE(html.count(QStringLiteral("<a href=\"https://example.org/far\">the end</a>")), markdown.count(QStringLiteral("## Part")));

        // A change that comes between the pieces applies to a text the page
        // does not have whole: it asks for the host's text once more.
        viewer.trees.clear();
        viewer.js(QStringLiteral("window.marvolinPreview.update({content: '# Piece\\n\\n'.repeat(100), length: 1350});"
                                 "window.marvolinPreview.edit({start: 0, removed: 0, inserted: 'x', length: 1350});"
                                 "window.marvolinPreview.append({from: 900, content: '# Piece\\n\\n'.repeat(50)});"));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("window.marvolinPreview.settled() && "
                                            "document.getElementById('raw-markdown-payload').textContent")).toString() == changed;
        }, 60000));
        QCOMPARE(viewer.trees.last(), tree);
    }

    void imageBesideTheDocument()
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("pictures"));
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QDir().mkpath(folder + QStringLiteral("/img"));
        QVERIFY(picture.save(folder + QStringLiteral("/img/red dot.png")));
        const QString elsewhere = writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("elsewhere/doc.md")), "");
        const QString text = QStringLiteral("![dot](img/red%20dot.png)\n");
        Viewer viewer;
        viewer.setPath(elsewhere);
        viewer.showText(text);
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(QStringLiteral("document.querySelector('#content img').complete")).toBool(); }));
        // Saved beside its picture, the document shows it.
        QCOMPARE(viewer.js(QStringLiteral("document.querySelector('#content img').naturalWidth")).toInt(), 0);
        const QString document = writeFile(folder + QStringLiteral("/doc.md"), "");
        viewer.setPath(document);
        viewer.showText(text);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("document.querySelector('#content img').naturalWidth")).toInt() == 4;
        }));

        // A name with a percent sign in it is that name: decoded once, the
        // link to "%41.png" finds "%41.png", not "A.png".
        QVERIFY(picture.save(folder + QStringLiteral("/%41.png")));
        QVERIFY(picture.scaled(2, 2).save(folder + QStringLiteral("/A.png")));
        viewer.showText(QStringLiteral("![percent](%2541.png)\n"));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("document.querySelector('#content img').naturalWidth")).toInt() == 4;
        }));
    }

    void remotePicturesOnly()
    {
        TestHttpServer server;
        QImage picture(5, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.route("GET", QStringLiteral("/picture.png"), [png](const TestHttpServer::Request &) {
            return TestHttpServer::text(png, "image/png");
        });
        Viewer viewer;
        viewer.showText(QStringLiteral("![remote](%1)\n\n<style>@import url(%2);</style>\n")
                            .arg(server.url(QStringLiteral("/picture.png")).toString(), server.url(QStringLiteral("/style.css")).toString()));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("document.querySelector('#content img').naturalWidth")).toInt() == 5;
        }));
        viewer.js(QStringLiteral("fetch('%1').catch(() => {})").arg(server.url(QStringLiteral("/fetched")).toString()));
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QStringLiteral("/picture.png"));
    }

    void hostileDocument()
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("hostile"));
        const QString secret = writeFile(folder + QStringLiteral("/secret.txt"), "private");
        Viewer viewer;
        viewer.setPath(writeFile(folder + QStringLiteral("/doc.md"), ""));
        const QString secretUrl = QUrl::fromLocalFile(secret).toString();
        viewer.showText(QStringLiteral(
            "<script>window.pwned = 'script'</script>\n\n"
            "<img id=\"broken\" src=\"nothing.png\" onerror=\"window.pwned = 'handler'\">\n\n"
            "[js](javascript:window.pwned='link') [local](%1)\n\n"
            "<iframe src=\"%1\"></iframe>\n\n"
            "<form action=\"%1\" method=\"post\"><button id=\"post\">post</button></form>\n\n"
            "<form action=\"secret.txt\"><button id=\"get\">get</button></form>\n\n"
            "<form target=\"_blank\"><button id=\"window\">window</button></form>\n\n"
            "<meta http-equiv=\"refresh\" content=\"0; url=%1\"><base href=\"file:///etc/\">\n\n"
            "<svg><a href=\"%1\"><text id=\"svglink\" y=\"20\">svg</text></a></svg>\n").arg(secretUrl));
        const QUrl page = viewer.url();
        QCOMPARE(viewer.js(QStringLiteral("document.querySelectorAll('#content script, #content iframe, #content meta, "
                                          "#content base, [onerror]').length")).toInt(), 0);
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('#content p > a'), a => a.getAttribute('href')).join()")).toString(),
                 QStringLiteral(","));
        const QString click = QStringLiteral(".forEach(element => element.dispatchEvent(new MouseEvent('click', {bubbles: true})))");
        viewer.js(QStringLiteral("document.querySelectorAll('#content a, #content button, #svglink')") + click);
        // Even a navigation the page did not stop (here by the host's own
        // scripts) leaves the page where it is, the page itself included.
        viewer.js(QStringLiteral("window.stays = true; location.href = '%1'").arg(QUrl::fromLocalFile(folder + QStringLiteral("/gone.md")).toString()));
        viewer.js(QStringLiteral("location.reload()"));
        QTest::qWait(500);
        QVERIFY(viewer.js(QStringLiteral("window.stays")).toBool());
        QCOMPARE(viewer.url(), page);
        QVERIFY(viewer.js(QStringLiteral("window.pwned === undefined")).toBool());
        QVERIFY(RecordingWindow::opened.isEmpty());
        QVERIFY(m_systemOpener.opened.isEmpty());
    }

    // Without its Markdown library or its sanitiser (an installation that
    // lacks the file), or with a Markdown library whose lexer keeps what the
    // renderer relies on elsewhere (another version), the page renders
    // nothing of the document: it says so in a danger alert, and the outline
    // is empty.
    void failureAlertWithoutALibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("otherVersion");
        QTest::newRow("Markdown library") << QStringLiteral("web/marked/marked.umd.js") << false;
        QTest::newRow("sanitiser") << QStringLiteral("web/dompurify/purify.min.js") << false;
        QTest::newRow("Markdown library of another version") << QStringLiteral("web/marked/marked.umd.js") << true;
    }

    void failureAlertWithoutALibrary()
    {
        QFETCH(QString, library);
        QFETCH(bool, otherVersion);
        QTemporaryDir installed;
        const QDir source(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR));
        for (const QString &folder : {QStringLiteral("preview"), QStringLiteral("web")}) {
            std::filesystem::copy(QFile::encodeName(source.filePath(folder)).toStdString(),
                                  QFile::encodeName(installed.filePath(folder)).toStdString(),
                                  std::filesystem::copy_options::recursive);
        }
        if (otherVersion) {
            QFile file(installed.filePath(library));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray source = file.readAll().replace("inlineQueue", "pendingInline");
            file.close();
            writeFile(file.fileName(), source);
        } else {
            QVERIFY(QFile::remove(installed.filePath(library)));
        }
        SpecialFolders::setResources(installed.path());
        const auto restore = qScopeGuard([]() { SpecialFolders::setResources(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR)); });

        Viewer viewer;
        QCOMPARE(viewer.showText(QStringLiteral("# Other\n\n<b>text</b>")), QJsonArray());
        QCOMPARE(viewer.contentHtml(), QStringLiteral("<div class=\"alert alert-danger\">Critical security library failed "
                                                      "to process contents securely.</div>"));
    }

    void pageMessages()
    {
        Viewer viewer;
        QSignalSpy opening(&viewer, &MarkdownViewer::Opening);
        QVERIFY(opening.wait(TestEnvironment::waitLimitMs));

        // No parameters, or an unknown name: nothing, and an empty answer.
        for (const char *name : {"currentSection", "headings", "html", "searchResults", "other"})
            QCOMPARE(viewer.javaScriptRequest(QString::fromLatin1(name), {}), QString());
        QCOMPARE(viewer.javaScriptRequest(QStringLiteral("other"), {1}), QString());

        viewer.javaScriptRequest(QStringLiteral("currentSection"), {QString()});
        viewer.javaScriptRequest(QStringLiteral("currentSection"), {QStringLiteral("intro")});
        viewer.javaScriptRequest(QStringLiteral("CURRENTSECTION"), {QStringLiteral("intro")});
        QCOMPARE(viewer.sections, (QStringList{QStringLiteral("intro"), QStringLiteral("intro")}));
        viewer.javaScriptRequest(QStringLiteral("searchresults"), {3.0});
        QCOMPARE(viewer.counts, QList<int>{3});
        viewer.javaScriptRequest(QStringLiteral("html"), {QStringLiteral("id"), QStringLiteral("<p>x</p>")});
        QCOMPARE(viewer.html.last(), qMakePair(QStringLiteral("id"), QStringLiteral("<p>x</p>")));
        viewer.javaScriptRequest(QStringLiteral("Headings"),
                                 {QVariant::fromValue(QJsonValue(tree(R"([{"level":1,"id":"a","text":"A","children":[]}])")))});
        QCOMPARE(viewer.trees.last(), tree(R"([{"level":1,"id":"a","text":"A","children":[]}])"));
        // An empty tree text: the tree the page sent last, once more.
        viewer.javaScriptRequest(QStringLiteral("headings"), {QString(), true});
        QCOMPARE(viewer.trees.size(), 2);
        QCOMPARE(viewer.trees.last(), tree(R"([{"level":1,"id":"a","text":"A","children":[]}])"));

        // A heading report without a listener still counts as a loaded page:
        // the next text goes in place, with no new page.
        struct Quiet : MarkdownViewer
        {
            using MarkdownViewer::javaScriptRequest;
        } quiet;
        quiet.javaScriptRequest(QStringLiteral("headings"), {QVariant::fromValue(QJsonValue(QJsonArray()))});
        quiet.LoadContent(QStringLiteral("# x"));
        QVERIFY(!quiet.site());
    }

    // The page logs no error while a document is shown, scrolled through
    // and changed (a resize observer whose work changed the layout it
    // observed logged one at every frame it did).
    void logsNoErrors()
    {
        static QStringList logged;
        logged.clear();
        const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type >= QtWarningMsg && QLatin1String(context.category) == QLatin1String("js"))
                logged.append(message);
        });
        QString markdown = QStringLiteral("# Top\n\n");
        for (int i = 0; markdown.size() < 120 * 1024; ++i)
            markdown += QStringLiteral("Paragraph %1 with `code`.\n\n## Part %1\n\n").arg(i);
        {
            Viewer viewer;
            viewer.showText(markdown);
            for (const char *scroll : {"window.scrollTo(0, document.documentElement.scrollHeight)", "window.scrollTo(0, 0)",
                                       "window.scrollBy(0, 5000)"}) {
                viewer.js(QString::fromLatin1(scroll));
                QTest::qWait(300);
                QVERIFY(viewer.highlighted());
            }
            viewer.LoadContent(QStringLiteral("# Changed\n\n") + markdown);
            QVERIFY(viewer.highlighted());
        }
        qInstallMessageHandler(before);
        QCOMPARE(logged, QStringList());
    }

    // A heading far down a long document, which the page has not laid out
    // yet, is found, and its code comes highlighted; so is one of raw HTML by
    // the id of its own that the outline gives, not by a slug of it (which
    // names a heading at the top).
    void scrollToAHeadingFarBelow()
    {
        QString markdown = QStringLiteral("# Top\n\n## Setup\n\n");
        for (int i = 0; markdown.size() < 120 * 1024; ++i)
            markdown += QStringLiteral("Paragraph %1 of the long middle.\n\n").arg(i);
        Viewer viewer;
        viewer.showText(markdown + QStringLiteral("## Far below\n\n```js\nlet far = 1;\n```\n\n")
                        + QStringLiteral("<h2 id=\"Setup\">Setup</h2>\n\n") + markdown);
        const auto inView = [&](const QString &id) {
            return TestEnvironment::waitFor([&]() {
                return viewer.js(QStringLiteral("(() => { const box = document.getElementById('%1')?.getBoundingClientRect();"
                                                " return box !== undefined && box.top >= 0 && box.top < window.innerHeight; })()")
                                     .arg(id))
                    .toBool();
            });
        };
        viewer.ScrollTo(QStringLiteral("Far below"));
        QVERIFY(inView(QStringLiteral("far-below")));
        QVERIFY(viewer.highlighted());
        QVERIFY(viewer.js(QStringLiteral("document.querySelector('#far-below ~ pre code').classList.contains('hljs')")).toBool());
        viewer.ScrollTo(QStringLiteral("Setup"));
        QVERIFY(inView(QStringLiteral("Setup")));
    }

    // A hit deep inside a long code block (or a wide table), far below and not
    // shown yet, comes into view and stays there: the block scrolls in
    // itself, and it once scrolled to the hit inside the height it stands at
    // until it is seen, then showed its own top. A hit far along a long line
    // of code is scrolled to sideways: the line was cut at the block's edge.
    void aHitInALongBlockFarBelowStaysInView_data()
    {
        QTest::addColumn<QString>("block");
        QString code = QStringLiteral("```\n");
        for (int line = 0; code.size() < 200 * 1024; ++line)
            code += line == 3000 ? QStringLiteral("the line %1 needle\n").arg(QString(400, QLatin1Char('x')))
                                 : QStringLiteral("plain line %1 of the block\n").arg(line);
        QTest::newRow("code") << code + QStringLiteral("```\n");
        QString table = QStringLiteral("| a | b |\n|---|---|\n");
        for (int row = 0; row < 2000; ++row)
            table += (row == 1500 ? QStringLiteral("| the needle | %1 |\n") : QStringLiteral("| row %1 | %1 |\n")).arg(row);
        QTest::newRow("wide table") << table + QStringLiteral("| ") + QString(400, QLatin1Char('w')) + QStringLiteral(" | x |\n");
    }

    void aHitInALongBlockFarBelowStaysInView()
    {
        QFETCH(QString, block);
        QString filler;
        for (int i = 0; filler.size() < 120 * 1024; ++i)
            filler += QStringLiteral("Paragraph %1 of the long middle.\n\n").arg(i);
        Viewer viewer;
        viewer.showText(QStringLiteral("# Top\n\n") + filler + block + QStringLiteral("\n") + filler);
        viewer.Search(QStringLiteral("needle"));
        const QString hitInView = QStringLiteral(
            "(() => { const box = document.querySelector('.search-match')?.getBoundingClientRect();"
            " return box !== undefined && box.top >= 0 && box.bottom <= window.innerHeight && box.left >= 0"
            " && box.right <= window.innerWidth; })()");
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(hitInView).toBool(); }));
        QTest::qWait(1000);
        QVERIFY(viewer.js(hitInView).toBool());
    }

    // A jump to the end of a long document ends at its end, also when the
    // blocks there (a long list) take their height only once they are seen.
    void aJumpToTheEndStaysThere()
    {
        QString markdown = QStringLiteral("# Top\n\n");
        for (int i = 0; markdown.size() < 120 * 1024; ++i)
            markdown += QStringLiteral("Paragraph %1 of the long middle.\n\n").arg(i);
        for (int list = 0; list < 30; ++list) {
            markdown += QStringLiteral("\n## List %1\n\n").arg(list);
            for (int i = 0; i < 150; ++i)
                markdown += QStringLiteral("* Item %1 of a long list\n").arg(i);
        }
        Viewer viewer;
        viewer.showText(markdown + QStringLiteral("\n## The end\n\nLast words.\n"));
        const QString lastInView = QStringLiteral(
            "(() => { const last = document.querySelector('#content > p:last-child')?.getBoundingClientRect();"
            " return last !== undefined && last.bottom > 0 && last.bottom <= window.innerHeight; })()");
        viewer.js(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight)"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(lastInView).toBool(); }));
        // Still there once the page has nothing more to do.
        QTest::qWait(500);
        QVERIFY(viewer.js(lastInView).toBool());
        // A search takes the reader away from the end to its hit, for good,
        // though it shows every block.
        viewer.Search(QStringLiteral("Top"));
        const QString hitInView = QStringLiteral(
            "(() => { const box = document.querySelector('.search-match')?.getBoundingClientRect();"
            " return box !== undefined && box.top >= 0 && box.top < window.innerHeight; })()");
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(hitInView).toBool(); }));
        QTest::qWait(500);
        QVERIFY(viewer.js(hitInView).toBool());

        // End pressed while the rest of the text still comes: the page glides
        // to the end it has, and goes on to the end that comes.
        Viewer loading;
        loading.activateWindow();
        loading.LoadContent(markdown + QStringLiteral("\n## The end\n\nLast words.\n"));
        QVERIFY(TestEnvironment::waitFor([&]() { return !loading.trees.isEmpty() && loading.focusProxy(); }));
        loading.focusProxy()->setFocus();
        QTest::keyClick(loading.focusProxy(), Qt::Key_End);
        QVERIFY(TestEnvironment::waitFor([&]() { return loading.wholeTrees > 0 && loading.js(lastInView).toBool(); }));
        QTest::qWait(500);
        QVERIFY(loading.js(lastInView).toBool());
    }

    void scrollingWaitsWhileTheHostHearsOfIt()
    {
        Viewer viewer;
        QString text = QStringLiteral("# Top\n\n");
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("Paragraph %1.\n\n").arg(i);
        viewer.showText(text + QStringLiteral("## Bottom line\n"));
        const QString offset = QStringLiteral("window.scrollY");
        connect(&viewer, &MarkdownViewer::ScrollChanged, &viewer, [&]() { viewer.ScrollTo(QStringLiteral("Bottom line")); });
        viewer.javaScriptRequest(QStringLiteral("currentSection"), {QStringLiteral("top")});
        QTest::qWait(500);
        QCOMPARE(viewer.js(offset).toInt(), 0);
        viewer.ScrollTo(QStringLiteral("Bottom line"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.js(offset).toInt() > 0; }));
    }
};

MARVOLIN_TEST_MAIN(TestMarkdownViewer)
#include "tst_markdownviewer.moc"
