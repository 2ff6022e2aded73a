/*
 * Checks the Markdown of the Home document, from the template with its placeholder to the file
 * written on disk. File names become list lines with links, QTextDocument renders those lines, and
 * the links found there are turned back into files, so escaping is judged by what a reader would
 * see. The last test drives the same text through App, where a change in the recent files rewrites
 * the document and reloads the windows. For that, the signal must be connected and the windows
 * made before the change.
 */
#include "app/app.h"
#include "app/homedocument.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "platform/identity.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A main window without content: it counts Home reloads, ignores the other requests and reports no
// current viewer.
class HomeWatchingWindow : public QWidget, public MainWindowInterface
{
public:
    int reloads = 0;
    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return nullptr; }
    void NewDocument() override {}
    void OpenDocument(const BookmarkedFolderItem &, bool) override {}
    void ReloadHome() override { ++reloads; }
    void ReloadPins() override {}
};

BookmarkedFolderItem makeFile(const QString &name)
{
    const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
    // The folder is made first because opening a file does not create it; mkpath also succeeds
    // when it is there already.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return BookmarkedFolderItem::fromNativePath(path);
}

// The links and visible text of a Markdown text as a Markdown reader shows
// them (a link's text may come in several fragments).
QList<QPair<QString, QString>> renderedLinks(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    QList<QPair<QString, QString>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // True while the previous fragment of this block was part of a link, so plain text or a
        // new block ends the link.
        bool inLink = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) {
                inLink = false;
                continue;
            }
            // inLink is tested first: it is false until a link has been added, which keeps last()
            // off an empty list. A changed target starts a new entry even with no text between the
            // links.
            if (!inLink || links.last().first != format.anchorHref())
                links << qMakePair(format.anchorHref(), QString());
            links.last().second += it.fragment().text();
            inLink = true;
        }
    }
    return links;
}

} // namespace

class TestHomeDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text()
    {
        const QString templateText = QStringLiteral("# Home\n\n[[RECENTS]]\n\nagain: [[RECENTS]]");
        QCOMPARE(HomeDocument::text(templateText, {}),
                 QStringLiteral("# Home\n\nNo recent files to display.\n\nagain: No recent files to display."));
        QCOMPARE(HomeDocument::text(QStringLiteral("no placeholder"), {makeFile(QStringLiteral("a.md"))}),
                 QStringLiteral("no placeholder"));

        const QList<BookmarkedFolderItem> files{makeFile(QStringLiteral("a.md")), makeFile(QStringLiteral("b.md")),
                                                makeFile(QStringLiteral("c.md"))};
        const QString folder = files.first().parent().nativePath();
        QString expected;
        for (const QString &name : {QStringLiteral("a.md"), QStringLiteral("b.md"), QStringLiteral("c.md")}) {
            if (!expected.isEmpty())
                expected += QLatin1Char('\n');
            expected += QStringLiteral("- [%1](recent://%2/%1)<br /><sup>%2/%1</sup>").arg(name, folder);
        }
        QCOMPARE(HomeDocument::text(QStringLiteral("[[RECENTS]]"), files), expected);
    }

    void crafted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shownAsIs");
        QTest::newRow("markup") << QStringLiteral("x](javascript:alert(1)) <img src=x onerror=alert(1)> *b* _i_ `c`.md") << true;
        QTest::newRow("entities and brackets") << QStringLiteral("a &amp; [b] (c) #d | ~e~ \\f.md") << true;
        QTest::newRow("blanks and letters beyond ascii") << QString::fromUtf8("Meine Grüße 50% #1?.md") << true;
        // A list line cannot hold a line end, so this name is not shown as it is; its link must
        // still lead to the file.
        QTest::newRow("line end") << QStringLiteral("two\nlines.md") << false;
    }

    // Whatever a file is called, its line shows its name as plain text and
    // its link leads back to it.
    void crafted()
    {
        QFETCH(QString, name);
        QFETCH(bool, shownAsIs);
        const BookmarkedFolderItem file = makeFile(name);
        const QString text = HomeDocument::recentsText({file});
        QCOMPARE(text.count(QLatin1Char('\n')), 0);

        const auto links = renderedLinks(text);
        // The name in the first row holds text that, left unescaped, would close the link early
        // with a target of its own.
        QCOMPARE(links.size(), 1);
        if (shownAsIs)
            QCOMPARE(links.first().second, name);
        QCOMPARE(HomeDocument::fileFromRecentLink(links.first().first), file);
        QCOMPARE(HomeDocument::fileFromRecentLink(QUrl(HomeDocument::recentLink(file))), file);
    }

    void otherLinksNameNoFile()
    {
        QVERIFY(HomeDocument::fileFromRecentLink(QStringLiteral("https://example.com/a.md")).isNull());
        QVERIFY(HomeDocument::fileFromRecentLink(QStringLiteral("file:///etc/passwd")).isNull());
        QVERIFY(HomeDocument::fileFromRecentLink(QStringLiteral("recent://")).isNull());
        // The scheme is matched in either case, a raw blank is accepted, and the test makes no
        // such file, as none is needed.
        QCOMPARE(HomeDocument::fileFromRecentLink(QStringLiteral("RECENT:///tmp/My Notes.md")).nativePath(),
                 QStringLiteral("/tmp/My Notes.md"));
    }

    // The Home document lives in a folder only the user can read, which is
    // made again when it vanished; a change of the recent files rebuilds it
    // and reloads every main window's Home row.
    void rebuildHome()
    {
        App shell;
        App *app = &shell;
        app->recents()->Clear();
        app->rebuildHome();
        const QString path = app->HomeFile().nativePath();
        const QString folder = QFileInfo(path).path();
        QCOMPARE(folder, QDir(QDir::tempPath()).filePath(Identity::bundleIdentifier()));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 lets the owner alone
        // read, write and enter.
        QCOMPARE(info.st_mode & 0777, 0700u);

        QVERIFY(QDir(folder).removeRecursively());
        // A unique connection is refused if the same one exists already, so one change runs the
        // rebuild once and the counts below stay at 1.
        connect(app->recents(), &RecentFiles::Updated, app, &App::onRecentsUpdated, Qt::UniqueConnection);
        QList<HomeWatchingWindow *> windows;
        app->setMainWindowFactory([&windows](bool) {
            windows << new HomeWatchingWindow;
            return windows.last();
        });
        app->newMainWindow();
        app->newMainWindow();
        const BookmarkedFolderItem file = makeFile(QStringLiteral("opened.md"));
        app->recents()->UpdateRecents(file);
        QCOMPARE(windows.at(0)->reloads, 1);
        QCOMPARE(windows.at(1)->reloads, 1);
        qDeleteAll(windows);
        // Opening succeeds only if the rebuild made the removed folder and its document again.
        QFile home(path);
        QVERIFY(home.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(home.readAll());
        QVERIFY(text.startsWith(QStringLiteral("# Welcome to Marvolin")));
        QVERIFY(text.contains(HomeDocument::recentsText({file})));
    }
};

MARVOLIN_TEST_MAIN(TestHomeDocument)
#include "tst_homedocument.moc"
