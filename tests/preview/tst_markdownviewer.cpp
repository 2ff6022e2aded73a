#include "app/app.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "platform/dialogs.h"
#include "platform/identity.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "preview/previewpage.h"

#include "testenvironment.h"
#include "testhttpserver.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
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
};

// The preview with its page messages reachable, and what it raised.
class Viewer : public MarkdownViewer
{
public:
    using MarkdownViewer::javaScriptRequest;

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
        connect(this, &MarkdownViewer::DocumentLinkPressed, App::instance(), &App::openLinkedDocument);
        connect(this, &MarkdownViewer::RecentLinkPressed, App::instance(), &App::openRecentLink);
        show();
    }

    // Shows `markdown` and waits for the heading tree that follows.
    QJsonArray showText(const QString &markdown)
    {
        const qsizetype before = trees.size();
        LoadContent(markdown);
        if (!TestEnvironment::waitFor([&]() { return trees.size() > before; }, 30000))
            return {QStringLiteral("no heading tree")};
        return trees.last();
    }

    QVariant js(const QString &script) { return executeJavaScriptSync(script, 10000); }
    QString contentHtml() { return js(QStringLiteral("document.getElementById('content').innerHTML")).toString(); }

    // Waits until highlight.js has gone over every code block.
    bool highlighted()
    {
        return TestEnvironment::waitFor([this]() {
            return js(QStringLiteral("typeof hljs !== 'undefined' && "
                                     "document.querySelectorAll('pre code:not([data-highlighted])').length === 0")).toBool();
        }, 30000);
    }
};

QJsonArray tree(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

using TestEnvironment::writeFile;

int pageFiles()
{
    return QDir(QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier()))
        .entryList({QStringLiteral("*.html")}, QDir::Files).size();
}

} // namespace

// The preview offscreen: the page it renders, its updates in place, and what
// it reports, opens and refuses.
class TestMarkdownViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Viewer> m_shared;
    QList<QUrl> m_systemOpened;

public Q_SLOTS:
    void openUrl(const QUrl &url) { m_systemOpened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        // Nothing reaches the desktop: no session bus, and the system's URL
        // opening comes here.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
        App::instance()->setMainWindowFactory([]() { return new RecordingWindow(); });
        m_shared = std::make_unique<Viewer>();
        QCOMPARE(m_shared->showText(QStringLiteral("# Start")), tree(R"([{"level":1,"id":"start","text":"Start","children":[]}])"));
    }

    void cleanupTestCase()
    {
        m_shared.reset();
        Dialogs::clearResponder();
    }

    void init()
    {
        m_systemOpened.clear();
        RecordingWindow::opened.clear();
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
        QTest::newRow("punctuation and duplicates") << "# Q&A: Part 1\n# Intro\n# Intro\n"
            << tree(R"([{"level":1,"id":"qa-part-1","text":"Q&A: Part 1","children":[]},
                {"level":1,"id":"intro","text":"Intro","children":[]},{"level":1,"id":"intro","text":"Intro","children":[]}])");
        QTest::newRow("names of document properties keep their ids") << "# Title\n## Links\n## Images\n"
            << tree(R"([{"level":1,"id":"title","text":"Title","children":[{"level":2,"id":"links","text":"Links","children":[]},
                {"level":2,"id":"images","text":"Images","children":[]}]}])");
        QTest::newRow("the payload's own id") << "# Raw Markdown Payload\n"
            << tree(R"([{"level":1,"id":"raw-markdown-payload","text":"Raw Markdown Payload","children":[]}])");
        QTest::newRow("after the payload's id, updates still render") << "# After\n"
            << tree(R"([{"level":1,"id":"after","text":"After","children":[]}])");
        QTest::newRow("raw HTML heading") << "<h3>Raw</h3>\n" << tree(R"([{"level":3,"id":"","text":"Raw","children":[]}])");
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
        const int filesBefore = pageFiles();
        const QString tricky = QStringLiteral("# One\n\nText </div> <script>window.ran = 1</script> \"quotes\" 'single' &amp; done\n\n"
                                              "| a | b | c |\n|:-:|--:|:--|\n| 1 | 2 | 3 |\n");
        QCOMPARE(viewer.showText(tricky).size(), 1);
        const QUrl page = viewer.url();
        QCOMPARE(pageFiles(), filesBefore + 1);
        // The payload comes back exactly; the script never ran; the literal
        // entity reached marked as written.
        const QString payloadText = QStringLiteral("document.getElementById('raw-markdown-payload').textContent");
        QCOMPARE(viewer.js(payloadText).toString(), tricky);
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
        QCOMPARE(pageFiles(), filesBefore + 1);
        QCOMPARE(viewer.js(payloadText).toString(), second);
        // The program's own grammar highlights, ignoring letter case.
        QVERIFY(viewer.highlighted());
        QCOMPARE(viewer.js(QStringLiteral("Array.from(document.querySelectorAll('code span'), s => s.className + '=' + s.textContent).join()")).toString(),
                 QStringLiteral("hljs-keyword=dim,hljs-keyword=as,hljs-type=integer,hljs-number=&hFF,hljs-comment=' note"));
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
        texts << text.prepend(QStringLiteral("Preface.\n\n")).append(QStringLiteral("\n```\nplain code\n```\n"));

        Viewer updated;
        for (const QString &next : texts)
            updated.showText(next);
        QVERIFY(updated.highlighted());
        Viewer fresh;
        const QJsonArray freshTree = fresh.showText(texts.last());
        QVERIFY(fresh.highlighted());
        QCOMPARE(updated.trees.last(), freshTree);
        QCOMPARE(updated.contentHtml(), fresh.contentHtml());
        QVERIFY(updated.contentHtml().contains(QLatin1String("https://example.org/b")));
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
        QCOMPARE(viewer.html.last().second, viewer.contentHtml());
        QVERIFY(viewer.html.last().second.startsWith(QLatin1String("<h1 class=\"mt-4 mb-3 border-bottom pb-1 heading-node\" id=\"export\">")));
        QVERIFY(viewer.html.last().second.contains(QLatin1String("<p>Some <em>text</em>.</p>")));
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
        QVERIFY(m_systemOpened.isEmpty());

        // Chosen: written, then revealed.
        answer = pdf;
        viewer.PrintToPDF();
        QVERIFY(TestEnvironment::waitFor([&]() { return !m_systemOpened.isEmpty(); }, 30000));
        QCOMPARE(m_systemOpened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(pdf).path())});
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("%PDF"));

        // A file that cannot be written is shown to the reader, not revealed.
        QList<Dialogs::Message> messages;
        responder.message = [&](const Dialogs::Message &message) { messages << message; return Dialogs::Button::Action; };
        Dialogs::setResponder(responder);
        m_systemOpened.clear();
        answer = QDir(TestEnvironment::home()).filePath(QStringLiteral("missing/folder/x.pdf"));
        viewer.PrintToPDF();
        QVERIFY(TestEnvironment::waitFor([&]() { return !messages.isEmpty(); }, 30000));
        QVERIFY(messages.first().message.contains(QLatin1String("x.pdf")));
        QVERIFY(m_systemOpened.isEmpty());
        Dialogs::clearResponder();
    }

    void links()
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("links/guide"));
        const QString document = writeFile(folder + QStringLiteral("/intro.md"), "# Intro");
        const QString spaced = writeFile(folder + QStringLiteral("/My Notes.md"), "# Notes");
        const QString recent = writeFile(folder + QStringLiteral("/../recent ü.md"), "# Recent");
        App::instance()->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(recent));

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
        QVERIFY(m_systemOpened.isEmpty());
        answer = Dialogs::Button::Action;
        click(QStringLiteral("web"));
        QVERIFY(TestEnvironment::waitFor([&]() { return !m_systemOpened.isEmpty(); }));
        QCOMPARE(m_systemOpened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/page?q=1"))});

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
        // Saved beside its picture, the document shows it.
        const QString document = writeFile(folder + QStringLiteral("/doc.md"), "");
        viewer.setPath(document);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer.js(QStringLiteral("document.baseURI")).toString() == QUrl::fromLocalFile(folder + QLatin1Char('/')).toString();
        }));
        viewer.showText(text);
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
        // script) leaves the page where it is.
        viewer.js(QStringLiteral("location.href = '%1'").arg(QUrl::fromLocalFile(folder + QStringLiteral("/gone.md")).toString()));
        QTest::qWait(500);
        QCOMPARE(viewer.url(), page);
        QVERIFY(viewer.js(QStringLiteral("window.pwned === undefined")).toBool());
        QVERIFY(RecordingWindow::opened.isEmpty());
        QVERIFY(m_systemOpened.isEmpty());
        QCOMPARE(viewer.js(QStringLiteral("document.baseURI")).toString(), QUrl::fromLocalFile(folder + QLatin1Char('/')).toString());
    }

    void pageMessages()
    {
        Viewer viewer;
        QSignalSpy opening(&viewer, &MarkdownViewer::Opening);
        QVERIFY(opening.wait());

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
        viewer.javaScriptRequest(QStringLiteral("Headings"), {QStringLiteral(R"([{"level":1,"id":"a","text":"A","children":[]}])")});
        QCOMPARE(viewer.trees.last(), tree(R"([{"level":1,"id":"a","text":"A","children":[]}])"));

        // A heading report without a listener still counts as a loaded page:
        // the next text goes in place, with no page file.
        struct Quiet : MarkdownViewer
        {
            using MarkdownViewer::javaScriptRequest;
        } quiet;
        quiet.javaScriptRequest(QStringLiteral("headings"), {QStringLiteral("[]")});
        const int files = pageFiles();
        quiet.LoadContent(QStringLiteral("# x"));
        QCOMPARE(pageFiles(), files);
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
