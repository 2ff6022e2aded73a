/*
 * Drives a ChatViewer from the outside: messages go in through AddMessage, and the tests read the
 * outcome back by running JavaScript in the loaded page. The view is built once in initTestCase
 * and shared, so messages from earlier tests stay in the page unless a test clears them. Adding
 * and clearing take effect later, in the page, so the tests poll for the result before they
 * compare. Tests that address bubbles by position clear the page first; the others look at the
 * last container. Links handed to the system are collected in m_opener, and local HTTP servers
 * show by an empty request list that nothing was fetched.
 */
#include "agent/chatviewer.h"

#include "systemopener.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The last message's parts as the page shows them.
struct Shown
{
    // The whole class attribute, compared as one string, so the order and number of classes count
    // too.
    QString classes;
    QString header;
    // innerHTML as the browser writes out its DOM, so text comes back escaped: a literal <b> reads
    // as &lt;b&gt;.
    QString html;
    // textContent, free of markup and escaping, so for a source shown as plain text it can be
    // compared with the input itself.
    QString text;
};

} // namespace

// The chat page offscreen: bubbles by source, what a reply can and cannot do,
// links and the copy button.
class TestChatViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatViewer> m_view;
    // Holds schemes that must stay unopened beside the two that may open: a mailto or javascript
    // address that got out would then land in the opened list and fail the checks that it is
    // empty.
    SystemOpener m_opener{{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                           QStringLiteral("javascript"), QStringLiteral("data")}};

    // Blocks until the script's value is back or the limit passes. Scripts run for their effect
    // end in "true", so that the result is a plain value and not undefined or a DOM object.
    QVariant js(const QString &script) { return m_view->executeJavaScriptSync(script, TestEnvironment::waitLimitMs); }

    // Counts in the live DOM, which makes it the sign that an AddMessage or ClearMessages has
    // taken effect.
    int count() { return js(QStringLiteral("document.querySelectorAll('.message-container').length")).toInt(); }

    // Adds a message and waits until the page shows it.
    Shown add(const QString &source, const QString &content)
    {
        // Read before the message is sent, since the wait below looks for a rise. A clearing still
        // under way would break that: from 3, down to 0 and up to 1, the count does not get past
        // 3. Callers therefore wait for count() == 0 after ClearMessages.
        const int before = count();
        m_view->AddMessage(source, content);
        // On a timeout the strings come back empty, so a comparison fails instead of seeing the
        // previous message.
        if (!TestEnvironment::waitFor([&]() { return count() > before; }))
            return {};
        // One script fetches the four parts, so they belong to the same container. The array's
        // order must match the order of Shown's members, which the return below fills by position.
        const QVariantList parts = js(QStringLiteral(
            "(function() { const all = document.querySelectorAll('.message-container'); const last = all[all.length - 1];"
            "  return [last.className, last.querySelector('.message-header').textContent,"
            "          last.querySelector('.message').innerHTML, last.querySelector('.message').textContent]; })()")).toList();
        // value() gives an invalid QVariant past the end of the list, so a short result turns into
        // empty strings rather than an out-of-range access.
        return {parts.value(0).toString(), parts.value(1).toString(), parts.value(2).toString(), parts.value(3).toString()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to go before the view is created, because libraries and child processes take the
        // environment as they find it when they start.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_view = std::make_unique<ChatViewer>();
        QSignalSpy opening(m_view.get(), &ChatViewer::Opening);
        // A fixed size keeps the layout repeatable. aReplyStaysInItsBubble depends on it:
        // elementFromPoint gives null for a point outside the viewport, so both bubbles it probes
        // must fit in view.
        m_view->resize(474, 310);
        m_view->show();
        // wait() looks for a signal raised after it is called, so Opening must come from the event
        // loop and not from within show(). The scripts of the later tests need the page loaded by
        // then.
        QVERIFY(opening.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(m_view->page()->title(), QStringLiteral("LLM Chat Interface"));
    }

    void cleanupTestCase()
    {
        // Ends the view while the application still runs, instead of leaving it to the test
        // object's destructor.
        m_view.reset();
    }

    // QtTest calls this before each test function and each data row, so a link opened by one row
    // cannot meet or spoil the next row's check.
    void init() { m_opener.opened.clear(); }

    // The html column shows two ways of rendering. User, System, Agent and Error text goes through
    // Markdown, hence the <p> and the newline after it; any other source is escaped and gets no
    // paragraph. The class is the source in lower case, so "SYSTEM" gives "system" while the
    // header says "System".
    void bubblesBySource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("headerStart");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("align"); // where the bubble sits

        QTest::newRow("user") << "User" << "Make it **short**" << "message-container user" << "User \u2022 "
                              << "<p>Make it <strong>short</strong></p>\n" << "flex-end";
        QTest::newRow("system in capitals") << "SYSTEM" << "Welcome" << "message-container system" << "System \u2022 "
                                            << "<p>Welcome</p>\n" << "center";
        // A single newline inside a paragraph must become <br>; standard Markdown would leave it a
        // soft break, shown as a space.
        QTest::newRow("agent, line break") << "Agent" << "one\ntwo" << "message-container agent" << "Agent \u2022 "
                                           << "<p>one<br>two</p>\n" << "flex-start";
        QTest::newRow("error") << "Error" << "Server returned HTTP 401" << "message-container error" << "Error \u2022 "
                               << "<p>Server returned HTTP 401</p>\n" << "center";
        // "auto" is the initial value of align-self, so it shows that no rule places a container
        // of this class.
        QTest::newRow("other source is plain text") << "Note" << "**not bold** <b>tag</b>" << "message-container note" << "Note \u2022 "
                                                    << "**not bold** &lt;b&gt;tag&lt;/b&gt;" << "auto";
    }

    void bubblesBySource()
    {
        QFETCH(QString, source);
        QFETCH(QString, content);
        QFETCH(QString, classes);
        QFETCH(QString, headerStart);
        QFETCH(QString, html);
        QFETCH(QString, align);
        const Shown shown = add(source, content);
        QCOMPARE(shown.classes, classes);
        QVERIFY2(shown.header.startsWith(headerStart), qPrintable(shown.header));
        // Two digits, any one character, two digits: 14:05 and 14.05 both pass. The value is not
        // compared, since it changes between runs.
        QVERIFY2(shown.header.contains(QRegularExpression(QStringLiteral("\\d{2}.\\d{2}"))), qPrintable(shown.header));
        QCOMPARE(shown.html, html);
        // The last child is the container just added, so the rows can pile up in the page without
        // clearing.
        QCOMPARE(js(QStringLiteral("getComputedStyle(document.querySelector('.message-container:last-child')).alignSelf")).toString(), align);
    }

    // Whatever characters a message holds reach the page as they are.
    void contentArrivesUnchanged()
    {
        // The pieces try different ways for quoting to fail on the trip into the page: quotes and
        // backslashes in a script string, U+2028 as a line end in older JavaScript, </script>
        // closing a script element, ${x} in a template literal. The Note source shows plain text,
        // so textContent has to equal the input.
        const QString content = QStringLiteral("\"quoted\" \\back\\slash\r\nline 2\u2028 Grüße ✓ </script><script>x</script> ${x}");
        QCOMPARE(add(QStringLiteral("Note"), content).text, content);
    }

    // A long message reaches the page whole, in parts that split no
    // character, and in its place among the messages and clearings around it.
    void longMessagesKeepTheirPlace()
    {
        // One character outside the basic plane: four bytes in UTF-8, but a surrogate pair, two
        // code units, in a QString.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // Puts the pair across the first possible cut. Were partLength 10, nine letters would fill
        // indexes 0 to 8 and the pair 9 and 10, so a cut after ten units would split it. The b's
        // bring the length to 2 * partLength + 1.
        const QString text = QString(ChatViewer::partLength - 1, QLatin1Char('a')) + emoji + QString(ChatViewer::partLength, QLatin1Char('b'));
        // These calls follow one another without a wait, so the order must come from the viewer. A
        // clearing carried out late would take "first" with it; one carried out too early would
        // leave "gone" standing.
        m_view->AddMessage(QStringLiteral("Note"), QStringLiteral("gone"));
        m_view->ClearMessages();
        m_view->AddMessage(QStringLiteral("Note"), QStringLiteral("first"));
        m_view->AddMessage(QStringLiteral("Note"), text);
        m_view->AddMessage(QStringLiteral("Note"), QStringLiteral("third"));
        // While the page has no message, ?. yields undefined, which becomes an empty string, and
        // the wait goes on.
        QVERIFY(TestEnvironment::waitFor([this]() {
            return js(QStringLiteral("document.querySelector('.message-container:last-child .message')?.textContent")).toString()
                   == QLatin1String("third");
        }, TestEnvironment::waitLimitMs));
        // JavaScript's length and QString::size() both count UTF-16 code units, so they compare
        // directly. A leftover "gone" would show as a fourth entry.
        QCOMPARE(js(QStringLiteral("[...document.querySelectorAll('.message')].map(m => m.textContent.length)")).toList(),
                 QVariantList({5, text.size(), 5}));
        QCOMPARE(js(QStringLiteral("document.querySelectorAll('.message')[1].textContent")).toString(), text);
        QCOMPARE(js(QStringLiteral("document.querySelector('.message').textContent")).toString(), QStringLiteral("first"));
    }

    // A reply with script, an event handler or a javascript: link runs
    // nothing, loads nothing from elsewhere, and the page stays the chat page.
    void repliesRunNothing()
    {
        TestHttpServer server;
        const QString remote = server.url(QStringLiteral("/x")).toString();
        // Whatever manages to run adds its own name here, so a failing comparison tells which one
        // it was.
        js(QStringLiteral("window.ran = []; true"));
        // The remote addresses share one prefix and differ in their endings (.png, -set.png, .css,
        // -link.css), so a recorded request tells which element fetched it.
        const Shown shown = add(QStringLiteral("Agent"),
                                QStringLiteral("<script>window.ran.push('script')</script>\n\n"
                                               "<img src=x onerror=\"window.ran.push('onerror')\">\n\n"
                                               "<a id=\"bad\" href=\"javascript:window.ran.push('href')\">a</a> "
                                               "[md](javascript:window.ran.push('markdown')) "
                                               "<iframe src=\"data:text/html,<script>parent.ran.push('frame')</script>\"></iframe>"
                                               "<form action=\"https://example.com/\"><button id=\"submit\">go</button></form>\n\n"
                                               "![remote](%1.png) <img srcset=\"%1-set.png 2x\"> <span style=\"background:url(%1.css)\">s</span>"
                                               "<link rel=\"stylesheet\" href=\"%1-link.css\">")
                                    .arg(remote));
        QVERIFY(!shown.html.contains(QLatin1String("script"), Qt::CaseInsensitive));
        QVERIFY(!shown.html.contains(QLatin1String("onerror")));
        QVERIFY(!shown.html.contains(QLatin1String("javascript")));
        // Clicks the links of the whole page, not just this reply's. QtTest runs the functions in
        // the order they are declared, so this one must stay ahead of linksOpenInTheBrowser, whose
        // https links would otherwise be opened here.
        js(QStringLiteral("for (const a of document.querySelectorAll('.message a')) a.click();"
                          "document.getElementById('submit')?.click(); true"));
        // Even a navigation the page itself starts goes nowhere.
        m_view->executeJavaScript(QStringLiteral("window.location.href = 'https://example.com/away';"));
        // That nothing happens cannot be polled for, so a fixed pause gives handlers, navigations
        // and fetches time to show up before the checks.
        QTest::qWait(500);
        // Also shows that the document was not replaced: in a new one window.ran would be
        // undefined, not an empty array.
        QCOMPARE(js(QStringLiteral("JSON.stringify(window.ran)")).toString(), QStringLiteral("[]"));
        QCOMPARE(js(QStringLiteral("document.title")).toString(), QStringLiteral("LLM Chat Interface"));
        QVERIFY2(m_opener.opened.isEmpty(), qPrintable(QDebug::toString(m_opener.opened)));
        QVERIFY(server.requests().isEmpty());
    }

    // A reply's styles, forms and links change nothing outside its bubble:
    // the messages before and after it look as they would without it,
    // nothing of it covers them, names none of the page's own parts, or
    // fetches anything.
    void aReplyStaysInItsBubble()
    {
        TestHttpServer server;
        const QString remote = server.url(QStringLiteral("/x")).toString();
        m_view->ClearMessages();
        // The indexes 0, 1 and 2 used below hold only from an empty page.
        QVERIFY(TestEnvironment::waitFor([this]() { return count() == 0; }));
        // What the page and a bubble look like, as the page computes it.
        const QString lookOf = QStringLiteral(
            "(function(i) { const c = document.querySelectorAll('.message-container')[i];"
            "  const s = getComputedStyle(c.querySelector('.message')), h = getComputedStyle(c.querySelector('.message-header'));"
            "  const b = getComputedStyle(document.body);"
            "  return [b.display, b.backgroundColor, s.display, s.visibility, s.backgroundColor, s.color, s.fontSize, h.display, h.color].join('|'); })(%1)");
        const int sheets = js(QStringLiteral("document.styleSheets.length")).toInt();
        add(QStringLiteral("User"), QStringLiteral("before"));
        // Taken while the first bubble stands alone. Bubble 2 comes from the same source, so both
        // must match this string once the reply sits between them.
        const QString look = js(lookOf.arg(0)).toString();

        // The picture takes the id and a function name of the page itself, because browsers expose
        // elements by id and name through getElementById and window. Its data: address needs no
        // request, so the server's list stays meaningful.
        const Shown hostile = add(QStringLiteral("Agent"), QStringLiteral(
            "Here it is:\n\n<style>body{display:none} .message{background:red !important;color:red !important} .message-header{display:none}</style>\n\n"
            "<link rel=\"stylesheet\" href=\"%1-link.css\">\n\n"
            "<form action=\"%1-form\" method=\"post\"><input name=\"q\" value=\"typed\"><textarea>t</textarea>"
            "<select><option>o</option></select><button type=\"submit\">Send</button></form>\n\n"
            "<div style=\"position:fixed;left:0;top:0;width:100%;height:100%;background:red\">cover</div>\n\n"
            "<dialog open>over everything</dialog>\n\n"
            "<img id=\"chatMessages\" name=\"addMessage\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">\n\n"
            "- [x] done\n- [ ] open").arg(remote));
        add(QStringLiteral("User"), QStringLiteral("after"));

        // Task list boxes must survive as characters, because the <input> elements usually made
        // for them are among the tags refused below.
        QVERIFY2(hostile.text.contains(QStringLiteral("\u2611 done")) && hostile.text.contains(QStringLiteral("\u2610 open")),
                 qPrintable(hostile.text));
        QCOMPARE(js(QStringLiteral("document.styleSheets.length")).toInt(), sheets);
        QCOMPARE(js(lookOf.arg(0)).toString(), look);
        QCOMPARE(js(lookOf.arg(2)).toString(), look);
        // Nothing lies over the other bubbles, and the page's names are its own.
        QVERIFY(js(QStringLiteral(
            "[0, 2].every(i => { const m = document.querySelectorAll('.message')[i], r = m.getBoundingClientRect();"
            "  return m.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)); })")).toBool());
        // The page's own list is told from the reply's picture by its class, and the function from
        // an element by its type.
        QVERIFY(js(QStringLiteral("document.getElementById('chatMessages').classList.contains('chat-messages')"
                                  " && typeof window.addMessage === 'function' && document.forms.length === 0")).toBool());
        // Tags are searched without their closing bracket, so attributes after the name do not
        // hide them; the blank in " style=" makes it match an attribute.
        for (const char *tag : {"<style", "<link", "<form", "<input", "<textarea", "<select", "<button", "<dialog", " style="})
            QVERIFY2(!hostile.html.contains(QLatin1String(tag), Qt::CaseInsensitive), tag);
        QVERIFY(server.requests().isEmpty());
    }

    // The page's policy lets no style in but its own sheet's: not even one
    // put there by script, beside the sanitizer.
    void inlineStylesDoNotApply()
    {
        // Both styles go straight into the DOM. Had they applied, the result would read
        // "none|rgb(1, 2, 3)"; the expected pair is what the page has without them. The same
        // script removes both elements, since later tests share the page.
        QCOMPARE(js(QStringLiteral(
            "(function() { const s = document.createElement('style'); s.textContent = 'body { display: none }';"
            "  document.head.appendChild(s); const d = document.createElement('div');"
            "  d.innerHTML = '<span style=\"color: rgb(1, 2, 3)\">x</span>'; document.body.appendChild(d);"
            "  const shown = [getComputedStyle(document.body).display, getComputedStyle(d.firstChild).color].join('|');"
            "  s.remove(); d.remove(); return shown; })()")).toString(),
                 QStringLiteral("block|rgb(0, 0, 0)"));
    }

    // An empty "opened" marks a link that must not reach the system. The https row has an & in its
    // query, which HTML writes as &amp;, so it also checks that the address arrives unescaped.
    void linksOpenInTheBrowser_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "[docs](https://example.com/docs?a=1&b=2)" << "https://example.com/docs?a=1&b=2";
        QTest::newRow("http") << "<http://example.org/>" << "http://example.org/";
        QTest::newRow("mailto is not opened") << "[mail](mailto:someone@example.com)" << "";
        QTest::newRow("relative is not opened") << "[file](notes.md)" << "";
        QTest::newRow("fragment is not opened") << "[top](#top)" << "";
    }

    void linksOpenInTheBrowser()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, opened);
        add(QStringLiteral("Agent"), markdown);
        js(QStringLiteral("document.querySelector('.message-container:last-child a').click(); true"));
        // An opening can be polled for, but its absence needs a fixed pause.
        if (opened.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(m_opener.opened.isEmpty());
        } else {
            QVERIFY(TestEnvironment::waitFor([this]() { return !m_opener.opened.isEmpty(); }));
            QCOMPARE(m_opener.opened, QList<QUrl>{QUrl(opened)});
        }
        // A click must not have led the view away from the chat page either.
        QCOMPARE(js(QStringLiteral("document.title")).toString(), QStringLiteral("LLM Chat Interface"));
    }

    void copyPutsCodeOnTheClipboard()
    {
        // The wait below takes any text as the sign of the copy, so older text would end it too
        // soon.
        QGuiApplication::clipboard()->clear();
        add(QStringLiteral("Agent"), QStringLiteral("Run this:\n\n```sh\necho \"hi\" && ls\n```"));
        QCOMPARE(js(QStringLiteral("document.querySelector('.message-container:last-child .copy-btn').textContent")).toString(), QStringLiteral("Copy"));
        js(QStringLiteral("document.querySelector('.message-container:last-child .copy-btn').click(); true"));
        QVERIFY(TestEnvironment::waitFor([]() { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        // The text keeps the newline before the closing fence, has && and not its escaped form,
        // and leaves out the button's label.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("echo \"hi\" && ls\n"));
        // Must come before the wait that follows, because the label goes back to "Copy" by itself.
        QCOMPARE(js(QStringLiteral("document.querySelector('.message-container:last-child .copy-btn').textContent")).toString(), QStringLiteral("Copied!"));
        QVERIFY(TestEnvironment::waitFor([this]() {
            return js(QStringLiteral("document.querySelector('.message-container:last-child .copy-btn').textContent")).toString() == QLatin1String("Copy");
        }));
    }

    void clearMessages()
    {
        add(QStringLiteral("User"), QStringLiteral("one"));
        m_view->ClearMessages();
        QVERIFY(TestEnvironment::waitFor([this]() { return count() == 0; }));
        add(QStringLiteral("User"), QStringLiteral("first again"));
        // Looks at the first message, not the last, so a surviving "one" would be found. trimmed()
        // drops the newline that Markdown rendering leaves after </p>.
        QCOMPARE(js(QStringLiteral("document.querySelector('.message').textContent")).toString().trimmed(), QStringLiteral("first again"));
    }
};

MARVOLIN_TEST_MAIN(TestChatViewer)
#include "tst_chatviewer.moc"
