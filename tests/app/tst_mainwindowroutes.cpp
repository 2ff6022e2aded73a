#include "app/app.h"
#include "app/appmainwindow.h"
#include "app/homedocument.h"
#include "app/recentfiles.h"
#include "document/markdownfile.h"
#include "document/pinnedfiles.h"
#include "editor/korvantisyntaxeditor.h"
#include "platform/dialogs.h"
#include "platform/settingsprovider.h"
#include "preview/markdownviewer.h"

#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

// Every route by which a file reaches the program ends in a document row of
// the real main window: the command line, a later launch (files and
// folders), File > Open, the recent links of the Home document and the
// document links of a preview; what cannot be opened is said, and Quit stops
// while a document's save question is cancelled.
class TestMainWindowRoutes : public QObject
{
    Q_OBJECT

private:
    App m_app;
    QList<Dialogs::Message> m_messages;
    QList<Dialogs::Button> m_answers;
    QStringList m_chosen;
    QStringList m_saveAnswers;
    // How many main windows were visible at each message.
    QList<int> m_visibleWindows;
    QString m_docs;

    QString file(const QString &name, const QByteArray &content = "# Title\n")
    {
        return TestEnvironment::writeFile(QDir(m_docs).filePath(name), content);
    }

    AppMainWindow *front() { return dynamic_cast<AppMainWindow *>(m_app.frontmostWindow()); }

    QStringList labels()
    {
        QStringList rows;
        for (int row = 0; row <= front()->LastRowIndex(); ++row) {
            if (!front()->rowAt(row).parent().isValid())
                rows << front()->rowAt(row).data().toString();
        }
        return rows;
    }

    QStringList said()
    {
        QStringList texts;
        for (const Dialogs::Message &message : std::exchange(m_messages, {}))
            texts << message.message;
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_docs = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            const QList<MainWindowInterface *> windows = m_app.mainWindows();
            m_visibleWindows << int(std::count_if(windows.begin(), windows.end(),
                                                  [](MainWindowInterface *window) { return window->windowWidget()->isVisible(); }));
            return m_answers.isEmpty() ? Dialogs::Button::Action : m_answers.takeFirst();
        };
        responder.openFiles = [this](const Dialogs::FileRequest &) { return std::exchange(m_chosen, {}); };
        responder.saveFile = [this](const Dialogs::FileRequest &) { return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst(); };
        Dialogs::setResponder(responder);
        m_app._ApplicationAddMenuHandlers();
    }

    // The command line of the first launch: Markdown files open, what
    // cannot be opened is said and gets no row; files of other names are
    // told of once the window stands.
    void commandLine()
    {
        const QString first = file(QStringLiteral("first.md"));
        const QString binary = file(QStringLiteral("binary.md"), QByteArray("\0\1\2\3", 4).repeated(50000));
        App *app = &m_app;
        const QString empty = file(QStringLiteral("empty.md"), QByteArray());
        QDir().mkpath(QDir(m_docs).filePath(QStringLiteral("folder.md")));
        app->Opening({first, QDir(m_docs).filePath(QStringLiteral("missing.md")), binary, file(QStringLiteral("notes.txt")),
                      QDir(m_docs).filePath(QStringLiteral("folder.md")), empty});
        QVERIFY(front());
        QCOMPARE(labels(), (QStringList{"Home", "first.md", "empty.md"}));
        front()->selectRow(1);
        QCOMPARE(front()->currentViewer()->path(), first);
        QCOMPARE(front()->windowTitle(), QStringLiteral("Marvolin - [%1]").arg(first));
        QVERIFY(TestEnvironment::waitFor([this]() { return m_messages.size() == 4; }));
        QCOMPARE(said(), (QStringList{"The file \"missing.md\" does not exist.", "The file \"binary.md\" is not a text file.",
                                      "\"folder.md\" is a folder, not a Markdown file.", "The file \"notes.txt\" was not opened."}));
        QCOMPARE(app->recents()->Files().size(), 2);
    }

    // File > Open with several files, one of them not text.
    void openDialog()
    {
        const QString second = file(QStringLiteral("second.md"));
        m_chosen = {second, file(QStringLiteral("zeros.md"), QByteArray(1000, '\0')),
                    file(QStringLiteral("latin.md"), "na\xefve\n"), QDir(m_docs).filePath(QStringLiteral("gone.md"))};
        QVERIFY(m_app._FileOpen_Action());
        QCOMPARE(labels(), (QStringList{"Home", "first.md", "empty.md", "second.md", "latin.md"}));
        QCOMPARE(said(), (QStringList{"The file \"zeros.md\" is not a text file.", "The file \"latin.md\" is not valid UTF-8 text.",
                                      "The file \"gone.md\" does not exist."}));
        QCOMPARE(m_app.recents()->Files().first().nativePath(), QDir(m_docs).filePath(QStringLiteral("latin.md")));
    }

    // A later launch hands over a file, then a folder.
    void laterLaunch()
    {
        const QString third = file(QStringLiteral("third.md"));
        file(QStringLiteral("folder/one.md"));
        file(QStringLiteral("folder/sub/two.md"));
        App *app = &m_app;
        app->onIPCDataAvailable(QStringLiteral("load=") + BookmarkedFolderItem::fromNativePath(third).shellPath());
        app->onIPCDataAvailable(QStringLiteral("load=")
                                + BookmarkedFolderItem::fromNativePath(QDir(m_docs).filePath(QStringLiteral("folder"))).shellPath());
        QCOMPARE(labels(), (QStringList{"Home", "first.md", "empty.md", "second.md", "latin.md", "third.md", "one.md", "two.md"}));
        QCOMPARE(front()->currentViewer()->path(), QDir(m_docs).filePath(QStringLiteral("folder/sub/two.md")));
    }

    // The Home document's recent links and a document's links, as the
    // previews raise them.
    void links()
    {
        App *app = &m_app;
        MarkdownFile *home = front()->documents().first();
        const QString first = QDir(m_docs).filePath(QStringLiteral("first.md"));
        Q_EMIT home->viewer()->RecentLinkPressed(HomeDocument::recentLink(BookmarkedFolderItem::fromNativePath(first)), false);
        QCOMPARE(front()->currentViewer()->path(), first);
        QCOMPARE(app->recents()->Files().first().nativePath(), first);
        // A recent file that is not open yet opens and shows.
        const QString recent = file(QStringLiteral("recent.md"));
        app->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(recent));
        front()->selectRow(0);
        Q_EMIT home->viewer()->RecentLinkPressed(HomeDocument::recentLink(BookmarkedFolderItem::fromNativePath(recent)), false);
        QCOMPARE(front()->currentViewer()->path(), recent);
        QCOMPARE(front()->rowAt(front()->SelectedRowIndex()).data().toString(), QStringLiteral("recent.md"));

        const QString linked = file(QStringLiteral("linked.md"));
        Q_EMIT front()->currentViewer()->viewer()->DocumentLinkPressed(linked, false);
        QCOMPARE(labels().last(), QStringLiteral("linked.md"));
        QCOMPARE(front()->currentViewer()->path(), linked);

        // A picture beside it opens nothing, in this window or a new one.
        const QString picture = file(QStringLiteral("picture.png"), "not Markdown");
        AppMainWindow *window = front();
        const QStringList before = labels();
        for (const bool newWindow : {false, true}) {
            Q_EMIT window->currentViewer()->viewer()->DocumentLinkPressed(picture, newWindow);
            QCOMPARE(m_app.frontmostWindow(), window);
            QCOMPARE(labels(), before);
        }
    }

    // Each document opens in the view the setting "defaultView" names when it
    // is opened; anything but "1" and "2" is the preview.
    void documentsOpenInTheDefaultView()
    {
        const QList<std::pair<QString, int>> cases{{"1", 1}, {" 2 ", 2}, {"7", 0}, {"x", 0}, {"0", 0}};
        QList<MarkdownFile *> opened;
        for (const auto &[stored, view] : cases) {
            m_app.settings()->setValue(QStringLiteral("defaultView"), stored);
            m_app.DocumentOpened(file(QStringLiteral("view %1.md").arg(opened.size())));
            opened << front()->currentViewer();
            QVERIFY2(opened.last()->getViewIndex() == view, qPrintable(stored));
        }
        // Open documents keep the view they opened in.
        QCOMPARE(opened.first()->getViewIndex(), 1);
        m_app.settings()->setValue(QStringLiteral("defaultView"), QStringLiteral("0"));
    }

    // A file open in one main window is not saved onto from another: the
    // save is refused, naming the document and where it is.
    void saveOntoAFileOpenInAnotherWindow()
    {
        AppMainWindow *first = front();
        const QString held = QDir(m_docs).filePath(QStringLiteral("first.md"));
        auto *second = dynamic_cast<AppMainWindow *>(m_app.newMainWindow(false));
        QVERIFY(second && second != first);
        second->NewDocument();
        MarkdownFile *untitled = second->currentViewer();
        untitled->setSourceCode(QStringLiteral("# Second\n"));
        m_saveAnswers << held;
        QVERIFY(!untitled->SaveChanges(false));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().explanation,
                 QStringLiteral("The document \"first.md\" in another window holds it. "
                                "Save this document under another name, or close that one first."));
        QCOMPARE(said(), QStringList{"The file \"first.md\" is open in another document."});
        QFile written(held);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("# Title\n"));

        m_answers << Dialogs::Button::Alternate; // No: the untitled text goes
        QVERIFY(second->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        said();
        m_app.setFrontmostWindow(first);
    }

    // One file, one document: a later launch, File > Open and a link that
    // asks for a new window, each of a file another main window holds, bring
    // that window to the front showing it, and make no document or window.
    void aFileOpenElsewhereComesToTheFront()
    {
        AppMainWindow *first = front();
        const QString held = QDir(m_docs).filePath(QStringLiteral("first.md"));
        auto *second = dynamic_cast<AppMainWindow *>(m_app.newMainWindow(false));
        QVERIFY(second);
        const qsizetype windows = m_app.mainWindows().size();
        const QList<std::function<void()>> routes{
            [&]() { m_app.onIPCDataAvailable(QStringLiteral("load=") + BookmarkedFolderItem::fromNativePath(held).shellPath()); },
            [&]() {
                m_chosen = {held};
                QVERIFY(m_app._FileOpen_Action());
            },
            [&]() { m_app.openLinkedDocument(held, true); },
        };
        for (const auto &route : routes) {
            first->selectRow(0);
            second->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(second));
            QCOMPARE(m_app.frontmostWindow(), second);
            route();
            QCOMPARE(second->documents().size(), 1);
            QCOMPARE(m_app.mainWindows().size(), windows);
            QCOMPARE(first->currentViewer()->path(), held);
            QVERIFY(QTest::qWaitForWindowActive(first));
            QCOMPARE(m_app.frontmostWindow(), first);
        }
        QVERIFY(m_messages.isEmpty());
        QVERIFY(second->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pinned files gone since they were pinned: a window that opens the pins
    // shows first and then asks about each, once per run; Remove takes the
    // file off the pins, Keep keeps it, and the next window that opens the
    // pins asks no more.
    void missingPinnedFiles()
    {
        AppMainWindow *first = front();
        const QString kept = QDir(m_docs).filePath(QStringLiteral("kept-gone.md"));
        const QString removed = QDir(m_docs).filePath(QStringLiteral("removed-gone.md"));
        const QString pinned = file(QStringLiteral("pinned.md"));
        for (const QString &path : {kept, removed, pinned})
            PinnedFiles::setPinned(path, true);
        m_visibleWindows.clear();
        m_answers << Dialogs::Button::Action << Dialogs::Button::Cancel;
        QList<QPointer<QWidget>> opened;
        for (int window = 0; window < 2; ++window) {
            const qsizetype asked = m_messages.size();
            auto *made = dynamic_cast<AppMainWindow *>(m_app.newMainWindow());
            opened << made;
            QSignalSpy missing(made, &windowMain::PinnedFilesMissing);
            QCOMPARE(m_messages.size(), asked);
            // The pinned file opens in the first of them; the second finds it
            // open there and makes no second document of it.
            QCOMPARE(made->documents().size(), window == 0 ? 2 : 1);
            QCOMPARE(dynamic_cast<AppMainWindow *>(opened.first().data())->documents().last()->path(), pinned);
            QVERIFY(TestEnvironment::waitFor([&missing]() { return !missing.isEmpty(); }));
            QCOMPARE(missing.first().first().toStringList(), window == 0 ? (QStringList{removed, kept}) : QStringList{kept});
        }
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_visibleWindows, (QList<int>{2, 2}));
        for (const Dialogs::Message &message : std::as_const(m_messages)) {
            QCOMPARE(message.title, QStringLiteral("Pinned File Missing"));
            QCOMPARE(message.actionCaption, QStringLiteral("Remove from the pinned files"));
            QCOMPARE(message.cancelCaption, QStringLiteral("Keep"));
            QVERIFY(message.cancelVisible && !message.alternateVisible);
        }
        QCOMPARE(said(), (QStringList{"The pinned file \u201Cremoved-gone.md\u201D can no longer be found.",
                                      "The pinned file \u201Ckept-gone.md\u201D can no longer be found."}));
        QCOMPARE(PinnedFiles::files(), (QStringList{pinned, kept}));

        for (const QPointer<QWidget> &window : std::as_const(opened))
            QVERIFY(window && window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.settings()->setValue(QStringLiteral("pinnedFiles"), QStringLiteral("[]"));
        m_app.setFrontmostWindow(first);
    }

    // The question about a missing pinned file is one the user did not ask
    // for: it does not come while the user types in another window, and
    // comes over its own window once that is active, its buttons held for a
    // moment.
    void missingPinWaitsItsTurn()
    {
        AppMainWindow *first = front();
        const QString gone = QDir(m_docs).filePath(QStringLiteral("gone-pinned.md"));
        PinnedFiles::setPinned(gone, true);
        Dialogs::Responder responder;
        responder.openFiles = [this](const Dialogs::FileRequest &) { return std::exchange(m_chosen, {}); };
        Dialogs::setResponder(responder); // real message boxes
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        // A box that comes while the user types is noted and closed.
        bool typingOn = true;
        bool boxWhileTyping = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&]() {
            if (QWidget *box = typingOn ? QApplication::activeModalWidget() : nullptr) {
                boxWhileTyping = true;
                box->close();
            }
        });
        watch.start(50);
        QPointer<QWidget> made = m_app.newMainWindow()->windowWidget();
        QLineEdit typing;
        typing.show();
        typing.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&typing));
        for (int key = 0; key < 30; ++key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
            QTest::qWait(60);
        }
        QTest::qWait(1300);
        typingOn = false;
        QVERIFY(!boxWhileTyping);
        QCOMPARE(typing.text(), QString(30, QLatin1Char('a')));

        made->activateWindow();
        QVERIFY(TestEnvironment::waitFor([]() { return QApplication::activeModalWidget(); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), made.data());
        QCOMPARE(box->windowTitle(), QStringLiteral("Pinned File Missing"));
        QPushButton *remove = nullptr;
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            QVERIFY(!button->isEnabled());
            if (button->text() == QLatin1String("Remove from the pinned files"))
                remove = button;
        }
        QVERIFY(remove);
        QVERIFY(TestEnvironment::waitFor([remove]() { return remove->isEnabled(); }));
        remove->click();
        QVERIFY(TestEnvironment::waitFor([]() { return !QApplication::activeModalWidget(); }));
        QVERIFY(!PinnedFiles::files().contains(gone));
        QVERIFY(made->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.setFrontmostWindow(first);
    }

    // Quit asks each changed document; Cancel, or Yes whose save is
    // cancelled, stops it and the window stays.
    void quitStopsAtACancelledSave()
    {
        AppMainWindow *window = front();
        window->NewDocument();
        MarkdownFile *untitled = window->currentViewer();
        QVERIFY(TestEnvironment::waitFor([untitled]() { return untitled->editor()->isReady(); }, 60000));
        untitled->setSourceCode(QStringLiteral("unsaved"));
        QVERIFY(untitled->IsChanged());

        m_answers << Dialogs::Button::Cancel;
        m_app.quit();
        QVERIFY(window->isVisible());
        m_answers << Dialogs::Button::Action; // Yes, then the save dialog is cancelled
        m_app.quit();
        QVERIFY(window->isVisible());
        QCOMPARE(said(), (QStringList{"You have unsaved changes.", "You have unsaved changes."}));
        QCOMPARE(m_app.frontmostWindow(), window);
    }
};

MARVOLIN_TEST_MAIN(TestMainWindowRoutes)
#include "tst_mainwindowroutes.moc"
