/*
 * Drives the web-view control base with real pages in the web engine and watches what it passes on
 * to a subclass. The probe control overrides the base's hooks and notes each call in plain lists,
 * while the tests act through page scripts, address changes or the control's own methods. Page and
 * widget talk asynchronously, so the tests turn the event loop until a list or signal spy shows
 * the expected result, and wait a little longer where something must not arrive. Scripts meant to
 * test the waiting queue must be given before the control is shown and ready.
 */
#include "editor/webui/korvantiwebuicontrol.h"
#include "platform/specialfolders.h"

#include "systemopener.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

namespace {

// A control with its own small page that records what the base raises.
class ProbeControl : public KorvantiWebUIControl
{
public:
    // Filled from two sides, the UIReady signal and the ControlReady override, so that one list
    // shows which came first.
    QStringList order;
    QList<QPair<int, QString>> messages;
    QList<QPair<QString, QJsonValue>> events;
    QStringList dropped;
    int resized = 0;
    // Empty by default, which leaves every navigation to the rules of the base.
    QUrl allowedForeignPage;

    ProbeControl()
    {
        // The name ends up as the id of the element around the body markup, so a test that renames
        // the control has to do it before the page is built and then look the element up by the
        // new name.
        setObjectName(QStringLiteral("probe"));
        resize(400, 300);
        connect(this, &KorvantiWebUIControl::UIReady, this, [this]() { order << QStringLiteral("UIReady"); });
    }

    using KorvantiWebUIControl::EnableDevMode;
    using KorvantiWebUIControl::ExecuteJS;

    // Blocks until the page answers or the limit passes, so it suits a page that is already up.
    QVariant js(const QString &script) { return executeJavaScriptSync(script, TestEnvironment::waitLimitMs); }

    // Keeps the order of arrival, which the tests rely on when they compare whole lists or pick a
    // message by its place.
    QStringList messagesAt(MessageLevels level) const
    {
        QStringList found;
        for (const auto &message : messages)
            if (message.first == int(level))
                found << message.second;
        return found;
    }

protected:
    // Leaves a mark on the window object that tells this page from one the control did not build.
    QString SetupHeader() override { return QStringLiteral("<script>window.headRan = true;</script>"); }
    QString SetupHTML() override { return QStringLiteral("<p id='body'>body</p>"); }
    QString SetupJavascriptFramework() override
    {
        // Makes the array if it is not there yet, as the waiting scripts do, so whichever runs
        // first starts the record and the order can be read from it.
        return QStringLiteral("(window.ran = window.ran || []).push('setup');");
    }
    void ControlReady() override { order << QStringLiteral("ControlReady"); }
    void DebugMessage(MessageLevels level, const QString &message) override { messages.append({int(level), message}); }
    void ExecuteEvent(const QString &name, const QJsonValue &content) override { events.append({name, content}); }
    void FileURLDropped(const QString &url) override { dropped << url; }
    void Resized() override { ++resized; }
    // Returning false lets the load go ahead. One chosen address gets past the base this way, and
    // all others are decided by it.
    bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated) override
    {
        if (!allowedForeignPage.isEmpty() && url == allowedForeignPage)
            return false;
        return KorvantiWebUIControl::cancelLoad(url, isMainFrame, userInitiated);
    }
};

QString writeFile(const QString &name, const QByteArray &content)
{
    return TestEnvironment::writeFile(QDir(SpecialFolders::temporary()).filePath(name), content);
}

// Shows the control before polling, as a test that wants scripts to wait must queue them ahead of
// this call.
bool waitReady(ProbeControl &control)
{
    control.show();
    return TestEnvironment::waitFor([&]() { return control.isReady(); }, TestEnvironment::waitLimitMs);
}

} // namespace

// The web-view control base against a real page: the page build, the ready
// handshake with the scripts that waited for it, page packets, and a page that
// stays itself.
class TestKorvantiWebUIControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handshakeRunsWaitingScriptsInOrder()
    {
        ProbeControl control;
        control.setObjectName(QStringLiteral("editor"));
        control.ExecuteJS(QStringLiteral("(window.ran = window.ran || []).push('a')"));
        control.ExecuteJS(QStringLiteral("this does not parse"));
        // The second half cannot parse alone, so 'b' only turns up in the record if the list is
        // joined into one script.
        control.ExecuteJS(QStringList{QStringLiteral("(window.ran = window.ran || [])"), QStringLiteral(".push('b');")});
        // Asked for before there is a page, and yet the loader is hidden once the control is
        // ready, as the check further down shows.
        control.LoaderShow();
        QVERIFY(!control.isReady());
        QVERIFY(waitReady(control));

        QCOMPARE(control.order, (QStringList{QStringLiteral("UIReady"), QStringLiteral("ControlReady")}));
        // The set-up script first, then the waiting scripts in call order; one
        // that does not parse costs only itself.
        QCOMPARE(control.js(QStringLiteral("window.ran.join(',')")).toString(), QStringLiteral("setup,a,b"));
        QCOMPARE(control.js(QStringLiteral("$('#loader').css('display')")).toString(), QStringLiteral("none"));
        QCOMPARE(control.js(QStringLiteral("document.getElementById('editor').querySelector('#body').textContent"))
                     .toString(),
                 QStringLiteral("body"));
        QVERIFY(control.js(QStringLiteral("window.headRan === true")).toBool());
        QVERIFY(control.resized >= 1);

        // After the handshake scripts run at once; the loader can come back.
        control.LoaderShow();
        QCOMPARE(control.js(QStringLiteral("$('#loader').css('display')")).toString(), QStringLiteral("block"));

        // The page comes from the program's own scheme and names no folder of
        // the machine.
        QCOMPARE(control.url().scheme(), QStringLiteral("marvolin"));
        const QString source = control.js(QStringLiteral("document.documentElement.outerHTML")).toString();
        // The browser writes attributes out with double quotes, whatever quotes SetupHTML used, so
        // the search text differs from the markup given above.
        QVERIFY(source.contains(QLatin1String("id=\"body\"")));
        QVERIFY(!source.contains(SpecialFolders::resources()));
        QVERIFY(!source.contains(QLatin1String("file:/")));
        const QStringList progress = control.messagesAt(KorvantiWebUIControl::MessageLevels::Log);
        QVERIFY(progress.contains(QStringLiteral("Loading content.")));
        QVERIFY(progress.contains(QStringLiteral("Raising Open.")));
    }

    // The developer tools: none after the page build; switched on, Inspect
    // opens them on this page in a window of their own; off, they are gone.
    void devMode()
    {
        ProbeControl control;
        QVERIFY(waitReady(control));
        QVERIFY(!control.page()->devToolsPage());
        control.EnableDevMode(true);
        QWebEnginePage *tools = control.page()->devToolsPage();
        QVERIFY(tools);
        QCOMPARE(tools->inspectedPage(), control.page());
        QWidget *window = QWebEngineView::forPage(tools);
        // Switching on only prepares the window. It stays hidden until an element is inspected.
        QVERIFY(window && !window->isVisible());
        control.page()->action(QWebEnginePage::InspectElement)->trigger();
        QVERIFY(window->isVisible());
        // A guarded pointer turns null when its object dies. No event loop turns before the check,
        // so EnableDevMode(false) has to delete the window at once and not merely schedule it.
        QPointer<QWidget> gone(window);
        control.EnableDevMode(false);
        QVERIFY(!control.page()->devToolsPage());
        QVERIFY(gone.isNull());
    }

    void pagePackets()
    {
        ProbeControl control;
        QVERIFY(waitReady(control));
        using Levels = KorvantiWebUIControl::MessageLevels;
        // One script sends everything, so the packets arrive in a known order. RESIZE goes last,
        // which means the earlier ones have been handled by the time it is counted.
        control.executeJavaScript(QStringLiteral(
            "triggerServerEvent('cursorPos',[3,7]);"
            "triggerServerEvent('cursorPos',[3,7]);" // a repeat within a third of a second
            "console.log('x', 1);"
            "console.info('not reported, still works'); window.infoWorked = true;"
            "executeInTavlo('event', 'not json');"
            "executeInTavlo('event', '{\"name\" : \"x\"}');"
            "triggerServerEvent('RESIZE',[1]);"));
        QVERIFY(TestEnvironment::waitFor([&]() { return control.messagesAt(Levels::InvalidPacket).size() == 2; }));
        // Showing the control already counted one resize, so the second can be the one the page
        // asked for.
        QVERIFY(TestEnvironment::waitFor([&]() { return control.resized >= 2; }));
        // Of all these packets one reaches ExecuteEvent: the repeated cursorPos is dropped,
        // console output becomes a log message, RESIZE ends in Resized, and the two broken packets
        // are reported as invalid.
        QCOMPARE(control.events.size(), 1);
        QCOMPARE(control.events.first().first, QStringLiteral("cursorPos"));
        QCOMPARE(control.events.first().second.toArray(), (QJsonArray{3, 7}));
        // Console arguments travel as an object keyed by position, so ('x', 1) arrives with the
        // keys "0" and "1".
        QVERIFY(control.messagesAt(Levels::Log).contains(QStringLiteral(R"({"0":"x","1":1})")));
        QVERIFY(control.js(QStringLiteral("window.infoWorked === true")).toBool());
        QCOMPARE(control.messagesAt(Levels::InvalidPacket),
                 (QStringList{QStringLiteral("eventContent is not a valid JSON string: not json"),
                              QStringLiteral(R"(Invalid JSON packet received: {"name" : "x"})")}));

        // Scripts that fail are reported by kind.
        control.ExecuteJS(QStringLiteral("noSuchFunction();"));
        control.ExecuteJS(QStringLiteral("var nothing; nothing.method();"));
        QVERIFY(TestEnvironment::waitFor([&]() { return control.messagesAt(Levels::Exception).size() == 2; }));
        // The message is a JSON array with the kind of error in front. Calling an undefined name
        // counts as "unknown", while calling a method on an undefined value counts as "type".
        QCOMPARE(QJsonDocument::fromJson(control.messagesAt(Levels::Exception).at(0).toUtf8()).array().at(0),
                 QJsonValue(QStringLiteral("unknown")));
        QCOMPARE(QJsonDocument::fromJson(control.messagesAt(Levels::Exception).at(1).toUtf8()).array().at(0),
                 QJsonValue(QStringLiteral("type")));
    }

    void focusIsReportedOncePerChange()
    {
        ProbeControl control;
        QVERIFY(waitReady(control));
        QSignalSpy received(&control, &KorvantiWebUIControl::FocusReceived);
        QSignalSpy lost(&control, &KorvantiWebUIControl::FocusLost);
        // The control starts without focus, so the first blur changes nothing. The first focus is
        // reported and its repeat is not, then the next blur is reported and its repeat is not,
        // which leaves one signal of each kind.
        control.executeJavaScript(QStringLiteral("executeInTavlo('bodyBlur');executeInTavlo('bodyFocus');"
                                                 "executeInTavlo('bodyFocus');executeInTavlo('bodyBlur');"
                                                 "executeInTavlo('bodyBlur');executeInTavlo('done');"));
        QVERIFY(TestEnvironment::waitFor([&]() { return lost.size() == 1; }));
        // The wait above ends at the first loss, so a little more time lets a wrong second report
        // arrive before the counts are compared.
        QTest::qWait(100);
        QCOMPARE(received.size(), 1);
        QCOMPARE(lost.size(), 1);
    }

    void pageNeverBecomesAnotherPage()
    {
        // The opener takes over file addresses as well as web ones, so a dropped file sent to the
        // system by mistake would be counted here too.
        SystemOpener opener({QStringLiteral("https"), QStringLiteral("file")});
        ProbeControl control;
        QVERIFY(waitReady(control));
        const QUrl page = control.url();
        const QUrl dropped = QUrl::fromLocalFile(writeFile(QStringLiteral("dropped.md"), "# dropped"));

        // Refused without a trace: the list checked below holds the file alone.
        control.setUrl(QUrl(QStringLiteral("about:blank")));
        control.setUrl(dropped);
        QVERIFY(TestEnvironment::waitFor([&]() { return !control.dropped.isEmpty(); }));
        QCOMPARE(control.dropped, QStringList{dropped.toString()});

        // A web link goes to the browser, and so does a link for a new window;
        // after that, a dropped file is still a dropped file.
        control.executeJavaScript(QStringLiteral(
            "var a = document.createElement('a'); a.href = 'https://example.invalid/link'; document.body.appendChild(a);"
            "a.click(); window.open('https://example.invalid/window');"));
        QVERIFY(TestEnvironment::waitFor([&]() { return opener.opened.size() == 2; }));
        QVERIFY(opener.opened.contains(QUrl(QStringLiteral("https://example.invalid/link"))));
        QVERIFY(opener.opened.contains(QUrl(QStringLiteral("https://example.invalid/window"))));
        control.setUrl(dropped);
        QVERIFY(TestEnvironment::waitFor([&]() { return control.dropped.size() == 2; }));
        // Still the two web addresses: the second drop went to FileURLDropped and not to the
        // system.
        QCOMPARE(opener.opened.size(), 2);

        // The view may show a refused address for a moment; it settles on
        // its own page, whose scripts have kept their state.
        QVERIFY(TestEnvironment::waitFor([&]() { return control.url() == page; }));
        QVERIFY(control.js(QStringLiteral("window.headRan === true")).toBool());
    }

    void foreignPageIsNotHeard()
    {
        ProbeControl control;
        QVERIFY(waitReady(control));
        // This page speaks the same packet language as the control's own and repeats itself every
        // 20 ms, so the 300 ms watched below cover many rounds of event, blur and focus.
        const QUrl foreign = QUrl::fromLocalFile(writeFile(
            QStringLiteral("foreign.html"),
            "<html><body><script>setInterval(function () {"
            "executeInTavlo('event', '{\"name\" : \"foreign\",\"content\" : []}');"
            "executeInTavlo('bodyBlur'); executeInTavlo('bodyFocus');"
            "}, 20);</script></body></html>"));
        // Has to be set before the address changes, or the base would refuse the page and the test
        // would watch its own page instead.
        control.allowedForeignPage = foreign;
        QSignalSpy loaded(&control, &HtmlViewer::documentCompleted);
        control.setUrl(foreign);
        QVERIFY(loaded.wait(TestEnvironment::waitLimitMs));
        // The view itself may take focus with the new page; what the page
        // reports would come and go every few milliseconds.
        QTest::qWait(200);
        QSignalSpy received(&control, &KorvantiWebUIControl::FocusReceived);
        QSignalSpy lost(&control, &KorvantiWebUIControl::FocusLost);
        QTest::qWait(300);
        QVERIFY(control.events.isEmpty());
        QCOMPARE(received.size() + lost.size(), 0);
    }

    void pageNeedsNoTemporaryFolder()
    {
        const QByteArray temporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc"); // a folder nobody can make files in
        ProbeControl control;
        QSignalSpy opened(&control, &KorvantiWebUIControl::Opening);
        control.open();
        qputenv("TMPDIR", temporary);
        // Counted right after open(), with no event loop in between, so Opening is raised inside
        // that call and only once.
        QCOMPARE(opened.size(), 1);
        QVERIFY(waitReady(control));
    }

    void controlsHaveOwnSites()
    {
        // Declared outside the inner scope, like the address, since both are needed after the two
        // controls are gone.
        HtmlViewer other;
        QSignalSpy loaded(other.page(), &QWebEnginePage::loadFinished);
        QUrl firstPage;
        {
            ProbeControl first;
            ProbeControl second;
            QVERIFY(waitReady(first));
            QVERIFY(waitReady(second));
            firstPage = first.url();
            QVERIFY(firstPage.host() != second.url().host());
            other.load(firstPage);
            QVERIFY(loaded.wait(TestEnvironment::waitLimitMs));
            // The signal carries whether the load succeeded. While its control lives, even a
            // viewer that does not belong to it can load the page.
            QVERIFY(loaded.last().first().toBool());
        }
        // The site goes with its control.
        other.load(firstPage);
        QVERIFY(loaded.wait(TestEnvironment::waitLimitMs));
        QVERIFY(!loaded.last().first().toBool());
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiWebUIControl)
#include "tst_korvantiwebuicontrol.moc"
