#include "document/markdownfile.h"
#include "document/pinnedfiles.h"
#include "editor/korvantisyntaxeditor.h"
#include "mainwindow/sidebarmodel.h"
#include "mainwindow/windowmain.h"
#include "platform/dialogs.h"
#include "platform/messagebar.h"
#include "platform/settingsprovider.h"
#include "preview/markdownviewer.h"
#include "ui/foundation/coloredbutton.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

QString text(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<missing>");
}

void append(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    if (out.open(QIODevice::Append))
        out.write(bytes);
}

// Types into whatever has the keyboard, a key every 60 ms, as a user does
// ("\n" is Return), and notes the window each key went to and whether a
// dialog stood in the way. A dialog still open once the typing is over is
// closed, as the user would close it.
class Typist : public QObject
{
public:
    explicit Typist(const QString &keys)
        : m_keys(keys)
    {
        connect(&m_timer, &QTimer::timeout, this, &Typist::next);
        m_timer.start(60);
    }

    bool done() const { return !m_timer.isActive(); }
    // The active window at each key.
    QList<QWidget *> windows;
    bool dialogSeen = false;

private:
    void next()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        dialogSeen = dialogSeen || dialog;
        if (m_next == m_keys.size()) {
            if (dialog)
                dialog->close();
            else
                m_timer.stop();
            return;
        }
        windows << QApplication::activeWindow();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        const QChar key = m_keys.at(m_next++);
        if (!target)
            return;
        if (key == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(key));
    }

    QString m_keys;
    qsizetype m_next = 0;
    QTimer m_timer;
};

} // namespace

// The main window with real documents: rows, headings, the icons under the
// pointer, drops, folders, the file-change watch and closing.
class TestWindowMain : public QObject
{
    Q_OBJECT

private:
    windowMain::Services m_services;
    QStringList m_recents;
    QList<Dialogs::Message> m_messages;
    // Answers to message dialogs, in order; Action when none is left.
    QList<Dialogs::Button> m_answers;
    QStringList m_saveAnswers;
    QList<QPointer<windowMain>> m_windows;
    QString m_docs;

    windowMain *newWindow(bool loadPins = true) { return newWindow(m_services, loadPins); }

    windowMain *newWindow(const windowMain::Services &services, bool loadPins = true)
    {
        auto *window = new windowMain(services, loadPins);
        connect(window, &windowMain::RecentFileUsed, this, [this](const QString &path) { m_recents << path; });
        connect(window, &windowMain::OpenInNewWindowRequested, this,
                [this](const QString &path) { newWindow(false)->OpenDocument(path, true); });
        m_windows << window;
        window->show();
        return window;
    }

    QString file(const QString &name, const QByteArray &content = "# Title\n\nText.\n")
    {
        return TestEnvironment::writeFile(QDir(m_docs).filePath(name), content);
    }

    static QStringList labels(windowMain *window)
    {
        QStringList rows;
        for (int row = 0; row <= window->LastRowIndex(); ++row)
            rows << window->rowAt(row).data().toString();
        return rows;
    }

    static int rowOf(windowMain *window, const MarkdownFile *document)
    {
        return window->rowOf(window->sidebar()->indexOf(document));
    }

    // Waits until the document's editor page is ready and its row holds a
    // heading tree.
    static bool ready(windowMain *window, MarkdownFile *document)
    {
        const auto state = [=]() {
            const int row = rowOf(window, document);
            return std::pair{document->editor()->isReady(), row > 0 && window->rowAt(row).data(SidebarModel::CellTagRole).isValid()};
        };
        if (TestEnvironment::waitFor([=]() { return state() == std::pair{true, true}; }))
            return true;
        qWarning("%s: editor ready %d, heading tree %d", qPrintable(document->path()), state().first, state().second);
        return false;
    }

    static QPoint rowPoint(windowMain *window, int row, int x)
    {
        const QRect rect = window->listExplorer()->visualRect(window->rowAt(row));
        return QPoint(x, rect.center().y());
    }

    // The buttons a message shows, in the order the dialog shows them.
    static QString captions(const Dialogs::Message &message)
    {
        QStringList shown{message.actionCaption};
        if (message.alternateVisible)
            shown << message.alternateCaption;
        if (message.cancelVisible)
            shown << message.cancelCaption;
        return shown.join(QStringLiteral(" / "));
    }

    // Gives the document's editor the keyboard, its cursor at the end.
    static bool typingIn(windowMain *window, MarkdownFile *document)
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        document->editor()->NavigateEnd();
        document->SetFocus();
        return TestEnvironment::waitFor([document]() {
            const QWidget *proxy = document->editor()->focusProxy();
            return proxy && proxy->hasFocus()
                   && document->editor()->executeJavaScriptSync(QStringLiteral("window.editor.isFocused()")).toBool();
        });
    }

    // `path` open in a new window, with the real questions, its editor
    // taking the keys; no document when it could not be made so.
    std::pair<windowMain *, MarkdownFile *> openForTyping(const QString &path)
    {
        windowMain *window = newWindow(editingServices());
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        if (!ready(window, document))
            return {window, nullptr};
        Dialogs::clearResponder();
        return {window, typingIn(window, document) ? document : nullptr};
    }

    // The document's question or note, shown in its bar.
    static MessageBar *barOf(MarkdownFile *document)
    {
        MessageBar *bar = document->findChild<MessageBar *>();
        return bar && bar->isVisible() ? bar : nullptr;
    }

    // Presses a bar's button once it takes presses.
    static bool press(MessageBar *bar, Dialogs::Button answer)
    {
        QPushButton *button = bar->button(answer);
        if (!button || !TestEnvironment::waitFor([button]() { return button->isEnabled(); }))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    windowMain::Services editingServices() const
    {
        windowMain::Services services = m_services;
        services.defaultView = []() { return 1; };
        // One file, one document in every window of the test.
        services.documentHolding = [this](const QString &path, const MarkdownFile *except) -> MarkdownFile * {
            for (const QPointer<windowMain> &window : m_windows) {
                if (MarkdownFile *holder = window ? window->documentHolding(path, except) : nullptr)
                    return holder;
            }
            return nullptr;
        };
        return services;
    }

    static bool edited(MarkdownFile *document, const QString &script)
    {
        document->editor()->executeJavaScript(QStringLiteral("window.editor.") + script + ';');
        return TestEnvironment::waitFor([document]() { return document->IsChanged(); }, TestEnvironment::waitLimitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_docs = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        const QString home = TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("home/home.md")),
                                                        "# Welcome\n");
        m_services.homeFile = [home]() { return home; };
        m_services.homeTemplate = []() { return QStringLiteral("/nowhere/home.md"); };
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            return m_answers.isEmpty() ? Dialogs::Button::Action : m_answers.takeFirst();
        };
        responder.saveFile = [this](const Dialogs::FileRequest &) {
            return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
        };
        Dialogs::setResponder(responder);
    }

    void cleanup()
    {
        // Edits left over are not saved.
        m_answers = QList<Dialogs::Button>(40, Dialogs::Button::Alternate);
        for (const QPointer<windowMain> &window : std::as_const(m_windows)) {
            if (window)
                window->close();
        }
        m_answers.clear();
        m_windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_messages.clear();
        m_recents.clear();
        SettingsProvider::instance()->setValue(QStringLiteral("pinnedFiles"), QStringLiteral("[]"));
        QDir(m_docs).removeRecursively();
    }

    // Rows, their labels and the title, by opening files, a file already
    // open (exactly the same path only: on Linux a path that differs in
    // letter case is another file), and new documents.
    void rowsAndTitle()
    {
        windowMain *window = newWindow();
        QCOMPARE(labels(window), QStringList{"Home"});
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolin"));
        const QString a = file(QStringLiteral("a.md"));
        const QString index = file(QStringLiteral("guide/index.md"));
        const QString upper = file(QStringLiteral("A.md"));
        window->OpenDocument(a, true);
        window->OpenDocument(index, true);
        window->OpenDocument(file(QStringLiteral("notes.txt")), true);
        window->OpenDocument(a, true);
        QCOMPARE(window->SelectedRowIndex(), 1);
        window->OpenDocument(upper, false);
        window->NewDocument();
        QCOMPARE(labels(window), (QStringList{"Home", "a.md", "guide \u203A index.md", "A.md", "Untitled Document"}));
        QCOMPARE(m_recents, (QStringList{a, index, a, upper}));
        QCOMPARE(window->SelectedRowIndex(), 4);
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolin"));

        window->selectRow(1);
        QCOMPARE(window->currentViewer()->path(), a);
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolin - [%1]").arg(a));
        QVERIFY(window->labelTitle()->text().startsWith(QStringLiteral("Marvolin - [")));
        QVERIFY(window->labelTitle()->text().contains(QChar(0x2026)));
        // Only the shown document is visible.
        int visible = 0;
        for (MarkdownFile *document : window->documents())
            visible += document->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
        QVERIFY(m_messages.isEmpty());
    }

    // What a user may hand over by mistake gets a message and no row; an
    // empty file opens; text that is not UTF-8 opens with a warning first.
    // Files named otherwise than ".md" are not opened, and one note says so
    // for all those of one turn.
    void filesHandedByMistake()
    {
        windowMain *window = newWindow();
        QDir().mkpath(QDir(m_docs).filePath(QStringLiteral("folder.md")));
        const QString empty = file(QStringLiteral("empty.md"), QByteArray());
        const QString latin = file(QStringLiteral("latin.md"), "caf\xe9\n");
        window->OpenDocument(QDir(m_docs).filePath(QStringLiteral("missing.md")), true);
        window->OpenDocument(QDir(m_docs).filePath(QStringLiteral("folder.md")), true);
        window->OpenDocument(file(QStringLiteral("binary.md"), QByteArray("\x7f" "ELF\0\0\0", 7).repeated(30000)), true);
        window->OpenDocument(file(QStringLiteral("large.md"), QByteArray(20 * 1024 * 1024, 'x')), true);
        const QString pipe = QDir(m_docs).filePath(QStringLiteral("pipe.md"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        window->OpenDocument(pipe, true);
        window->OpenDocument(empty, true);
        window->OpenDocument(latin, true);
        window->OpenDocument(file(QStringLiteral("notes.markdown")), true);
        window->OpenDocument(file(QStringLiteral("draft.mkd")), true);
        QVERIFY(TestEnvironment::waitFor([this]() { return m_messages.size() == 7; }));
        QStringList said;
        for (const Dialogs::Message &message : std::as_const(m_messages))
            said << message.message;
        QCOMPARE(said, (QStringList{"The file \"missing.md\" does not exist.", "\"folder.md\" is a folder, not a Markdown file.",
                                    "The file \"binary.md\" is not a text file.",
                                    "The file \"large.md\" is too large to open (20.0 MB).",
                                    "\"pipe.md\" is not a file and was not opened.",
                                    "The file \"latin.md\" is not valid UTF-8 text.",
                                    "2 files were not opened: \"notes.markdown\", \"draft.mkd\"."}));
        QCOMPARE(m_messages.last().explanation, QStringLiteral("Marvolin opens Markdown files whose names end in \".md\"."));
        QCOMPARE(labels(window), (QStringList{"Home", "empty.md", "latin.md"}));
        QCOMPARE(m_recents, (QStringList{empty, latin}));
    }

    // Heading rows: built when a document row expands, one level at a time;
    // selecting one scrolls its document there, and a new tree collapses
    // the row. A change of letter case in a heading is a change.
    void headingRows()
    {
        windowMain *window = newWindow();
        QByteArray long_;
        for (int line = 0; line < 200; ++line)
            long_ += "Filler line " + QByteArray::number(line) + ".\n\n";
        const QString path = file(QStringLiteral("outline.md"), "# Top\n\n" + long_ + "## Deep\n\n### Deeper\n\ntext\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));

        window->listExplorer()->expand(window->rowAt(1));
        QCOMPARE(labels(window), (QStringList{"Home", "outline.md", "Top"}));
        window->listExplorer()->expand(window->rowAt(2));
        QCOMPARE(labels(window), (QStringList{"Home", "outline.md", "Top", "Deep"}));
        QVERIFY(window->rowAt(3).data(SidebarModel::ExpandableRole).toBool());
        QCOMPARE(window->getViewerFor(3), document);
        QCOMPARE(window->getViewerFor(0), window->documents().first());
        QCOMPARE(window->getViewerFor(-1), nullptr);

        // Show Home, then pick the heading of the hidden document.
        window->selectRow(0);
        QTest::mouseClick(window->listExplorer()->viewport(), Qt::LeftButton, {}, rowPoint(window, 3, 60));
        QCOMPARE(window->currentViewer(), document);
        QVERIFY(TestEnvironment::waitFor([document]() {
            return document->viewer()->executeJavaScriptSync(QStringLiteral("window.scrollY")).toDouble() > 100;
        }, TestEnvironment::waitLimitMs));
        QVERIFY(TestEnvironment::waitFor([document]() { return document->editor()->SelStart() > 1000; }, TestEnvironment::waitLimitMs));

        // Body edits keep the rows; a heading whose letter case changes does not.
        QVERIFY(edited(document, QStringLiteral("session.insert({row: 4, column: 0}, 'more ')")));
        QTest::qWait(1500);
        QCOMPARE(labels(window).size(), 4);
        document->setSourceCode(document->SourceCode().replace(QStringLiteral("## Deep"), QStringLiteral("## deep")));
        QVERIFY(TestEnvironment::waitFor([window]() { return window->LastRowIndex() == 1; }, TestEnvironment::waitLimitMs));
        window->listExplorer()->expand(window->rowAt(1));
        window->listExplorer()->expand(window->rowAt(2));
        QCOMPARE(window->rowAt(3).data().toString(), QStringLiteral("deep"));
    }

    // The pin and close icons under the pointer: pinned rows go first in
    // saved order, and the close box closes (where the list finds the icons:
    // tst_sidebarview).
    void pinAndCloseByPointer()
    {
        windowMain *window = newWindow();
        const QString a = file(QStringLiteral("a.md"));
        const QString b = file(QStringLiteral("b.md"));
        const QString c = file(QStringLiteral("c.md"));
        for (const QString &path : {a, b, c})
            window->OpenDocument(path, true);
        QWidget *viewport = window->listExplorer()->viewport();
        const int width = viewport->width();
        QCOMPARE(width, 200);

        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(window, 3, width - 34)); // pin c
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(window, 3, width - 34)); // pin b, now on row 3
        QCOMPARE(labels(window), (QStringList{"Home", "b.md", "c.md", "a.md"}));
        QCOMPARE(PinnedFiles::files(), (QStringList{b, c}));
        QCOMPARE(window->currentViewer()->path(), c); // selected before, still shown
        QCOMPARE(window->rowAt(window->SelectedRowIndex()).data().toString(), QStringLiteral("c.md"));

        // A pinned row has no close box: the press there unpins it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(window, 1, width - 12));
        QCOMPARE(labels(window), (QStringList{"Home", "c.md", "b.md", "a.md"}));

        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(window, 3, width - 12)); // close a
        QCOMPARE(labels(window), (QStringList{"Home", "c.md", "b.md"}));
        QVERIFY(m_messages.isEmpty());
    }

    // A pin changed in one window shows in another once it is told (the
    // program tells every window); that window's rows move only at its own
    // next pin change.
    void pinsOfAnotherWindow()
    {
        const QString pinned = file(QStringLiteral("pinned.md"));
        const QString other = file(QStringLiteral("other.md"));
        PinnedFiles::setPinned(pinned, true);
        windowMain *first = newWindow();
        windowMain *second = newWindow();
        connect(first, &windowMain::PinsChanged, second, &windowMain::refreshPins);
        QSignalSpy changes(first, &windowMain::PinsChanged);
        for (windowMain *window : {first, second})
            window->OpenDocument(other, true);
        QCOMPARE(labels(second), (QStringList{"Home", "pinned.md", "other.md"}));
        QVERIFY(second->rowAt(1).data(SidebarModel::PinnedRole).toBool());

        first->pinFile(2); // other.md
        QCOMPARE(changes.size(), 1);
        QCOMPARE(labels(first), (QStringList{"Home", "other.md", "pinned.md"}));
        QCOMPARE(labels(second), (QStringList{"Home", "pinned.md", "other.md"}));
        QVERIFY(second->rowAt(2).data(SidebarModel::PinnedRole).toBool());
        second->pinFile(1); // unpins pinned.md
        QCOMPARE(labels(second), (QStringList{"Home", "other.md", "pinned.md"}));
        QCOMPARE(PinnedFiles::files(), QStringList{other});
    }

    // Documents open with the diff pane as the program's setting wants it.
    void documentsTakeTheDiffSetting()
    {
        for (const bool wanted : {true, false}) {
            windowMain::Services services = m_services;
            services.showDiffs = wanted;
            windowMain *window = newWindow(services);
            window->NewDocument();
            QCOMPARE(window->currentViewer()->isDiffVisible(), wanted);
        }
    }

    // Dropped files and folders open, in the drag's order; other files are
    // not opened, and a note says so (which drags the list takes:
    // tst_sidebarview).
    void drops()
    {
        windowMain *window = newWindow();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("dropped.MD"))), QUrl::fromLocalFile(file(QStringLiteral("dropped.txt"))),
                      QUrl::fromLocalFile(QFileInfo(file(QStringLiteral("folder/inside.md"))).path())});
        QWidget *viewport = window->listExplorer()->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(enter.isAccepted() && drop.isAccepted());
        QCOMPARE(labels(window), (QStringList{"Home", "dropped.MD", "inside.md"}));
        QVERIFY(TestEnvironment::waitFor([this]() { return !m_messages.isEmpty(); }));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().message, QStringLiteral("The file \"dropped.txt\" was not opened."));

        // A drop of such files alone is taken, and told about, too.
        QMimeData other;
        other.setUrls({QUrl::fromLocalFile(file(QStringLiteral("notes.markdown")))});
        QDragEnterEvent enterOther(QPoint(20, 20), Qt::CopyAction, &other, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enterOther);
        QDropEvent dropOther(QPointF(20, 20), Qt::CopyAction, &other, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &dropOther);
        QVERIFY(enterOther.isAccepted() && dropOther.isAccepted());
        QVERIFY(TestEnvironment::waitFor([this]() { return m_messages.size() == 2; }));
        QCOMPARE(m_messages.last().message, QStringLiteral("The file \"notes.markdown\" was not opened."));
        QCOMPARE(labels(window).size(), 3);
    }

    // A folder's index.md stands for it; more than ten files are asked
    // about first.
    void folders()
    {
        windowMain *window = newWindow();
        for (int index = 0; index < 9; ++index)
            file(QStringLiteral("many/%1.md").arg(index));
        file(QStringLiteral("many/picture.png"), "png");
        file(QStringLiteral("many/sub/deep.md"));
        m_answers << Dialogs::Button::Cancel;
        window->OpenFolder(QDir(m_docs).filePath(QStringLiteral("many")));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Loading Multiple Files"));
        QCOMPARE(m_messages.first().message, QStringLiteral("Found 11 files to load."));
        QCOMPARE(labels(window).size(), 1);
        window->OpenFolder(QDir(m_docs).filePath(QStringLiteral("many")));
        QCOMPARE(labels(window).size(), 11);
        QCOMPARE(labels(window).last(), QStringLiteral("deep.md"));

        file(QStringLiteral("guide/index.md"));
        file(QStringLiteral("guide/other.md"));
        window->OpenDocument(QDir(m_docs).filePath(QStringLiteral("guide")), true);
        QCOMPARE(labels(window).last(), QStringLiteral("guide \u203A index.md"));
        QCOMPARE(labels(window).size(), 12);
    }

    // A folder is walked off the interface thread, which stays free to show
    // the progress, and the user can cancel the walk: then nothing is asked
    // and nothing opens.
    void folderWalkCanBeCancelled()
    {
        windowMain *window = newWindow();
        for (int index = 0; index < 12; ++index)
            file(QStringLiteral("tree/%1/%1.md").arg(index));
        QStringList waits;
        bool walkedMeanwhile = false;
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            return Dialogs::Button::Action;
        };
        responder.progress = [&](const Dialogs::Wait &wait) {
            waits << wait.title;
            // The walk goes on while this thread waits here.
            walkedMeanwhile = TestEnvironment::waitFor([&wait]() {
                return wait.progress() == QLatin1String("12 files found so far.");
            });
            return false; // the user cancels
        };
        Dialogs::setResponder(responder);
        window->OpenFolder(QDir(m_docs).filePath(QStringLiteral("tree")));
        QCOMPARE(waits, QStringList{QStringLiteral("Loading Multiple Files")});
        QVERIFY(walkedMeanwhile);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(labels(window), QStringList{QStringLiteral("Home")});
        initTestCase();
    }

    // The watch: an outside rewrite reloads a document without edits, the
    // same length included; with edits it asks once, and No keeps them.
    void fileWatch()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("watched.md"), "# One\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));

        TestEnvironment::rewriteFile(path, "# Two\n", 10); // same length
        window->timerFileCheck_Action();
        QCOMPARE(document->SourceCode(), QStringLiteral("# Two\n"));
        TestEnvironment::rewriteFile(path, "# Three\n", 20);
        window->timerFileCheck_Action();
        QCOMPARE(document->SourceCode(), QStringLiteral("# Three\n"));
        QVERIFY(m_messages.isEmpty());

        QVERIFY(edited(document, QStringLiteral("session.insert({row: 1, column: 0}, 'mine\\n')")));
        TestEnvironment::rewriteFile(path, "# Four\n", 30);
        m_answers << Dialogs::Button::Cancel; // No
        window->timerFileCheck_Action();
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("File Changed"));
        QVERIFY(document->SourceCode().contains(QStringLiteral("mine")));

        TestEnvironment::rewriteFile(path, "# Five\n", 40);
        window->timerFileCheck_Action(); // Yes
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(document->SourceCode(), QStringLiteral("# Five\n"));
        QVERIFY(!document->IsChanged());
    }

    // A file deleted while open is told once, by name; the document then
    // counts as changed, so closing it asks, and Yes writes it again.
    void fileGoneWhileOpen()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("vanishing.md"), "# Still here\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));
        QVERIFY(!document->IsChanged());

        QVERIFY(QFile::remove(path));
        window->timerFileCheck_Action();
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("File Deleted"));
        QCOMPARE(m_messages.first().message, QStringLiteral("The file \"vanishing.md\" was deleted or moved away."));
        QVERIFY(document->IsChanged());
        QCOMPARE(document->SourceCode(), QStringLiteral("# Still here\n"));

        m_answers << Dialogs::Button::Action;
        window->closeFile(1);
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last().title, QStringLiteral("Save Changes"));
        QCOMPARE(m_messages.last().message, QStringLiteral("The file vanishing.md is gone from its folder."));
        QCOMPARE(text(path), QStringLiteral("# Still here\n"));
        QCOMPARE(labels(window), QStringList{"Home"});
    }

    // What takes the file's place and cannot be read (a named pipe, a file
    // grown past the limit) is told once and never opened or read whole; the
    // document keeps its text.
    void watchRefusesWhatCannotBeRead()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("swapped.md"), "# Text\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));

        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        window->timerFileCheck_Action();
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.last().message, QStringLiteral("The file \"swapped.md\" was not read again."));
        QVERIFY(m_messages.last().explanation.contains(QStringLiteral("named pipe")));

        QVERIFY(QFile::remove(path));
        {
            QFile grown(path);
            QVERIFY(grown.open(QIODevice::WriteOnly));
            QVERIFY(grown.resize(50 * 1024 * 1024));
        }
        window->timerFileCheck_Action();
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.last().explanation.contains(QStringLiteral("50.0 MB")));
        QCOMPARE(document->SourceCode(), QStringLiteral("# Text\n"));
    }

    // The watch runs by itself once a second from the moment the window
    // opens, and passes over the Home document: the program writes that
    // file itself, and a change or loss of it is nothing to reload or tell.
    void watchRunsEverySecondAndPassesOverHome()
    {
        windowMain *window = newWindow();
        QVERIFY(window->timerFileCheck()->isActive());
        QCOMPARE(window->timerFileCheck()->interval(), 1000);
        const QString path = file(QStringLiteral("ticking.md"), "# One\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        MarkdownFile *home = window->documents().first();
        const QString homeFile = m_services.homeFile();
        QCOMPARE(home->path(), homeFile);
        QCOMPARE(home->model()->text(), QStringLiteral("# Welcome\n"));

        TestEnvironment::rewriteFile(homeFile, "# Written anew\n", 10);
        TestEnvironment::rewriteFile(path, "# Two\n", 10);
        QVERIFY(TestEnvironment::waitFor([document]() { return document->model()->text() == QLatin1String("# Two\n"); }));
        window->timerFileCheck_Action();
        QCOMPARE(home->model()->text(), QStringLiteral("# Welcome\n"));
        QVERIFY(QFile::remove(homeFile));
        window->timerFileCheck_Action();
        QVERIFY(!home->IsChanged());
        TestEnvironment::writeFile(homeFile, "# Welcome\n");
        QVERIFY(m_messages.isEmpty());
    }

    // A first save or a Save As onto a file another document holds, by its
    // name or through a link, is refused with a message naming that
    // document: no second row stands for the file, nothing is written, and
    // the other document keeps its edits, which the watch then has no
    // reason to offer to reload over. Opening the file through the link
    // shows the row that holds it.
    void saveOntoAnOpenFileIsRefused()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString held = file(QStringLiteral("held.md"), "# Held\n");
        const QString free = file(QStringLiteral("free.md"), "# Free\n");
        const QString link = QDir(m_docs).filePath(QStringLiteral("link.md"));
        QVERIFY(QFile::link(held, link));
        window->OpenDocument(held, true);
        MarkdownFile *holder = window->currentViewer();
        holder->setSourceCode(QStringLiteral("# Held, edited\n"));
        window->OpenDocument(free, true);
        MarkdownFile *other = window->currentViewer();
        window->NewDocument();
        MarkdownFile *untitled = window->currentViewer();
        untitled->setSourceCode(QStringLiteral("# New\n"));

        m_saveAnswers << held << link;
        QVERIFY(!untitled->SaveChanges(false));
        QVERIFY(!other->SaveChanges(true));
        // Closing the untitled document: Yes, and the save dialog's choice
        // is refused too, so the document stays with its text.
        m_saveAnswers << held;
        m_answers << Dialogs::Button::Action;
        window->closeFile(3);
        QCOMPARE(labels(window), (QStringList{"Home", "held.md", "free.md", "Untitled Document"}));
        QCOMPARE(untitled->SourceCode(), QStringLiteral("# New\n"));
        QCOMPARE(other->path(), free);
        QCOMPARE(text(held), QStringLiteral("# Held\n"));
        QCOMPARE(text(free), QStringLiteral("# Free\n"));
        QCOMPARE(holder->SourceCode(), QStringLiteral("# Held, edited\n"));

        QStringList said;
        for (const Dialogs::Message &message : std::as_const(m_messages))
            said << message.message + QLatin1Char(' ') + message.explanation;
        const QString explanation = QStringLiteral("The document \"held.md\" in this window holds it, with unsaved edits. "
                                                   "Save this document under another name, or close that one first.");
        QCOMPARE(said, (QStringList{"The file \"held.md\" is open in another document. " + explanation,
                                    "The file \"link.md\" is open in another document. " + explanation,
                                    "You have unsaved changes. Do you wish to save?",
                                    "The file \"held.md\" is open in another document. " + explanation}));
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 4);

        window->OpenDocument(link, true);
        QCOMPARE(window->currentViewer(), holder);
        QCOMPARE(labels(window).size(), 4);
        // A document's own file, under another of its names, is its own.
        m_saveAnswers << link;
        QVERIFY(holder->SaveChanges(true));
        QCOMPARE(text(held), QStringLiteral("# Held, edited\n"));
        QCOMPARE(m_messages.size(), 4);
    }

    // Pinned files that cannot be opened say nothing while the window opens,
    // so that nothing modal stands before it: once it shows, it tells what a
    // file it could not open calls for and hands the missing ones on to be
    // asked about. The other pinned files open as before, and the list of
    // pins is left as it is.
    void pinnedFilesWaitUntilTheWindowShows()
    {
        const QString there = file(QStringLiteral("there.md"));
        const QString binary = file(QStringLiteral("binary.md"), QByteArray("\0\1\2\3", 4).repeated(1000));
        const QString gone = QDir(m_docs).filePath(QStringLiteral("gone.md"));
        for (const QString &pinned : {there, gone, binary})
            PinnedFiles::setPinned(pinned, true);
        auto *window = new windowMain(m_services);
        m_windows << window;
        QSignalSpy missing(window, &windowMain::PinnedFilesMissing);
        QList<bool> shown;
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        Dialogs::Responder responder;
        responder.message = [&](const Dialogs::Message &message) {
            m_messages << message;
            shown << window->isVisible();
            return Dialogs::Button::Action;
        };
        Dialogs::setResponder(responder);
        window->show();
        QVERIFY(m_messages.isEmpty());
        QVERIFY(missing.isEmpty());
        QCOMPARE(labels(window), (QStringList{"Home", "there.md"}));
        QVERIFY(TestEnvironment::waitFor([&missing]() { return !missing.isEmpty(); }));
        QCOMPARE(missing.size(), 1);
        QCOMPARE(missing.first().first().toStringList(), QStringList{gone});
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().message, QStringLiteral("The file \"binary.md\" is not a text file."));
        QCOMPARE(shown, QList<bool>{true});
        QCOMPARE(PinnedFiles::files(), (QStringList{binary, gone, there}));
    }

    // The buttons of the window's and its documents' questions, as the
    // dialog shows them.
    void questionCaptions_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("save changes") << "close" << "Save Changes" << "Yes / No / Cancel";
        QTest::newRow("reload over edits") << "watch edited" << "File Changed" << "Yes / No";
        QTest::newRow("file deleted") << "watch gone" << "File Deleted" << "OK";
        QTest::newRow("changed by another program") << "save changed" << "Save Markdown File" << "Overwrite / Reload / Cancel";
        QTest::newRow("became a link") << "save linked" << "Save Markdown File" << "Save / Cancel";
        QTest::newRow("held by another document") << "save held" << "Save Markdown File" << "OK";
        QTest::newRow("many files") << "folder" << "Loading Multiple Files" << "Yes / No";
    }
    void questionCaptions()
    {
        QFETCH(QString, question);
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("asked.md"), "# Asked\n");
        const QString elsewhere = file(QStringLiteral("elsewhere.md"), "# Elsewhere\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        const auto edit = [document]() { document->setSourceCode(QStringLiteral("# Edited\n")); };
        const QHash<QString, std::function<void()>> ask{
            {QStringLiteral("close"), [&]() {
                 edit();
                 window->closeFile(1);
             }},
            {QStringLiteral("watch edited"), [&]() {
                 edit();
                 TestEnvironment::rewriteFile(path, "# Theirs\n", 10);
                 window->timerFileCheck_Action();
             }},
            {QStringLiteral("watch gone"), [&]() {
                 QFile::remove(path);
                 window->timerFileCheck_Action();
             }},
            {QStringLiteral("save changed"), [&]() {
                 edit();
                 TestEnvironment::rewriteFile(path, "# Theirs\n", 10);
                 document->SaveChanges(false);
             }},
            {QStringLiteral("save linked"), [&]() {
                 edit();
                 QFile::remove(path);
                 QFile::link(elsewhere, path);
                 document->SaveChanges(false);
             }},
            {QStringLiteral("save held"), [&]() {
                 window->NewDocument();
                 m_saveAnswers << path;
                 window->currentViewer()->SaveChanges(false);
             }},
            {QStringLiteral("folder"), [&]() {
                 for (int index = 0; index < 11; ++index)
                     file(QStringLiteral("many/%1.md").arg(index));
                 window->OpenFolder(QDir(m_docs).filePath(QStringLiteral("many")));
             }},
        };
        QVERIFY(ask.contains(question));
        m_answers = QList<Dialogs::Button>(3, Dialogs::Button::Cancel);
        ask.value(question)();
        QVERIFY(!m_messages.isEmpty());
        QTEST(m_messages.first().title, "title");
        QTEST(captions(m_messages.first()), "buttons");
    }

    // The row and the title follow a document's first save and Save As.
    void savedDocumentsAreRenamed()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        window->NewDocument();
        MarkdownFile *document = window->currentViewer();
        QVERIFY(TestEnvironment::waitFor([document]() { return document->editor()->isReady(); }, 60000));
        QVERIFY(edited(document, QStringLiteral("setValue('# New', -1)")));
        const QString first = QDir(m_docs).filePath(QStringLiteral("first.md"));
        QDir().mkpath(m_docs);
        m_saveAnswers << QDir(m_docs).filePath(QStringLiteral("first"));
        QVERIFY(document->SaveChanges(false));
        QCOMPARE(labels(window), (QStringList{"Home", "first.md"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolin - [%1]").arg(first));

        const QString second = QDir(m_docs).filePath(QStringLiteral("guide/index.md"));
        QDir().mkpath(QFileInfo(second).path());
        m_saveAnswers << second;
        QVERIFY(document->SaveChanges(true));
        QCOMPARE(labels(window), (QStringList{"Home", "guide \u203A index.md"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolin - [%1]").arg(second));
        // Each saved file goes first in the recent files.
        QCOMPARE(m_recents, (QStringList{first, second}));
        QVERIFY(m_messages.isEmpty());
    }

    // The question is modal: a tick that falls due while it is open starts
    // no second pass, and a document closed meanwhile is left alone.
    void watchQuestionRunsAlone()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("asked.md"), "# Asked\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));
        QVERIFY(edited(document, QStringLiteral("session.insert({row: 1, column: 0}, 'mine\\n')")));
        TestEnvironment::rewriteFile(path, "# Changed outside\n", 10);
        int questions = 0;
        Dialogs::Responder responder;
        responder.message = [&](const Dialogs::Message &message) {
            if (message.title == QLatin1String("File Changed")) {
                ++questions;
                window->timerFileCheck_Action();
                window->closeFile(1); // answered No below
                return Dialogs::Button::Action;
            }
            return Dialogs::Button::Alternate;
        };
        Dialogs::setResponder(responder);
        window->timerFileCheck_Action();
        initTestCase();
        QCOMPARE(questions, 1);
        QCOMPARE(labels(window), QStringList{"Home"});
        QCOMPARE(text(path), QStringLiteral("# Changed outside\n"));
    }

    // Keystrokes typed just after a save, before the editor reports them,
    // are never replaced by a silent reload.
    void typingAfterSaveIsKept()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("typed.md"), "# Typed\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));
        QVERIFY(edited(document, QStringLiteral("session.insert({row: 1, column: 0}, 'saved text\\n')")));
        QVERIFY(document->SaveChanges(false));
        document->editor()->executeJavaScript(QStringLiteral("window.editor.session.insert({row: 0, column: 0}, 'typed ');"));
        QVERIFY(TestEnvironment::waitFor([document]() {
            return document->editor()->executeJavaScriptSync(QStringLiteral("window.editor.getValue()")).toString().startsWith(QStringLiteral("typed"));
        }));
        window->timerFileCheck_Action();
        QVERIFY(document->SourceCode().startsWith(QStringLiteral("typed # Typed")));
        QCOMPARE(text(path), QStringLiteral("# Typed\nsaved text\n"));
        QVERIFY(m_messages.isEmpty());
    }

    // Closing rows and windows with unsaved edits: Cancel, and Yes whose
    // save is cancelled, keep everything; No lets go. A closed document's
    // agent windows close with it.
    void closing()
    {
        QList<QPointer<QWidget>> agents;
        windowMain::Services services = m_services;
        services.agentWindows = true;
        windowMain *window = newWindow(services);
        connect(window, &windowMain::AgentWindowRequested, this, [&agents](MarkdownFile *document) {
            auto *agent = new QWidget;
            agent->setAttribute(Qt::WA_DeleteOnClose);
            agents << agent;
            document->showAgentWindow(agent);
        });
        window->timerFileCheck()->stop();
        const QString upper = file(QStringLiteral("upper.md"), "# Upper\n");
        const QString lower = file(QStringLiteral("lower.md"), "# Lower\n");
        window->OpenDocument(upper, true);
        MarkdownFile *first = window->currentViewer();
        window->OpenDocument(lower, true);
        MarkdownFile *second = window->currentViewer();
        window->NewDocument();
        MarkdownFile *untitled = window->currentViewer();
        QVERIFY(ready(window, first) && ready(window, second));
        QVERIFY(TestEnvironment::waitFor([untitled]() { return untitled->editor()->isReady(); }, 60000));
        first->toolbar()->buttonAI()->Press();
        QCOMPARE(agents.size(), 1);
        QVERIFY(edited(first, QStringLiteral("session.insert({row: 1, column: 0}, 'one\\n')")));
        QVERIFY(edited(second, QStringLiteral("session.insert({row: 1, column: 0}, 'two\\n')")));
        QVERIFY(edited(untitled, QStringLiteral("setValue('new text', -1)")));

        // Cancel in the row's question; Yes whose save dialog is cancelled.
        m_answers << Dialogs::Button::Cancel << Dialogs::Button::Action;
        window->closeFile(1);
        window->closeFile(3);
        QCOMPARE(labels(window), (QStringList{"Home", "upper.md", "lower.md", "Untitled Document"}));

        // Closing the window: No for the upper one, Cancel for the lower.
        m_answers << Dialogs::Button::Alternate << Dialogs::Button::Cancel;
        m_messages.clear();
        QVERIFY(!window->close());
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.at(0).message, QStringLiteral("You have made changes to the file upper.md."));
        QVERIFY(window->isVisible());

        // No for the selected rows: the row above becomes selected.
        m_answers << Dialogs::Button::Alternate << Dialogs::Button::Alternate;
        window->closeFile(3);
        QCOMPARE(window->currentViewer(), second);
        window->closeFile(2);
        QCOMPARE(window->SelectedRowIndex(), 1);
        QCOMPARE(window->currentViewer(), first);
        // Yes with a save that goes through closes the document and its agent.
        m_answers << Dialogs::Button::Action;
        window->closeFile(1);
        QCOMPARE(text(upper), QStringLiteral("# Upper\none\n"));
        QCOMPARE(text(lower), QStringLiteral("# Lower\n"));
        QCOMPARE(labels(window), QStringList{"Home"});
        QVERIFY(TestEnvironment::waitFor([&agents]() { return !agents.first(); }));
    }

    // The context menu of a document row: an untitled document has no file
    // to open elsewhere or to reveal; "Open in New Window" moves the file.
    void contextMenu()
    {
        // A pinned file opens in every window that loads the pins, but not
        // in the window a document is moved to.
        const QString pinned = file(QStringLiteral("pinned.md"));
        PinnedFiles::setPinned(pinned, true);
        windowMain *window = newWindow();
        const QString a = file(QStringLiteral("a.md"));
        window->OpenDocument(a, true);
        window->NewDocument();
        QCOMPARE(labels(window), (QStringList{"Home", "pinned.md", "a.md", "Untitled Document"}));
        QList<QList<Dialogs::MenuItem>> menus;
        QList<int> choices{-1, 0};
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            return Dialogs::Button::Action;
        };
        responder.menu = [&](const QList<Dialogs::MenuItem> &items) {
            menus << items;
            return choices.takeFirst();
        };
        Dialogs::setResponder(responder);
        QWidget *viewport = window->listExplorer()->viewport();
        const auto rightClick = [&](int row) {
            const QPoint at = rowPoint(window, row, 50);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at), Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        rightClick(3);
        rightClick(0); // Home: no menu
        rightClick(2);
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus.at(0).at(0).text, QStringLiteral("Open in New Window"));
        QVERIFY(!menus.at(0).at(0).enabled);
        QVERIFY(!menus.at(0).at(2).enabled);
        QVERIFY(menus.at(0).at(4).enabled);
        QVERIFY(menus.at(1).at(0).enabled && menus.at(1).at(2).enabled);
        QCOMPARE(labels(window), (QStringList{"Home", "pinned.md", "Untitled Document"}));
        QCOMPARE(m_windows.size(), 2);
        QCOMPARE(labels(m_windows.last()), (QStringList{"Home", "a.md"}));
        initTestCase();
    }

    // The watch's question about a file another program appends to while
    // the user types in its document: no key goes to the question or
    // answers it (a typed Return included); it waits in the document's bar
    // until the typing pauses, and No there keeps every key.
    void watchAsksOutOfTheTypistsWay()
    {
        const QString path = file(QStringLiteral("typing.md"), "# Typing\n\n");
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        const auto [window, document] = openForTyping(path);
        QVERIFY(document);

        const QString typed = QStringLiteral("one two three four five\nsix seven eight nine ten\neleven twelve");
        Typist typist(typed);
        QTimer::singleShot(1000, this, [&path]() { append(path, "A line from another program.\n"); });
        QVERIFY(TestEnvironment::waitFor([&typist]() { return typist.done(); }));
        QVERIFY2(TestEnvironment::waitFor([document, &typed]() { return document->model()->text() == "# Typing\n\n" + typed; }, 5000),
                 qPrintable(document->model()->text()));
        QVERIFY(!typist.dialogSeen);
        QCOMPARE(text(path), QStringLiteral("# Typing\n\nA line from another program.\n"));

        QVERIFY(TestEnvironment::waitFor([document]() { return barOf(document); }));
        MessageBar *bar = barOf(document);
        QCOMPARE(bar->message().title, QStringLiteral("File Changed"));
        QVERIFY(document->editor()->focusProxy()->hasFocus());
        QVERIFY(press(bar, Dialogs::Button::Cancel)); // No
        QVERIFY(TestEnvironment::waitFor([document]() { return !document->findChild<MessageBar *>(); }));
        window->timerFileCheck_Action();
        QVERIFY(!document->findChild<MessageBar *>());
        QCOMPARE(document->model()->text(), "# Typing\n\n" + typed);
        QVERIFY(document->IsChanged());
    }

    // Ctrl+S in the middle of typing, after another program rewrote the
    // file: the question "changed by another program" waits in the
    // document's bar, where no typed key answers it (a space pressed
    // Overwrite when it was a dialog), every key lands in the document,
    // and the other program's file stays as it is until the user answers,
    // from the keyboard: F6, then Return on Overwrite.
    void saveConflictWhileTyping()
    {
        const QString path = file(QStringLiteral("conflict.md"), "# Conflict\n\n");
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        const auto [window, document] = openForTyping(path);
        QVERIFY(document);
        window->timerFileCheck()->stop();

        const QString typed = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
        Typist typist(typed);
        QTimer::singleShot(500, this, [&path]() { TestEnvironment::rewriteFile(path, "# Theirs\n", 10); });
        QTimer::singleShot(900, this, [document]() { document->SaveChanges(false); });
        QVERIFY(TestEnvironment::waitFor([&typist]() { return typist.done(); }));
        QVERIFY(!typist.dialogSeen);
        QVERIFY2(TestEnvironment::waitFor([document, &typed]() { return document->model()->text() == "# Conflict\n\n" + typed; }, 5000),
                 qPrintable(document->model()->text()));
        QCOMPARE(text(path), QStringLiteral("# Theirs\n"));
        QVERIFY(document->IsChanged());

        QVERIFY(TestEnvironment::waitFor([document]() { return barOf(document); }));
        MessageBar *bar = barOf(document);
        QCOMPARE(bar->message().title, QStringLiteral("Save Markdown File"));
        QCOMPARE(captions(bar->message()), QStringLiteral("Overwrite / Reload / Cancel"));
        // The watch asks nothing more about the same change meanwhile.
        window->timerFileCheck_Action();
        QCOMPARE(document->findChildren<MessageBar *>().size(), 1);
        QVERIFY(document->editor()->focusProxy()->hasFocus());

        QVERIFY(TestEnvironment::waitFor([bar]() { return bar->button(Dialogs::Button::Action)->isEnabled(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QVERIFY(bar->button(Dialogs::Button::Action)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(text(path), "# Conflict\n\n" + typed);
        QVERIFY(!document->IsChanged());
        QVERIFY(TestEnvironment::waitFor([document]() { return document->editor()->focusProxy()->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        QVERIFY(TestEnvironment::waitFor([document, &typed]() { return document->model()->text() == "# Conflict\n\n" + typed + '!'; }));
    }

    // When the bar shows, the editor makes room for it and the line being
    // typed stays in sight.
    void caretLineStaysInSightOfTheBar()
    {
        QByteArray lines = "# Long\n";
        for (int line = 1; line < 300; ++line)
            lines += "Line " + QByteArray::number(line) + '\n';
        const QString path = file(QStringLiteral("long.md"), lines);
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        const auto [window, document] = openForTyping(path);
        QVERIFY(document);
        window->timerFileCheck()->stop();
        KorvantiSyntaxEditor *editor = document->editor();
        const auto caretInSight = [editor]() {
            return editor->executeJavaScriptSync(QStringLiteral(
                "editor.getCursorPosition().row <= editor.renderer.getLastFullyVisibleRow()"
                " && editor.getCursorPosition().row >= editor.renderer.getFirstFullyVisibleRow()")).toBool();
        };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        QVERIFY(TestEnvironment::waitFor([document]() { return document->model()->text().endsWith(QStringLiteral("typed")); }));
        QVERIFY(TestEnvironment::waitFor(caretInSight));
        const int height = editor->height();

        append(path, "From another program.\n");
        window->timerFileCheck_Action();
        QVERIFY(TestEnvironment::waitFor([document]() { return barOf(document); }));
        QVERIFY(TestEnvironment::waitFor([editor, height]() { return editor->height() < height; }));
        // Drawn again for its new size, with the caret's line in sight.
        QVERIFY(TestEnvironment::waitFor([editor, height]() {
            return editor->executeJavaScriptSync(QStringLiteral("editor.renderer.$size.height")).toInt() < height;
        }));
        QVERIFY(TestEnvironment::waitFor(caretInSight));
    }

    // A key still on its way to the document when the watch finds the file
    // changed is an edit: the file is not read over it in silence, and the
    // change is asked about.
    void keyOnItsWayWhenTheFileChanges()
    {
        const QString path = file(QStringLiteral("onitsway.md"), "# On its way\n\n");
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        const auto [window, document] = openForTyping(path);
        QVERIFY(document);

        QTest::keyClicks(document->editor()->focusProxy(), QStringLiteral("k"));
        append(path, "From another program.\n");
        window->timerFileCheck_Action();
        QCOMPARE(document->model()->text(), QStringLiteral("# On its way\n\nk"));
        QCOMPARE(text(path), QStringLiteral("# On its way\n\nFrom another program.\n"));
        QVERIFY(TestEnvironment::waitFor([document]() { return barOf(document); }));
        QCOMPARE(barOf(document)->message().title, QStringLiteral("File Changed"));
        QCOMPARE(document->model()->text(), QStringLiteral("# On its way\n\nk"));
    }

    // The question for a document of one window never comes over the window
    // the user types in: every key stays there, and the question waits in
    // its own document.
    void watchAsksInItsOwnWindow()
    {
        windowMain *first = newWindow(editingServices());
        const QString changed = file(QStringLiteral("changed.md"), "# Changed\n");
        first->OpenDocument(changed, true);
        MarkdownFile *edited = first->currentViewer();
        QVERIFY(ready(first, edited));
        edited->setSourceCode(QStringLiteral("# Changed, with edits\n"));
        windowMain *second = newWindow(editingServices());
        first->move(0, 0);
        second->move(950, 0);
        const QString typedIn = file(QStringLiteral("typed-in.md"), "# Typed in\n\n");
        second->OpenDocument(typedIn, true);
        MarkdownFile *typing = second->currentViewer();
        QVERIFY(ready(second, typing));
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        Dialogs::clearResponder();
        QVERIFY(typingIn(second, typing));

        const QString typed = QStringLiteral("the keys of the other window\nall of them stay here");
        Typist typist(typed);
        QTimer::singleShot(800, this, [&changed]() { append(changed, "Written elsewhere.\n"); });
        QVERIFY(TestEnvironment::waitFor([&typist]() { return typist.done(); }));
        QVERIFY2(TestEnvironment::waitFor([typing, &typed]() { return typing->model()->text() == "# Typed in\n\n" + typed; }, 5000),
                 qPrintable(typing->model()->text()));
        QCOMPARE(typist.windows, QList<QWidget *>(typed.size(), second));
        QVERIFY(!typist.dialogSeen);
        QVERIFY(TestEnvironment::waitFor([edited]() { return barOf(edited); }));
        QCOMPARE(barOf(edited)->message().title, QStringLiteral("File Changed"));
        QCOMPARE(edited->model()->text(), QStringLiteral("# Changed, with edits\n"));
        QCOMPARE(QApplication::activeWindow(), second);
        QVERIFY(!typing->findChild<MessageBar *>());
    }

    // The changed state follows the file too: another program that writes
    // the very text shown leaves the document unchanged, asks nothing, and
    // withdraws the question it had asked about an earlier version.
    void fileThatComesToHoldTheText()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("same.md"), "# Same\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            return Dialogs::Button::Cancel;
        };
        responder.inView = [](const Dialogs::Message &) { return std::optional<Dialogs::Button>(); };
        Dialogs::setResponder(responder);

        document->setSourceCode(QStringLiteral("# Same, edited\n"));
        TestEnvironment::rewriteFile(path, "# Same, edited\n", 10);
        window->timerFileCheck_Action();
        QVERIFY(!document->IsChanged());
        QVERIFY(!document->findChild<MessageBar *>());

        document->setSourceCode(QStringLiteral("# Same, edited again\n"));
        TestEnvironment::rewriteFile(path, "# Theirs\n", 20);
        window->timerFileCheck_Action();
        window->timerFileCheck_Action();
        QCOMPARE(document->findChildren<MessageBar *>().size(), 1);
        TestEnvironment::rewriteFile(path, "# Same, edited again\n", 30);
        window->timerFileCheck_Action();
        QVERIFY(TestEnvironment::waitFor([document]() { return !document->findChild<MessageBar *>(); }));
        QVERIFY(!document->IsChanged());
        QCOMPARE(document->SourceCode(), QStringLiteral("# Same, edited again\n"));
        QVERIFY(window->close());
        QVERIFY(m_messages.isEmpty());
    }

    // The note of a file gone stays until the file is there again: saved
    // from the document, or brought back by another program.
    void goneNoteLastsWhileTheFileIsGone()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("gone.md"), "# Gone\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        Dialogs::Responder responder;
        responder.inView = [](const Dialogs::Message &) { return std::optional<Dialogs::Button>(); };
        Dialogs::setResponder(responder);
        for (const bool saved : {true, false}) {
            QVERIFY(QFile::remove(path));
            window->timerFileCheck_Action();
            window->timerFileCheck_Action();
            QCOMPARE(document->findChildren<MessageBar *>().size(), 1);
            QCOMPARE(document->findChild<MessageBar *>()->message().title, QStringLiteral("File Deleted"));
            if (saved)
                QVERIFY(document->SaveChanges(false));
            else
                TestEnvironment::writeFile(path, "# Gone\n");
            window->timerFileCheck_Action();
            QVERIFY(TestEnvironment::waitFor([document]() { return !document->findChild<MessageBar *>(); }));
            QVERIFY(!document->IsChanged());
            QCOMPARE(text(path), QStringLiteral("# Gone\n"));
        }
    }

    // The same bytes again, touched or written anew by write-and-rename as
    // sync tools and checkouts do, ask nothing of a document with edits, and
    // its save writes them without calling it a conflict.
    void sameBytesAskNothing()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("synced.md"), "# Synced\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        document->setSourceCode(QStringLiteral("# Synced, edited\n"));
        TestEnvironment::rewriteFile(path, "# Synced\n", 10);
        window->timerFileCheck_Action();
        const QString renamed = file(QStringLiteral("synced.md.tmp"), "# Synced\n");
        QVERIFY(::rename(QFile::encodeName(renamed).constData(), QFile::encodeName(path).constData()) == 0);
        window->timerFileCheck_Action();
        QVERIFY(!barOf(document));
        QVERIFY(document->SaveChanges(false));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(text(path), QStringLiteral("# Synced, edited\n"));
    }

    // One outside change, one question: a conflict the save found and the
    // user answered Cancel is not asked again by the watch; the next change
    // is.
    void oneQuestionPerOutsideChange()
    {
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString path = file(QStringLiteral("once.md"), "# Once\n");
        window->OpenDocument(path, true);
        MarkdownFile *document = window->currentViewer();
        document->setSourceCode(QStringLiteral("# Once, edited\n"));
        TestEnvironment::rewriteFile(path, "# Theirs\n", 10);
        m_answers << Dialogs::Button::Cancel << Dialogs::Button::Cancel;
        QVERIFY(!document->SaveChanges(false));
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Save Markdown File"));
        TestEnvironment::rewriteFile(path, "# Theirs again\n", 20);
        window->timerFileCheck_Action();
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last().title, QStringLiteral("File Changed"));
        QCOMPARE(document->SourceCode(), QStringLiteral("# Once, edited\n"));
        QCOMPARE(text(path), QStringLiteral("# Theirs again\n"));
    }

    // A Markdown file dropped anywhere on the window opens as a drop on the
    // sidebar does: on the Home page, a preview, the editor and the title
    // strip.
    void dropsAnywhere()
    {
        windowMain *window = newWindow(editingServices());
        window->timerFileCheck()->stop();
        const QString first = file(QStringLiteral("first.md"));
        window->OpenDocument(first, true);
        MarkdownFile *document = window->currentViewer();
        QVERIFY(ready(window, document));
        window->selectRow(0);
        MarkdownFile *home = window->currentViewer();
        QVERIFY(TestEnvironment::waitFor([home]() { return home->viewer()->focusProxy(); }));
        const QList<std::pair<QString, QWidget *>> targets{
            {QStringLiteral("on home.md"), home->viewer()->focusProxy()},
            {QStringLiteral("on preview.md"), document->viewer()},
            {QStringLiteral("on editor.md"), document->editor()->focusProxy()},
            {QStringLiteral("on title.md"), window->rectTitlebar()},
        };
        QStringList expected{QStringLiteral("Home"), QStringLiteral("first.md")};
        for (const auto &[name, target] : targets) {
            QVERIFY2(target, qPrintable(name));
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file(name))});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            QVERIFY2(enter.isAccepted() && drop.isAccepted(), qPrintable(name));
            expected << name;
            QCOMPARE(labels(window), expected);
            QCOMPARE(window->currentViewer()->path(), QDir(m_docs).filePath(name));
        }
        QVERIFY(m_messages.isEmpty());
    }

    // One file, one document, in every window: opening a file another
    // window holds, by its path or through a link, brings that window to
    // the front showing it; the pinned files it holds are not opened again.
    void oneDocumentInEveryWindow()
    {
        const QString held = file(QStringLiteral("held.md"));
        const QString pinned = file(QStringLiteral("pinned.md"));
        const QString link = QDir(m_docs).filePath(QStringLiteral("link.md"));
        QVERIFY(QFile::link(held, link));
        PinnedFiles::setPinned(pinned, true);
        windowMain *first = newWindow(editingServices());
        first->OpenDocument(held, true);
        MarkdownFile *holder = first->currentViewer();
        first->selectRow(0);
        windowMain *second = newWindow(editingServices());
        QCOMPARE(labels(second), QStringList{"Home"});
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second));
        m_recents.clear();
        second->OpenDocument(QDir(m_docs).filePath(QStringLiteral("sub/../link.md")), true);
        QCOMPARE(labels(second), QStringList{"Home"});
        QCOMPARE(labels(first), (QStringList{"Home", "pinned.md", "held.md"}));
        QCOMPARE(first->currentViewer(), holder);
        QVERIFY(QTest::qWaitForWindowActive(first));
        QCOMPARE(m_recents, QStringList{held});
        QVERIFY(m_messages.isEmpty());
    }

    // "Open in New Window" moves the document, pinned or not; a Cancel of
    // its save question cancels the whole command.
    void openInNewWindowIsCancelled()
    {
        const QString pinned = file(QStringLiteral("pinned.md"));
        PinnedFiles::setPinned(pinned, true);
        windowMain *window = newWindow();
        window->timerFileCheck()->stop();
        const QString a = file(QStringLiteral("a.md"));
        window->OpenDocument(a, true);
        window->currentViewer()->setSourceCode(QStringLiteral("# Edited\n"));
        const auto restore = qScopeGuard([this]() { initTestCase(); });
        QList<int> choices{0, 0};
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            m_messages << message;
            return m_answers.isEmpty() ? Dialogs::Button::Action : m_answers.takeFirst();
        };
        responder.menu = [&choices](const QList<Dialogs::MenuItem> &) { return choices.takeFirst(); };
        Dialogs::setResponder(responder);
        QWidget *viewport = window->listExplorer()->viewport();
        const auto openInNewWindow = [&](int row) {
            const QPoint at = rowPoint(window, row, 50);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at), Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        m_answers << Dialogs::Button::Cancel;
        openInNewWindow(2);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Save Changes"));
        QCOMPARE(m_windows.size(), 1);
        QCOMPARE(labels(window), (QStringList{"Home", "pinned.md", "a.md"}));
        openInNewWindow(1);
        QCOMPARE(labels(window), (QStringList{"Home", "a.md"}));
        QCOMPARE(m_windows.size(), 2);
        QCOMPARE(labels(m_windows.last()), (QStringList{"Home", "pinned.md"}));
    }
};

MARVOLIN_TEST_MAIN(TestWindowMain)
#include "tst_windowmain.moc"
