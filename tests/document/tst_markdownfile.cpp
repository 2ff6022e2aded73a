#include "diff/diffviewer.h"
#include "document/markdownfile.h"
#include "document/notesfile.h"
#include "editor/korvantisyntaxeditor.h"
#include "git/filegit.h"
#include "platform/dialogs.h"
#include "platform/menuhandlers.h"
#include "preview/markdownviewer.h"
#include "ui/controls/containerfind.h"
#include "ui/controls/korvantisplitter.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/sectionheader.h"

#include "dialoglog.h"
#include "gitfixture.h"
#include "pdftext.h"
#include "systemopener.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The view a document opens in (MarkdownFile::Options::defaultView).
enum View : int { Preview = 0, Editor = 1, Split = 2 };

// A document shown in a window of its own, with what it raised.
class Document
{
public:
    explicit Document(const QString &path, View view = Preview, bool editable = true)
        : file(std::make_unique<MarkdownFile>(path, editable, nullptr, MarkdownFile::Options{.defaultView = view}))
        , changed(file.get(), &MarkdownFile::Changed)
        , saved(file.get(), &MarkdownFile::Saved)
        , trees(file.get(), &MarkdownFile::HeadingsAvailable)
    {
        file->resize(1000, 700);
        file->show();
    }

    // Waits for the editor's page and, for a document with a file, the first
    // heading tree.
    bool ready()
    {
        return TestEnvironment::waitFor([this]() {
            return file->editor()->isReady() && (file->path().isEmpty() || !trees.isEmpty());
        }, 60000);
    }

    // An edit made in the editor's page, as typing makes it.
    void type(const QString &script) { file->editor()->executeJavaScript(QStringLiteral("window.editor.") + script + ';'); }

    // Keys typed into the editor, as the user types them; the editor has the
    // focus first.
    bool focusEditor()
    {
        KorvantiSyntaxEditor *editor = file->editor();
        editor->activateWindow();
        editor->SetFocus();
        return TestEnvironment::waitFor([editor]() {
            return editor->focusProxy() && editor->focusProxy()->hasFocus()
                   && editor->executeJavaScriptSync(QStringLiteral("window.editor.isFocused()")).toBool();
        });
    }
    void keys(const QString &text) { QTest::keyClicks(file->editor()->focusProxy(), text); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(file->editor()->focusProxy(), Qt::Key(key), modifiers);
    }
    // Waits until the editor's page holds `text`, and the editor has handed
    // every edit of it to the model.
    bool holds(const QString &text)
    {
        return TestEnvironment::waitFor([&]() {
            return file->editor()->executeJavaScriptSync(QStringLiteral("window.editor.getValue()")).toString() == text
                   && file->model()->text() == text;
        }, TestEnvironment::waitLimitMs);
    }

    // Waits for the editor's report of the edits so far.
    bool reported(const QString &text)
    {
        return TestEnvironment::waitFor([&]() { return file->diff()->CompareText() == text; }, TestEnvironment::waitLimitMs);
    }

    QJsonArray lastTree() const { return trees.isEmpty() ? QJsonArray() : trees.last().first().toJsonArray(); }

    QString previewContent()
    {
        return file->viewer()->executeJavaScriptSync(QStringLiteral("document.getElementById('content').innerText"), TestEnvironment::waitLimitMs).toString();
    }

    std::unique_ptr<MarkdownFile> file;
    QSignalSpy changed;
    QSignalSpy saved;
    QSignalSpy trees;
};

} // namespace

// The document view with its real preview, editor and diff pane, offscreen.
class TestMarkdownFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    DialogLog m_dialogs;
    SystemOpener m_opener;

    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnvironment::writeFile(QDir(m_folder.path()).filePath(name), bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Exports reveal their files; nothing reaches the desktop.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init()
    {
        m_dialogs = DialogLog();
        m_dialogs.install();
    }

    void cleanup() { Dialogs::clearResponder(); }

    // Opening fills the editor with the whole text, the preview with the body
    // and the heading tree, and the diff pane's base; nothing is changed.
    void openFillsEveryPane()
    {
        const QString path = write(QStringLiteral("open.md"), "---\ntitle: \"Say \\\"hi\\\"\"\n# a comment\n---\n"
                                                              "# Guide\n\nIntro text.\n\n## Install\n\nSteps.\n");
        Document doc(path);
        QVERIFY(doc.ready());
        const QString text = QString::fromUtf8(contents(path));
        QCOMPARE(doc.file->editor()->Text(), text);
        QCOMPARE(doc.file->diff()->BaseText(), text);
        QCOMPARE(doc.file->Metadata().value(QStringLiteral("title")), QStringLiteral("Say \"hi\""));
        QCOMPARE(doc.lastTree().size(), 1);
        const QJsonObject guide = doc.lastTree().first().toObject();
        QCOMPARE(guide.value(QLatin1String("text")).toString(), QStringLiteral("Guide"));
        QCOMPARE(guide.value(QLatin1String("children")).toArray().first().toObject().value(QLatin1String("text")).toString(),
                 QStringLiteral("Install"));
        const QString shown = doc.previewContent();
        QVERIFY(shown.contains(QStringLiteral("Intro text.")));
        QVERIFY(!shown.contains(QStringLiteral("title")));
        QVERIFY(!doc.file->IsChanged());
        QCOMPARE(doc.file->viewer()->path(), path);
    }

    // A document read in the preview only makes neither the editor's page nor
    // the diff pane, and the model holds its text meanwhile; the editing view
    // makes them with the model's text. The Home document never makes them,
    // nor its preview's page before it is shown.
    void panesAreMadeWhenFirstShown()
    {
        const QString original = QStringLiteral("# Lazy\n\nRead here.\n");
        const QString path = write(QStringLiteral("lazy.md"), original.toUtf8());
        // Behind the documents, the Home document reads its file but loads
        // no page until it is shown.
        MarkdownFile home(path, false, nullptr, {.defaultView = Split});
        QSignalSpy homeTrees(&home, &MarkdownFile::HeadingsAvailable);
        home.resize(1000, 700);
        home.ensurePolished();
        QVERIFY(TestEnvironment::waitFor([&]() { return home.model()->hasBeenRead(); }));
        QVERIFY(home.viewer()->loadedPage().isEmpty());
        home.show();
        QVERIFY(TestEnvironment::waitFor([&]() { return !homeTrees.isEmpty(); }, 60000));
        QVERIFY(!home.hasEditor());
        QVERIFY(!home.hasDiff());

        Document doc(path);
        QVERIFY(TestEnvironment::waitFor([&]() { return !doc.trees.isEmpty(); }, 60000));
        doc.file->setIsDiffVisible(true);
        QCOMPARE(doc.file->SourceCode(), original);
        const QString changed = QStringLiteral("# Lazy\n\nChanged here.\n");
        doc.file->setSourceCode(changed);
        QVERIFY(doc.file->IsChanged());
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.previewContent().contains(QStringLiteral("Changed here.")); }));
        QVERIFY(!doc.file->hasEditor());
        QVERIFY(!doc.file->hasDiff());

        Q_EMIT doc.file->toolbar()->viewSegment()->Pressed(2, doc.file->toolbar()->viewSegment()->SegmentAt(2));
        QVERIFY(doc.file->hasEditor());
        QVERIFY(doc.file->hasDiff());
        KorvantiSyntaxEditor *editor = doc.file->editor();
        QVERIFY(editor->isVisible());
        QVERIFY(TestEnvironment::waitFor([&]() {
            return editor->isReady() && editor->executeJavaScriptSync(QStringLiteral("window.editor.getValue()")).toString() == changed;
        }, 60000));
        QCOMPARE(doc.file->diff()->BaseText(), original);
        QCOMPARE(doc.file->diff()->CompareText(), changed);
        QVERIFY(doc.file->diff()->isVisible());
    }

    // An edit reaches the preview, the diff pane, the front matter and the
    // changed state; the exact comparison counts a change of letter case;
    // undoing an edit by hand makes the document unchanged again.
    void editsAreRouted()
    {
        const QString path = write(QStringLiteral("route.md"), "---\ntag: one\n---\n# Title\n\nbody\n");
        Document doc(path);
        QVERIFY(doc.ready());
        doc.type(QStringLiteral("session.insert({row: 5, column: 4}, ' and more')"));
        QVERIFY(doc.reported(QStringLiteral("---\ntag: one\n---\n# Title\n\nbody and more\n")));
        QVERIFY(doc.file->IsChanged());
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.previewContent().contains(QStringLiteral("body and more")); }));
        QVERIFY(TestEnvironment::waitFor([&]() { return !doc.file->diff()->diffs().isEmpty(); }));

        doc.type(QStringLiteral("setValue('---\\ntag: two\\n---\\n# Title\\n\\nbody\\n', -1)"));
        QVERIFY(doc.reported(QStringLiteral("---\ntag: two\n---\n# Title\n\nbody\n")));
        QCOMPARE(doc.file->Metadata().value(QStringLiteral("tag")), QStringLiteral("two"));

        doc.type(QStringLiteral("setValue('---\\ntag: one\\n---\\n# title\\n\\nbody\\n', -1)"));
        QVERIFY(doc.reported(QStringLiteral("---\ntag: one\n---\n# title\n\nbody\n")));
        QVERIFY(doc.file->IsChanged());

        doc.type(QStringLiteral("setValue('---\\ntag: one\\n---\\n# Title\\n\\nbody\\n', -1)"));
        QVERIFY(doc.reported(QStringLiteral("---\ntag: one\n---\n# Title\n\nbody\n")));
        QVERIFY(!doc.file->IsChanged());
    }

    // Keys reach the model as they are typed, long before the editor's
    // pause: a letter typed and deleted (or undone) leaves the document
    // unchanged at once, and a save right after typing writes every key.
    // Reading the changed state runs no event loop, so nothing the user does
    // meanwhile can re-enter the caller.
    void keysReachTheModelAtOnce()
    {
        const QString path = write(QStringLiteral("quick.md"), "# Quick\n");
        Document doc(path, Editor);
        QVERIFY(doc.ready());
        QVERIFY(doc.focusEditor());
        QSignalSpy paused(doc.file->editor(), &KorvantiSyntaxEditor::Change);
        doc.key(Qt::Key_End, Qt::ControlModifier);
        doc.keys(QStringLiteral("x"));
        QVERIFY(doc.holds(QStringLiteral("# Quick\nx")));
        bool ranMeanwhile = false;
        QTimer::singleShot(0, [&ranMeanwhile]() { ranMeanwhile = true; });
        QVERIFY(doc.file->IsChanged());
        QVERIFY(!ranMeanwhile);
        doc.key(Qt::Key_Backspace);
        QVERIFY(doc.holds(QStringLiteral("# Quick\n")));
        QVERIFY(!doc.file->IsChanged());
        doc.keys(QStringLiteral("y"));
        QVERIFY(doc.holds(QStringLiteral("# Quick\ny")));
        doc.key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(doc.holds(QStringLiteral("# Quick\n")));
        QVERIFY(!doc.file->IsChanged());
        QCOMPARE(paused.size(), 0);
        // Nothing the pause brings changes that.
        QVERIFY(paused.wait(TestEnvironment::waitLimitMs));
        QVERIFY(!doc.file->IsChanged());

        // A save as the keys still come writes them all.
        doc.keys(QStringLiteral("typed fast"));
        QVERIFY(doc.file->SaveChanges(false));
        QCOMPARE(contents(path), QByteArray("# Quick\ntyped fast"));
        QVERIFY(!doc.file->IsChanged());
        QCOMPARE(doc.saved.size(), 1);
    }

    // What is made from the text holds every key typed before the command
    // that makes it, without waiting for the editor's pause: the HTML
    // export, the diff pane's PDF and the preview's PDF.
    void commandsHoldTheLastKeys()
    {
        const QString path = write(QStringLiteral("zoo.md"), "---\ntitle: Zoo\n---\n# Zoo\n\nanimals\n");
        Document doc(path, Split);
        doc.file->setIsDiffVisible(true);
        QVERIFY(doc.ready());
        QVERIFY(doc.focusEditor());
        doc.key(Qt::Key_End, Qt::ControlModifier);
        const auto written = [this](const QString &name) {
            const QString file = QDir(m_folder.path()).filePath(name);
            m_dialogs.saveAnswer = file;
            return file;
        };
        const auto pdfText = [](const QString &file) {
            return TestEnvironment::waitFor([&file]() { return QFileInfo(file).size() > 0; }) ? PdfText::extract(contents(file))
                                                                                                : QString();
        };

        const QString html = written(QStringLiteral("zoo.html"));
        doc.keys(QStringLiteral("zebra"));
        doc.file->ExportToHTML();
        QVERIFY(TestEnvironment::waitFor([&html]() { return QFile::exists(html); }));
        QVERIFY2(contents(html).contains("animals\nzebra</p>"), contents(html).constData());

        const QString diff = written(QStringLiteral("zoo-diff.pdf"));
        doc.keys(QStringLiteral(" yak"));
        doc.file->PrintDiffToPDF();
        const QString diffText = pdfText(diff);
        QVERIFY2(diffText.contains(QStringLiteral("zebra yak")), qPrintable(diffText));

        const QString visual = written(QStringLiteral("zoo.pdf"));
        doc.keys(QStringLiteral(" gnu"));
        doc.file->PrintVisualToPDF();
        const QString visualText = pdfText(visual);
        QVERIFY2(visualText.contains(QStringLiteral("zebra yak gnu")), qPrintable(visualText));
    }

    // An outline entry takes the editor to the heading it names, also when
    // other headings of its text come before it or after the cursor, or a
    // code block or the front matter shows one.
    void outlineEntryOfARepeatedHeading()
    {
        const QString text = QStringLiteral("---\ntitle: Guide\n## Setup\n---\n# Guide\n\n## Setup\n\none\n\n```\n## Setup\n```\n\n## Setup\n\ntwo\n\n## Setup\n\nthree\n");
        Document doc(write(QStringLiteral("repeat.md"), text.toUtf8()), Split);
        QVERIFY(doc.ready());
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->viewer()->hasWholeTree(); }));
        const QJsonArray setups = doc.trees.last().first().value<QJsonArray>().first()[QLatin1String("children")].toArray();
        QCOMPARE(setups.size(), 3);
        KorvantiSyntaxEditor *editor = doc.file->editor();
        for (const int entry : {2, 1, 0, 1}) {
            const qsizetype line = text.indexOf(QStringLiteral("## Setup\n\n") + QStringList{"one", "two", "three"}.at(entry));
            doc.file->ScrollTo(setups.at(entry).toObject());
            QVERIFY2(TestEnvironment::waitFor([&]() { return editor->SelStart() == line && editor->SelLength() == 8; }),
                     qPrintable(QStringLiteral("entry %1: %2 then %3").arg(entry).arg(line).arg(editor->SelStart())));
        }
    }

    // One copy of the live text: the editor shows the document's buffer and
    // types into it, so the editor's text and the document's are one string
    // at every moment, also after the file was read again (which keeps the
    // editor's selection where it was).
    void oneTextInEditorAndDocument()
    {
        const QString path = write(QStringLiteral("one.md"), "# One\n\nfirst line\n");
        Document doc(path, Editor);
        QVERIFY(doc.ready());
        KorvantiSyntaxEditor *editor = doc.file->editor();
        QCOMPARE(editor->buffer(), doc.file->model()->buffer());
        QVERIFY(doc.focusEditor());
        doc.key(Qt::Key_End, Qt::ControlModifier);
        doc.keys(QStringLiteral("typed"));
        QVERIFY(doc.holds(QStringLiteral("# One\n\nfirst line\ntyped")));
        QCOMPARE(editor->Text().constData(), doc.file->model()->text().constData());

        editor->setSelStart(7);
        editor->setSelLength(5);
        QVERIFY(TestEnvironment::waitFor([&]() { return editor->SelText() == QLatin1String("first"); }));
        TestEnvironment::writeFile(path, "# One\n\nfirst line, read again\n");
        doc.file->Reload();
        QVERIFY(doc.holds(QStringLiteral("# One\n\nfirst line, read again\n")));
        QVERIFY(!doc.file->IsChanged());
        QCOMPARE(editor->Text().constData(), doc.file->model()->text().constData());
        QCOMPARE(editor->SelStart(), 7);
        QCOMPARE(editor->SelLength(), 5);
        doc.keys(QStringLiteral("1st"));
        QVERIFY(doc.holds(QStringLiteral("# One\n\n1st line, read again\n")));
        QCOMPARE(editor->Text().constData(), doc.file->model()->text().constData());
    }

    // Undo right after a save: the file keeps what was saved, the document
    // is changed again, and the preview and the diff follow the undone text
    // once the editor pauses, although that text is the one they showed
    // before the edit.
    void undoRightAfterASave()
    {
        const QString path = write(QStringLiteral("undo-save.md"), "# Kept\n\nFirst words.\n");
        Document doc(path, Split);
        QVERIFY(doc.ready());
        doc.file->setIsDiffVisible(true);
        QVERIFY(doc.focusEditor());
        doc.key(Qt::Key_End, Qt::ControlModifier);
        // All within the editor's pause.
        doc.keys(QStringLiteral("Saved"));
        QVERIFY(doc.file->SaveChanges(false));
        doc.key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(doc.holds(QStringLiteral("# Kept\n\nFirst words.\n")));
        QCOMPARE(contents(path), QByteArray("# Kept\n\nFirst words.\nSaved"));
        QVERIFY(doc.file->IsChanged());
        QVERIFY(TestEnvironment::waitFor([&]() {
            return !doc.previewContent().contains(QStringLiteral("Saved"))
                   && doc.file->diff()->CompareText() == QStringLiteral("# Kept\n\nFirst words.\n");
        }, TestEnvironment::waitLimitMs));
    }

    // Each word typed in another place is a step of its own: one Undo takes
    // back the last one only, however fast the keys come.
    void undoTakesBackOneStep()
    {
        const QString path = write(QStringLiteral("steps.md"), "# Steps\n\none\n\ntwo\n\nthree\n");
        Document doc(path, Editor);
        QVERIFY(doc.ready());
        QVERIFY(doc.focusEditor());
        doc.key(Qt::Key_Home, Qt::ControlModifier);
        const QStringList words{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
        for (const QString &word : words) {
            doc.key(Qt::Key_Down);
            doc.key(Qt::Key_Down);
            doc.key(Qt::Key_End);
            doc.keys(QLatin1Char(' ') + word);
            doc.key(Qt::Key_Escape);
        }
        QVERIFY(doc.holds(QStringLiteral("# Steps\n\none alpha\n\ntwo beta\n\nthree gamma\n")));
        QTest::qWait(100);
        doc.key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(doc.holds(QStringLiteral("# Steps\n\none alpha\n\ntwo beta\n\nthree\n")));
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditUndo")));
        QVERIFY(doc.holds(QStringLiteral("# Steps\n\none alpha\n\ntwo\n\nthree\n")));
    }

    // Save As moves the document, its preview and its git button to the new
    // file (the save's questions are DocumentQuestions' own test's).
    void saveAsAndUntitled()
    {
        Document doc{QString()};
        QVERIFY(!doc.file->IsChanged());
        doc.file->setSourceCode(QStringLiteral("# Fresh"));
        QVERIFY(doc.file->IsChanged());
        // An untitled document has no git menu.
        doc.file->toolbar()->buttonGit()->Press();
        QVERIFY(m_dialogs.menus.isEmpty());
        // The first status refresh of a document without a file: red.
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->buttonGit()->toolTip() == QLatin1String("No file specified (-1)"); }));
        QCOMPARE(doc.file->toolbar()->buttonGit()->BackgroundColor()->current(), QColor(0xC71C22));

        // A bare name becomes a Markdown file's name.
        const QString target = QDir(m_folder.path()).filePath(QStringLiteral("fresh.md"));
        m_dialogs.saveAnswer = QDir(m_folder.path()).filePath(QStringLiteral("fresh"));
        QVERIFY(doc.file->SaveChanges(false));
        QCOMPARE(contents(target), QByteArray("# Fresh"));
        QCOMPARE(doc.file->path(), target);
        QCOMPARE(doc.file->viewer()->path(), target);
        QCOMPARE(doc.file->git()->path(), target);
        QVERIFY(!doc.file->IsChanged());
        QCOMPARE(doc.saved.size(), 1);

        const QString copy = QDir(m_folder.path()).filePath(QStringLiteral("copy.markdown"));
        m_dialogs.saveAnswer = copy;
        QVERIFY(doc.file->SaveChanges(true));
        QCOMPARE(doc.file->path(), copy);
        QCOMPARE(doc.file->viewer()->path(), copy);
        QCOMPARE(doc.file->git()->path(), copy);
        QCOMPARE(contents(copy), QByteArray("# Fresh"));
    }

    // The view selector, the view a document opens in, and the diff pane,
    // on the real panes.
    void viewsAndDiffPane()
    {
        const QString path = write(QStringLiteral("views.md"), "# Views\n");
        for (const auto &[asked, view] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{7, 0}, std::pair{-1, 0}}) {
            Document doc(path, View(asked));
            QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->viewSegment()->LastIndex() == 2; }));
            QCOMPARE(doc.file->getViewIndex(), view);
            QCOMPARE(doc.file->viewer()->isVisible(), view != 1);
            QCOMPARE(doc.file->editor()->isVisible(), view != 0);
        }

        Document doc(path, Split);
        QVERIFY(doc.ready());
        QCOMPARE(doc.file->viewer()->geometry(), QRect(0, 0, 498, 670));
        QCOMPARE(doc.file->editor()->geometry(), QRect(502, 0, 498, 670));
        doc.file->toolbar()->buttonDiff()->Press();
        QVERIFY(doc.file->isDiffVisible());
        QVERIFY(doc.file->toolbar()->buttonDiff()->State());
        QVERIFY(doc.file->diff()->isVisible());
        QCOMPARE(doc.file->diff()->geometry(), QRect(0, 500, 1000, 200));
        QCOMPARE(doc.file->canvasBackdropTop()->geometry(), QRect(0, 30, 1000, 466));
        doc.file->resize(1000, 1000);
        QCOMPARE(doc.file->diff()->geometry(), QRect(0, 800, 1000, 200));

        // The preview view hides the diff pane, which keeps its height.
        Q_EMIT doc.file->toolbar()->viewSegment()->Pressed(0, doc.file->toolbar()->viewSegment()->SegmentAt(0));
        QCOMPARE(doc.file->getViewIndex(), 0);
        QVERIFY(!doc.file->diff()->isVisible());
        QVERIFY(doc.file->toolbar()->buttonDiff()->State());
        QCOMPARE(doc.file->viewer()->geometry(), QRect(0, 0, 1000, 970));

        // A document that cannot be edited has no toolbar and the preview only.
        Document home(path, Split, false);
        QVERIFY(TestEnvironment::waitFor([&]() { return home.file->toolbar()->viewSegment()->LastIndex() == 2; }));
        QVERIFY(home.file->toolbar()->header()->isHidden());
        QCOMPARE(home.file->canvasBackdropTop()->geometry().top(), 0);
        QVERIFY(!home.file->toolbar()->viewSegment()->SegmentAt(1)->Enabled());
        QVERIFY(home.file->viewer()->isVisible());
        QVERIFY(!home.file->SaveChanges(true));
        QVERIFY(m_dialogs.saveRequests.isEmpty());
    }

    // Dragging a splitter resizes the panes beside it, and every later
    // layout keeps the dragged place.
    void splittersAreKept()
    {
        const QString path = write(QStringLiteral("split.md"), "# Split\n");
        Document doc(path, Split);
        doc.file->setIsDiffVisible(true);
        const auto drag = [](QWidget *bar, QPoint by) {
            const QPoint grip(1, 1);
            QMouseEvent press(QEvent::MouseButtonPress, grip, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(bar, &press);
            QMouseEvent move(QEvent::MouseMove, grip + by, bar->mapToGlobal(grip + by), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(bar, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, grip + by, bar->mapToGlobal(grip + by), Qt::LeftButton, {}, {});
            QCoreApplication::sendEvent(bar, &release);
        };
        QCOMPARE(doc.file->splitterHorz()->geometry(), QRect(498, 0, 4, 466));
        drag(doc.file->splitterHorz(), QPoint(-198, 0));
        QCOMPARE(doc.file->viewer()->geometry(), QRect(0, 0, 300, 466));
        QCOMPARE(doc.file->editor()->geometry(), QRect(304, 0, 696, 466));
        QCOMPARE(doc.file->splitterVert()->geometry(), QRect(0, 496, 1000, 4));
        drag(doc.file->splitterVert(), QPoint(0, -100));
        QCOMPARE(doc.file->diff()->geometry(), QRect(0, 400, 1000, 300));
        QCOMPARE(doc.file->editor()->geometry(), QRect(304, 0, 696, 366));

        doc.file->resize(1200, 800);
        QCOMPARE(doc.file->viewer()->geometry(), QRect(0, 0, 300, 466));
        QCOMPARE(doc.file->diff()->geometry(), QRect(0, 500, 1200, 300));
        doc.file->setIsDiffVisible(false);
        QVERIFY(!doc.file->splitterVert()->isVisible());
        QCOMPARE(doc.file->editor()->geometry(), QRect(304, 0, 896, 770));
    }

    // Ctrl+F opens the find bar under the toolbar; its text marks every hit
    // in the preview, selects the next one in the editor and steps through
    // them; the search button hides the bar again.
    void findBar()
    {
        const QString path = write(QStringLiteral("find.md"), "# Find\n\nalpha Beta\n\nbeta gamma\n");
        Document doc(path, Split);
        QVERIFY(doc.ready());
        doc.file->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc.file.get()));
        doc.file->viewer()->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return QApplication::focusWidget(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(doc.file->toolbar()->searchContainer()->isVisible());
        QVERIFY(doc.file->toolbar()->buttonSearch()->State());
        QCOMPARE(doc.file->toolbar()->searchContainer()->geometry(), QRect(0, 30, 1000, 30));
        QCOMPARE(doc.file->canvasBackdropTop()->geometry(), QRect(0, 60, 1000, 640));
        QVERIFY(doc.file->toolbar()->searchContainer()->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("beta"));
        const auto marked = [&]() {
            return doc.file->viewer()->executeJavaScriptSync(
                QStringLiteral("Array.from(document.getElementsByClassName('search-match')).map(e => e.textContent).join()")).toString();
        };
        // Each letter typed searches again; the last search wins.
        QVERIFY(TestEnvironment::waitFor([&]() { return marked() == QLatin1String("Beta,beta"); }, TestEnvironment::waitLimitMs));
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->searchContainer()->ResultsCount() == 2; }));
        // The editor looks from its selection on, whatever the letter case.
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->editor()->SelText().toLower() == QLatin1String("beta"); }));

        doc.file->toolbar()->buttonSearch()->Press();
        QVERIFY(doc.file->toolbar()->searchContainer()->isHidden());
        QVERIFY(!doc.file->toolbar()->buttonSearch()->State());
        QCOMPARE(doc.file->canvasBackdropTop()->geometry(), QRect(0, 30, 1000, 670));
        QCOMPARE(marked(), QStringLiteral("Beta,beta"));

        // The button shows the bar with the keys in its field, so typing
        // searches and leaves the document alone.
        doc.file->toolbar()->buttonSearch()->Press();
        QVERIFY(doc.file->toolbar()->searchContainer()->isVisible());
        QVERIFY(doc.file->toolbar()->searchContainer()->isAncestorOf(QApplication::focusWidget()));
    }

    // Escape closes the find bar wherever the focus is in the document, and
    // the pane that had it keeps it; with the bar closed the panes keep the key.
    void escapeClosesTheFindBar()
    {
        const QString path = write(QStringLiteral("escape.md"), "# Escape\n\nalpha\n");
        Document doc(path, Split);
        QVERIFY(doc.ready());
        doc.file->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc.file.get()));
        // The key names Ctrl where the platform has no Command key.
        QCOMPARE(doc.file->toolbar()->buttonPrettify()->toolTip(),
                 QStringLiteral("Prettify (%1 in Editor)").arg(QKeySequence(QStringLiteral("Ctrl+Shift+F")).toString(QKeySequence::NativeText)));
#ifndef Q_OS_MACOS
        QCOMPARE(doc.file->toolbar()->buttonPrettify()->toolTip(), QStringLiteral("Prettify (Ctrl+Shift+F in Editor)"));
#endif

        const QList<QPair<const char *, QWidget *>> panes{
            {"find bar", nullptr}, {"preview", doc.file->viewer()}, {"editor", doc.file->editor()}};
        for (const auto &[name, pane] : panes) {
            doc.file->viewer()->setFocus();
            QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->viewer()->isAncestorOf(QApplication::focusWidget()); }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
            QVERIFY2(doc.file->toolbar()->searchContainer()->isVisible(), name);
            if (pane) {
                pane->setFocus();
                QVERIFY2(TestEnvironment::waitFor([&]() { return pane->isAncestorOf(QApplication::focusWidget()); }), name);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY2(doc.file->toolbar()->searchContainer()->isHidden(), name);
            QVERIFY2(!doc.file->toolbar()->buttonSearch()->State(), name);
            QVERIFY2(doc.file->isAncestorOf(QApplication::focusWidget()), name);
            if (pane)
                QVERIFY2(pane->isAncestorOf(QApplication::focusWidget()), name);
        }
        // Closed, the bar leaves Escape to the editor's page.
        doc.file->editor()->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->editor()->isAncestorOf(QApplication::focusWidget()); }));
        doc.file->editor()->executeJavaScriptSync(QStringLiteral(
            "window.escapes = 0; document.addEventListener('keydown', function (e) { if (e.keyCode === 27) ++window.escapes; }, true);"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return doc.file->editor()->executeJavaScriptSync(QStringLiteral("window.escapes")).toInt() == 1;
        }));
    }

    // Closing the find bar from its field gives the keys back to the preview
    // where the reader is: it does not go back to the page's first link.
    void closingTheFindBarKeepsTheReadersPlace()
    {
        QString text = QStringLiteral("# Top\n\n");
        for (int paragraph = 0; paragraph < 200; ++paragraph)
            text += QStringLiteral("Paragraph %1 of words that take a line.\n\n").arg(paragraph);
        const QString path = write(QStringLiteral("place.md"), text.toUtf8());
        Document doc(path, Preview);
        QVERIFY(doc.ready());
        doc.file->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc.file.get()));
        MarkdownViewer *viewer = doc.file->viewer();
        const auto scrolled = [viewer]() { return viewer->executeJavaScriptSync(QStringLiteral("window.scrollY")).toInt(); };
        viewer->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return viewer->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(doc.file->toolbar()->searchContainer()->isAncestorOf(QApplication::focusWidget()));
        viewer->executeJavaScriptSync(QStringLiteral("window.scrollTo(0, 3000)"));
        // Once the blocks there are shown, and have taken their own height.
        QVERIFY(TestEnvironment::waitFor([&]() {
            return viewer->executeJavaScriptSync(QStringLiteral("window.marvolinPreview.settled()")).toBool();
        }));
        QTest::qWait(300);
        const int place = scrolled();
        QVERIFY(place > 1000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(viewer->isAncestorOf(QApplication::focusWidget()));
        QTest::qWait(500);
        QCOMPARE(scrolled(), place);
    }

    // The Edit menu acts on the pane that has the focus: the preview's page
    // selection, or the editor's operations (Undo only there).
    void editMenuFollowsTheFocusedPane()
    {
        const QString path = write(QStringLiteral("edit.md"), "# Edit\n\nSome words.\n");
        Document doc(path, Split);
        QVERIFY(doc.ready());
        doc.file->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc.file.get()));

        doc.file->viewer()->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->viewer()->isAncestorOf(QApplication::focusWidget()); }));
        QVERIFY(MenuHandlers::canHandle(QStringLiteral("EditCopy")));
        QVERIFY(!MenuHandlers::canHandle(QStringLiteral("EditUndo")));
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditSelectAll")));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return doc.file->viewer()->executeJavaScriptSync(QStringLiteral("window.getSelection().toString()")).toString()
                .contains(QStringLiteral("Some words."));
        }));

        doc.file->editor()->setFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->editor()->isAncestorOf(QApplication::focusWidget())
                                                        || QApplication::focusWidget() == doc.file->editor(); }));
        QVERIFY(MenuHandlers::canHandle(QStringLiteral("EditUndo")));
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditSelectAll")));
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->editor()->SelText() == QLatin1String("# Edit\n\nSome words.\n"); }));
    }

    // The git button shows the file's status, and its menu follows it.
    void gitButtonAndMenu()
    {
        if (!GitFixture::available())
            QSKIP("git is not available");
        const GitFixture::Repository repository = GitFixture::create(m_folder.path());
        const QString path = QDir(repository.work).filePath(QStringLiteral("README.md"));
        Document doc(path);
        QVERIFY(doc.ready());
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->buttonGit()->toolTip() == QLatin1String("Unmodified"); }));
        QCOMPARE(doc.file->toolbar()->buttonGit()->BackgroundColor()->current(), QColor(0x73A839));
        QVERIFY(doc.file->toolbar()->buttonGit()->isEnabled());

        // The edit's own refresh finds the file on disk as it was; the save
        // shows what it wrote, without Refresh.
        doc.type(QStringLiteral("insert('more ')"));
        QVERIFY(doc.reported(QStringLiteral("more # Readme\n")));
        QVERIFY(TestEnvironment::waitFor([&]() { return !doc.file->git()->isRunning(); }));
        QCOMPARE(doc.file->toolbar()->buttonGit()->toolTip(), QStringLiteral("Unmodified"));
        QVERIFY(doc.file->SaveChanges(false));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return doc.file->toolbar()->buttonGit()->toolTip() == QLatin1String("Modified") && !doc.file->git()->isRunning();
        }));
        QCOMPARE(doc.file->toolbar()->buttonGit()->BackgroundColor()->current(), QColor(0xDD5600));
        // Refresh: the button is busy, without its colour, until git reports.
        m_dialogs.menuChoice = QStringLiteral("Refresh");
        doc.file->toolbar()->buttonGit()->Press();
        QVERIFY(!doc.file->toolbar()->buttonGit()->isEnabled());
        QVERIFY(!doc.file->toolbar()->buttonGit()->BackgroundColor());
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->buttonGit()->isEnabled(); }));
        QCOMPARE(doc.file->toolbar()->buttonGit()->toolTip(), QStringLiteral("Modified"));
        QCOMPARE(doc.file->toolbar()->buttonGit()->BackgroundColor()->current(), QColor(0xDD5600));

        // A dismissed menu leaves the button as it was.
        m_dialogs.menuChoice.clear();
        doc.file->toolbar()->buttonGit()->Press();
        QCOMPARE(m_dialogs.menus.last(), (QStringList{"Add", "Commit", "-", "Fetch", "-", "Refresh"}));
        QVERIFY(doc.file->toolbar()->buttonGit()->isEnabled());

        // A step that fails tells the user which, and git's reason.
        const QString lock = QDir(repository.work).filePath(QStringLiteral(".git/index.lock"));
        TestEnvironment::writeFile(lock, {});
        const qsizetype shown = m_dialogs.messages.size();
        m_dialogs.menuChoice = QStringLiteral("Add");
        doc.file->toolbar()->buttonGit()->Press();
        QVERIFY(TestEnvironment::waitFor([&]() { return m_dialogs.messages.size() > shown; }));
        QFile::remove(lock);
        const Dialogs::Message &failure = m_dialogs.messages.last();
        QCOMPARE(failure.title, QStringLiteral("Add"));
        QCOMPARE(failure.message, QStringLiteral("Git could not add \"README.md\"."));
        QVERIFY2(failure.explanation.contains(QLatin1String("index.lock': File exists")), qPrintable(failure.explanation));
        QVERIFY(doc.file->toolbar()->buttonGit()->isEnabled());

        // Fetch would replace the saved edit: the document asks first, and No
        // keeps the file as it is.
        m_dialogs.menuChoice = QStringLiteral("Refresh");
        doc.file->toolbar()->buttonGit()->Press();
        QVERIFY(TestEnvironment::waitFor([&]() {
            return doc.file->toolbar()->buttonGit()->isEnabled() && doc.file->git()->status() == FileGit::Statuses::Modified;
        }));
        const qsizetype asked = m_dialogs.messages.size();
        m_dialogs.answer = Dialogs::Button::Cancel;
        m_dialogs.menuChoice = QStringLiteral("Fetch");
        doc.file->toolbar()->buttonGit()->Press();
        QVERIFY(TestEnvironment::waitFor([&]() { return doc.file->toolbar()->buttonGit()->isEnabled(); }));
        QCOMPARE(m_dialogs.messages.size(), asked + 1);
        QCOMPARE(m_dialogs.messages.last().title, QStringLiteral("Fetch"));
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("Replace your changes to \"README.md\"?"));
        QCOMPARE(contents(path), QByteArray("more # Readme\n"));
        QCOMPARE(doc.file->toolbar()->buttonGit()->toolTip(), QStringLiteral("Modified"));
    }

    // The print menu routes to the panes; the HTML export saves the preview's
    // HTML (its questions are DocumentQuestions' own test's).
    void printMenuAndHtmlExport()
    {
        const QString path = write(QStringLiteral("export.md"), "# Export\n\n*done*\n");
        Document doc(path);
        QVERIFY(doc.ready());
        m_dialogs.menuChoice = QStringLiteral("HTML File");
        const QString target = QDir(m_folder.path()).filePath(QStringLiteral("out.html"));
        m_dialogs.saveAnswer = target;
        doc.file->toolbar()->buttonPrint()->Press();
        QCOMPARE(m_dialogs.menus.last(), (QStringList{"Visual", "Source", "Diff", "-", "Visual PDF", "Source PDF", "Diff PDF",
                                                      "-", "HTML File"}));
        QVERIFY(TestEnvironment::waitFor([&]() { return QFile::exists(target); }));
        QVERIFY(contents(target).contains("<em>done</em>"));
        QVERIFY(!contents(target).contains("<html"));
        QVERIFY(!m_opener.opened.isEmpty());

        // Other requests for HTML open no dialog.
        QSignalSpy answers(doc.file.get(), &MarkdownFile::HTMLReady);
        doc.file->RequestHTML(QStringLiteral("other"));
        QVERIFY(answers.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(m_dialogs.saveRequests.size(), 1);
    }

    // The notes button: the first note creates the side file, the menu lists
    // the notes and shows the one chosen (what the side file's failures say
    // is DocumentQuestions' own test's).
    void notesButton()
    {
        const QString path = write(QStringLiteral("Chapter 1.md"), "# Notes\n");
        const QString side = QDir(m_folder.path()).filePath(QStringLiteral("Chapter 1.mdnotes"));
        Document doc(path);
        QVERIFY(!doc.file->toolbar()->buttonNotes()->isVisible());
        m_dialogs.menuChoice = QStringLiteral("Add...");
        doc.file->toolbar()->buttonNotes()->Press();
        doc.file->toolbar()->buttonNotes()->Press();
        QCOMPARE(m_dialogs.menus.last(), (QStringList{"Add...", "-", "New Note"}));
        QCOMPARE(doc.file->Notes().size(), 2);
        QCOMPARE(doc.file->Notes().first().Content, QStringLiteral("Content"));

        m_dialogs.menuChoice = QStringLiteral("New Note");
        doc.file->toolbar()->buttonNotes()->Press();
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("Content"));

        TestEnvironment::writeFile(side, "{}");
        m_dialogs.menuChoice = QStringLiteral("Add...");
        doc.file->toolbar()->buttonNotes()->Press();
        QCOMPARE(m_dialogs.menus.last(), QStringList{"Add..."});
        QCOMPARE(doc.file->Notes().size(), 1);

        Document untitled{QString()};
        untitled.file->toolbar()->buttonNotes()->Press();
        QCOMPARE(m_dialogs.menus.last(), QStringList{"Add..."});
    }

    // Pinning goes by the document's file; an untitled one is never pinned.
    void pinning()
    {
        const QString path = write(QStringLiteral("pin.md"), "# Pin\n");
        MarkdownFile doc(path, true);
        QVERIFY(!doc.IsPinned());
        doc.setIsPinned(true);
        QVERIFY(doc.IsPinned());
        MarkdownFile untitled(QString(), true);
        untitled.setIsPinned(true);
        QVERIFY(!untitled.IsPinned());
        doc.setIsPinned(false);
        QVERIFY(!doc.IsPinned());
    }

    // Prettier reformats the editor's text; the result is routed like an edit.
    void prettifyFormatsAMessyList()
    {
        const QString path = write(QStringLiteral("messy.md"), "# List\n*   one\n*  two\n*    three\n");
        Document doc(path);
        QVERIFY(doc.ready());
        doc.file->toolbar()->buttonPrettify()->Press();
        QVERIFY(doc.reported(QStringLiteral("# List\n\n- one\n- two\n- three\n")));
        QVERIFY(doc.file->IsChanged());
    }

    // The agent button asks for an agent window where the host makes them;
    // every agent window the document was handed closes with it.
    void agentWindowsCloseWithTheDocument()
    {
        QList<QPointer<QWidget>> windows;
        auto doc = std::make_unique<MarkdownFile>(QString(), true, nullptr, MarkdownFile::Options{.agentWindows = true});
        connect(doc.get(), &MarkdownFile::AgentWindowRequested, this, [&windows](MarkdownFile *document) {
            auto *window = new QWidget();
            window->setAttribute(Qt::WA_DeleteOnClose);
            windows << window;
            document->showAgentWindow(window);
        });
        QVERIFY(doc->toolbar()->buttonAI()->isEnabled());
        doc->toolbar()->buttonAI()->Press();
        doc->toolbar()->buttonAI()->Press();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.at(0)->isVisible() && windows.at(1)->isVisible());
        doc.reset();
        QVERIFY(TestEnvironment::waitFor([&]() { return !windows.at(0) && !windows.at(1); }));

        MarkdownFile without(QString(), true);
        QVERIFY(!without.toolbar()->buttonAI()->isEnabled());
    }
};

MARVOLIN_TEST_MAIN(TestMarkdownFile)
#include "tst_markdownfile.moc"
