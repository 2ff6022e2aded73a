#include "platform/htmlviewer.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QtTest>

namespace {

class ProbeViewer : public HtmlViewer
{
public:
    using HtmlViewer::HtmlViewer;
    using HtmlViewer::isShownPageLoading;

    QList<QPair<QString, QVariantList>> requests;
    QList<QUrl> newWindows;
    int completed = 0;
    bool printed = false;
    QString printFailure;

protected:
    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override
    {
        requests.append({method, parameters});
        return method == QLatin1String("ask") ? QStringLiteral("answer:") + parameters.value(0).toString() : QString();
    }
    HtmlViewer *newWindow(const QUrl &url) override
    {
        newWindows << url;
        return nullptr;
    }
    void documentComplete(const QUrl &) override { ++completed; }
    void printComplete() override { printed = true; }
    void printError(const QString &error) override { printFailure = error; }
};

QString writePage(const QString &name, const QByteArray &body)
{
    return TestEnvironment::writeFile(QDir(SpecialFolders::temporary()).filePath(name),
                                      "<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>");
}

} // namespace

// The web view foundation works headless: pages load from files, scripts run
// both ways, and only the page the viewer loaded may talk to the host.
class TestHtmlViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageAndHostTalk()
    {
        ProbeViewer viewer;
        viewer.resize(400, 300);
        viewer.show();
        viewer.loadPage(writePage(QStringLiteral("talk.html"), R"(<p id="p">Grüße</p><script>
            executeInTavlo("hello", 1, "two", {"k": [true]});
            document.title = executeInTavloSync("ask", "x");
        </script>)"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1 && viewer.requests.size() == 2; }));
        // The synchronous request is answered at once; the other arrives later.
        QCOMPARE(viewer.requests.at(0).first, QStringLiteral("ask"));
        QCOMPARE(viewer.requests.at(1).first, QStringLiteral("hello"));
        QCOMPARE(viewer.requests.at(1).second.size(), 3);
        QCOMPARE(viewer.requests.at(1).second.at(0).toInt(), 1);
        QCOMPARE(viewer.requests.at(1).second.at(1).toString(), QStringLiteral("two"));
        QCOMPARE(viewer.executeJavaScriptSync(QStringLiteral("document.title")).toString(), QStringLiteral("answer:x"));
        QCOMPARE(viewer.executeJavaScriptSync(QStringLiteral("document.getElementById('p').textContent")).toString(),
                 QString::fromUtf8("Grüße"));
        QVERIFY(!viewer.executeJavaScriptSync(QStringLiteral("throw new Error('x')")).isValid());
    }

    void foreignPageIsNotHeard()
    {
        ProbeViewer viewer;
        viewer.show();
        const QString other = writePage(QStringLiteral("other.html"), R"(<script>
            executeInTavlo("foreign"); document.title = "other:" + executeInTavloSync("ask", "y");</script>)");
        viewer.loadPage(writePage(QStringLiteral("own.html"), "<a id=\"a\" href=\"other.html\">x</a>"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1; }));
        viewer.executeJavaScript(QStringLiteral("document.getElementById('a').click()"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 2; }));
        QCOMPARE(viewer.url(), QUrl::fromLocalFile(other));
        QTest::qWait(200);
        QVERIFY(viewer.requests.isEmpty());
        QCOMPARE(viewer.executeJavaScriptSync(QStringLiteral("document.title")).toString(), QStringLiteral("other:"));
    }

    // The program's pages share one renderer process, and still reach nothing
    // of each other: each is an origin of its own, whose page another page can
    // neither load nor read, and whose storage is its own. The views made to
    // work apart share one of their own.
    void pagesShareAProcessButNotTheirSites()
    {
        ProbeViewer first;
        ProbeViewer second;
        ProbeViewer apart(nullptr, HtmlViewer::Renderer::Apart);
        ProbeViewer alsoApart(nullptr, HtmlViewer::Renderer::Apart);
        for (ProbeViewer *viewer : {&first, &second, &apart, &alsoApart}) {
            viewer->show();
            viewer->showPage({QStringLiteral("<html><body><p id=\"p\">page</p></body></html>"),
                              QStringLiteral("default-src 'self'; script-src 'self' 'unsafe-inline'"), QString()});
        }
        QVERIFY(TestEnvironment::waitFor([&]() {
            return first.completed == 1 && second.completed == 1 && apart.completed == 1 && alsoApart.completed == 1;
        }));
        QVERIFY(first.page()->renderProcessPid() > 0);
        QCOMPARE(second.page()->renderProcessPid(), first.page()->renderProcessPid());
        QVERIFY(apart.page()->renderProcessPid() > 0);
        QVERIFY(apart.page()->renderProcessPid() != first.page()->renderProcessPid());
        QCOMPARE(alsoApart.page()->renderProcessPid(), apart.page()->renderProcessPid());
        QVERIFY(first.site()->origin() != second.site()->origin());

        first.executeJavaScriptSync(QStringLiteral("localStorage.setItem('kept', 'first'); 1"));
        QCOMPARE(second.executeJavaScriptSync(QStringLiteral("String(localStorage.getItem('kept'))")).toString(),
                 QStringLiteral("null"));

        // Loading the other page, as a request and as a frame, comes to nothing.
        const QString other = HtmlViewer::scriptString(second.site()->pageUrl().toString());
        first.executeJavaScript(QStringLiteral(
            "fetch(%1).then(r => r.text()).then(t => { document.title = 'read:' + t; }, () => { document.title = 'refused'; });"
            "const frame = document.createElement('iframe'); frame.src = %1; document.body.appendChild(frame);").arg(other));
        QVERIFY(TestEnvironment::waitFor([&]() { return first.title() == QLatin1String("refused") || first.title().startsWith(QLatin1String("read:")); }));
        QCOMPARE(first.title(), QStringLiteral("refused"));
        QVERIFY(!first.executeJavaScriptSync(QStringLiteral("(() => { try { return !!frames[0].document; } catch (e) { return false; } })()")).toBool());
        QVERIFY(first.requests.isEmpty() && second.requests.isEmpty());
    }

    // A view made but never asked for a page (the Home document's behind a
    // document opened at once) costs no renderer process, even when scripts
    // are handed to it; its first page loads as usual.
    void viewWithoutPageStartsNoProcess()
    {
        ProbeViewer viewer;
        viewer.executeJavaScript(QStringLiteral("document.title = 'ran'"));
        QVERIFY(!viewer.executeJavaScriptSync(QStringLiteral("1")).isValid());
        QTest::qWait(300);
        QCOMPARE(viewer.page()->renderProcessPid(), 0);

        viewer.show();
        viewer.showPage({QStringLiteral("<html><body>one</body></html>"), QStringLiteral("default-src 'none'"), QString()});
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1; }));
        QVERIFY(viewer.page()->renderProcessPid() > 0);
        QCOMPARE(viewer.executeJavaScriptSync(QStringLiteral("document.body.textContent")).toString(), QStringLiteral("one"));
        QVERIFY(viewer.title() != QLatin1String("ran"));
    }

    // The view knows the page it shows by any of its addresses, and lets only
    // that page's own first load through; a new page starts that over.
    void shownPageAndItsFirstLoad()
    {
        ProbeViewer viewer;
        viewer.show();
        const HtmlViewer::Page page{QStringLiteral("<html><body>one</body></html>"), QStringLiteral("default-src 'none'"), QString()};
        viewer.showPage(page);
        QUrl first = viewer.site()->pageUrl();
        QUrl withFragment = first;
        withFragment.setFragment(QStringLiteral("part"));
        QVERIFY(viewer.isShownPage(first) && viewer.isShownPage(withFragment));
        QVERIFY(!viewer.isShownPage(QUrl(QStringLiteral("https://example.com/"))));
        QVERIFY(!viewer.isShownPageComplete());
        QVERIFY(viewer.isShownPageLoading(first, true, false));
        QVERIFY(!viewer.isShownPageLoading(first, false, false));
        QVERIFY(!viewer.isShownPageLoading(first, true, true));
        QVERIFY(!viewer.isShownPageLoading(QUrl(QStringLiteral("https://example.com/")), true, false));

        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1; }));
        QVERIFY(viewer.isShownPageComplete());
        QVERIFY(!viewer.isShownPageLoading(first, true, false));

        viewer.showPage(page);
        QVERIFY(!viewer.isShownPage(first));
        QVERIFY(!viewer.isShownPageComplete());
        QVERIFY(viewer.isShownPageLoading(viewer.site()->pageUrl(), true, false));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.isShownPageComplete(); }));

        viewer.loadPage(writePage(QStringLiteral("plain.html"), "plain"));
        QVERIFY(!viewer.isShownPage(viewer.loadedPage()));
        QVERIFY(!viewer.isShownPageComplete());
    }

    void newWindowIsCaughtAndPdfIsWritten()
    {
        ProbeViewer viewer;
        viewer.resize(400, 300);
        viewer.show();
        viewer.loadPage(writePage(QStringLiteral("print.html"),
                                  "<h1>Printed page</h1><a id=\"a\" target=\"_blank\" href=\"https://example.invalid/x\">x</a>"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1; }));
        viewer.executeJavaScript(QStringLiteral("document.getElementById('a').click()"));
        QVERIFY(TestEnvironment::waitFor([&]() { return !viewer.newWindows.isEmpty(); }));
        QCOMPARE(viewer.newWindows.first(), QUrl(QStringLiteral("https://example.invalid/x")));

        const QString pdf = QDir(SpecialFolders::temporary()).filePath(QStringLiteral("out.pdf"));
        viewer.printPageToPdf(pdf);
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.printed || !viewer.printFailure.isEmpty(); }, TestEnvironment::waitLimitMs));
        QVERIFY(viewer.printed);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(4) == "%PDF");

        // A file that cannot be written is an error, not a success.
        viewer.printed = false;
        viewer.printPageToPdf(QStringLiteral("/nonexistent-folder/out.pdf"));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.printed || !viewer.printFailure.isEmpty(); }, TestEnvironment::waitLimitMs));
        QVERIFY(!viewer.printed);
    }

    // A PDF goes on the system's default paper, a print on the printer's,
    // each with margins of at least 10 mm (the page breaks after its first
    // block only when it is laid out narrower than the paper less 10 mm on
    // each side), and a print to a file is the engine's PDF of text, not a
    // picture of each page.
    void paperAndMargins_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QByteArray>("mediaBox");
        QTest::newRow("PDF on A4") << "a4" << false << QByteArray("/MediaBox [0 0 594.9");
        QTest::newRow("PDF on Letter") << "letter" << false << QByteArray("/MediaBox [0 0 612 792]");
        QTest::newRow("printed to a file on A5") << "a4" << true << QByteArray("/MediaBox [0 0 419.");
    }

    void paperAndMargins()
    {
        QFETCH(QString, paper);
        QFETCH(bool, printer);
        QFETCH(QByteArray, mediaBox);
        qputenv("PAPERSIZE", paper.toLatin1());
        ProbeViewer viewer;
        viewer.resize(400, 300);
        viewer.show();
        // The engine lays a printed page out one CSS pixel to the point: the
        // paper less 10 mm on each side is 538 wide on A4, 555 on Letter and
        // 363 on A5.
        const int narrowest = paper == QLatin1String("letter") ? 555 : printer ? 363 : 538;
        viewer.loadPage(writePage(QStringLiteral("margins.html"),
                                  QStringLiteral("<style>@media print and (max-width: %1px) { #first { break-after: page; } }</style>"
                                                 "<p id=\"first\">First words</p><p>Second words</p>").arg(narrowest).toUtf8()));
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.completed == 1; }));
        const QString pdf = QDir(SpecialFolders::temporary()).filePath(QStringLiteral("margins.pdf"));
        QPrinter setup(QPrinter::HighResolution);
        if (printer) {
            setup.setOutputFormat(QPrinter::PdfFormat);
            setup.setOutputFileName(pdf);
            setup.setPageSize(QPageSize(QPageSize::A5));
            setup.setPageMargins(QMarginsF(0, 0, 0, 0));
            viewer.printPage(&setup);
        } else {
            viewer.printPageToPdf(pdf);
        }
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer.printed || !viewer.printFailure.isEmpty(); }, TestEnvironment::waitLimitMs));
        QVERIFY2(viewer.printed, qPrintable(viewer.printFailure));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(written.contains(mediaBox), written.left(2000).constData());
        QCOMPARE(written.count("/Type /Page\n"), 2);
        QVERIFY(written.contains("/FontFile"));
        QVERIFY(!written.contains("/Subtype /Image"));
        QVERIFY(written.size() < 100 * 1024);
        qunsetenv("PAPERSIZE");
    }
};

MARVOLIN_TEST_MAIN(TestHtmlViewer)
#include "tst_htmlviewer.moc"
