#include "document/documenttoolbar.h"

#include "git/filegit.h"
#include "ui/controls/containerfind.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/sectionheader.h"

#include "dialoglog.h"
#include "testenvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(DocumentToolbar::PrintRoute)

namespace {

// A toolbar in a document of its own, with a pane below it that has the
// keys, as a document's preview or editor has them.
struct Bar
{
    explicit Bar(DocumentToolbar::Options options = {})
        : document(std::make_unique<QWidget>())
        , pane(new QLineEdit(document.get()))
        , toolbar(new DocumentToolbar(document.get(), options))
    {
        document->resize(1000, 700);
        pane->setGeometry(0, 100, 1000, 30);
        // The document lays the bars out again whenever the find bar turns.
        QObject::connect(toolbar, &DocumentToolbar::findBarToggled, toolbar, [this]() { layOut(); });
        layOut();
        document->show();
        document->activateWindow();
    }

    void layOut()
    {
        const bool find = toolbar->isFindVisible();
        toolbar->layOut(1000, true, find ? QRect(0, 30, 1000, 30) : QRect());
    }

    std::unique_ptr<QWidget> document;
    QLineEdit *pane;
    DocumentToolbar *toolbar;
};

} // namespace

// The document's toolbar alone, without a document or a page: its controls,
// its shortcuts and its menus, and the signals they raise.
class TestDocumentToolbar : public QObject
{
    Q_OBJECT

    DialogLog m_dialogs;

private Q_SLOTS:
    void init()
    {
        m_dialogs = DialogLog();
        m_dialogs.install();
    }

    void cleanup() { Dialogs::clearResponder(); }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("view selector") << "viewSegment" << "View Selector" << QRect(4, 2, 119, 25);
        QTest::newRow("diff") << "buttonDiff" << "Diff Unsaved Changes" << QRect(125, 2, 25, 25);
        QTest::newRow("search") << "buttonSearch" << "Search" << QRect(152, 2, 25, 25);
        QTest::newRow("prettify") << "buttonPrettify" << "Prettify (Ctrl+Shift+F in Editor)" << QRect(179, 2, 25, 25);
        QTest::newRow("print") << "buttonPrint" << "Print / Export" << QRect(206, 2, 25, 25);
        QTest::newRow("agent") << "buttonAI" << "Chat with AI Agent" << QRect(945, 2, 25, 25);
        QTest::newRow("git") << "buttonGit" << "Git Status" << QRect(972, 2, 25, 25);
    }

    // The controls by the names tests and the user's tools find them, where
    // the bar puts them across the document's width.
    void controls()
    {
        QFETCH(QString, name);
        Bar bar;
        auto *control = bar.toolbar->header()->findChild<QWidget *>(name);
        QVERIFY(control);
        QVERIFY(control->isVisible());
#ifndef Q_OS_MACOS
        QTEST(control->toolTip(), "toolTip");
#endif
        QTEST(control->geometry(), "geometry");
        QCOMPARE(control->focusPolicy(), Qt::TabFocus);
    }

    // The view selector offers the three views, the editing ones only on an
    // editable document, and says which was pressed; the selection stays the
    // document's to make.
    void viewSelector()
    {
        Bar bar;
        ColoredSegmentButton *segments = bar.toolbar->viewSegment();
        QCOMPARE(segments->LastIndex(), 2);
        QStringList tags;
        QStringList helpTexts;
        for (int index = 0; index <= 2; ++index) {
            tags << segments->SegmentAt(index)->Tag.toString();
            helpTexts << segments->SegmentAt(index)->HelpText;
            QVERIFY(segments->SegmentAt(index)->Enabled());
        }
        QCOMPARE(tags, (QStringList{"view", "source", "split"}));
        QCOMPARE(helpTexts, (QStringList{"Viewer", "Editor", "Viewer + Editor"}));
        QCOMPARE(bar.toolbar->viewIndex(), 0);

        QSignalSpy chosen(bar.toolbar, &DocumentToolbar::viewChosen);
        Q_EMIT segments->Pressed(2, segments->SegmentAt(2));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 2);
        QCOMPARE(bar.toolbar->viewIndex(), 2);
        bar.toolbar->selectView(1);
        QCOMPARE(bar.toolbar->viewIndex(), 1);

        Bar home({.editable = false});
        QVERIFY(!home.toolbar->viewSegment()->SegmentAt(1)->Enabled());
        QVERIFY(!home.toolbar->viewSegment()->SegmentAt(2)->Enabled());
        home.toolbar->selectView(2);
        QCOMPARE(home.toolbar->viewIndex(), 0);
    }

    // Ctrl+F from the document's panes shows the find bar with the keys in
    // it; Escape hides it and hands the keys back; with the bar hidden the
    // panes keep Escape. The search button does both, and shows whether the
    // bar is there.
    void findBarAndItsKeys()
    {
        Bar bar;
        QVERIFY(QTest::qWaitForWindowActive(bar.document.get()));
        QSignalSpy toggled(bar.toolbar, &DocumentToolbar::findBarToggled);
        QSignalSpy returned(bar.toolbar, &DocumentToolbar::keysReturned);
        QSignalSpy requested(bar.toolbar, &DocumentToolbar::findRequested);
        bar.pane->setFocus();
        QTest::keyClick(bar.pane, Qt::Key_Escape);
        QCOMPARE(toggled.size(), 0);

        QTest::keyClick(bar.pane, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar.toolbar->isFindVisible());
        QCOMPARE(toggled.size(), 1);
        QVERIFY(toggled.last().first().toBool());
        QVERIFY(bar.toolbar->buttonSearch()->State());
        QCOMPARE(bar.toolbar->searchContainer()->geometry(), QRect(0, 30, 1000, 30));
        QCOMPARE(bar.toolbar->geometry(), QRect(0, 0, 1000, 60));
        QVERIFY(bar.toolbar->searchContainer()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(requested.last().first().toString(), QStringLiteral("ab"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!bar.toolbar->isFindVisible());
        QVERIFY(!toggled.last().first().toBool());
        QCOMPARE(returned.size(), 1);
        QVERIFY(!bar.toolbar->buttonSearch()->State());
        QCOMPARE(bar.toolbar->geometry(), QRect(0, 0, 1000, 30));

        // The button: shown with the keys, hidden without taking them back
        // when they are elsewhere.
        bar.toolbar->buttonSearch()->Press();
        QVERIFY(bar.toolbar->isFindVisible());
        QVERIFY(bar.toolbar->searchContainer()->isAncestorOf(QApplication::focusWidget()));
        bar.pane->setFocus();
        bar.toolbar->buttonSearch()->Press();
        QVERIFY(!bar.toolbar->isFindVisible());
        QCOMPARE(returned.size(), 1);
        QCOMPARE(toggled.size(), 4);
    }

    // Without the bar (the Home document), the find bar takes the top.
    void findBarWithoutTheBar()
    {
        Bar home({.editable = false});
        home.toolbar->layOut(1000, false, QRect());
        QVERIFY(home.toolbar->isHidden());
        QVERIFY(home.toolbar->header()->isHidden());
        home.toolbar->buttonSearch()->Press();
        home.toolbar->layOut(1000, false, QRect(0, 0, 1000, 30));
        QVERIFY(home.toolbar->isVisible());
        QVERIFY(home.toolbar->header()->isHidden());
        QCOMPARE(home.toolbar->searchContainer()->geometry(), QRect(0, 0, 1000, 30));
        QCOMPARE(home.toolbar->geometry(), QRect(0, 0, 1000, 30));
    }

    // The buttons without a menu say what they ask for; the agent button
    // only where the host makes agent windows; the notes and snippets
    // buttons lie out of the user's reach.
    void buttons()
    {
        Bar bar({.agentWindows = true});
        QSignalSpy diff(bar.toolbar, &DocumentToolbar::diffToggled);
        QSignalSpy prettify(bar.toolbar, &DocumentToolbar::prettifyWanted);
        QSignalSpy agent(bar.toolbar, &DocumentToolbar::agentWanted);
        bar.toolbar->buttonDiff()->Press();
        bar.toolbar->buttonPrettify()->Press();
        bar.toolbar->findChild<ColoredButton *>(QStringLiteral("buttonSnippets"))->Press();
        bar.toolbar->buttonAI()->Press();
        QCOMPARE(diff.size(), 1);
        QCOMPARE(prettify.size(), 2);
        QCOMPARE(agent.size(), 1);
        bar.toolbar->showDiffWanted(true);
        QVERIFY(bar.toolbar->buttonDiff()->State());
        QVERIFY(!bar.toolbar->buttonNotes()->isVisible());
        QVERIFY(!bar.document->rect().intersects(bar.toolbar->findChild<ColoredButton *>(QStringLiteral("buttonSnippets"))->geometry()));

        Bar without;
        QVERIFY(!without.toolbar->buttonAI()->isEnabled());
    }

    void printMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<DocumentToolbar::PrintRoute>("route");
        using Route = DocumentToolbar::PrintRoute;
        QTest::newRow("Visual") << "Visual" << Route::Visual;
        QTest::newRow("Source") << "Source" << Route::Source;
        QTest::newRow("Diff") << "Diff" << Route::Diff;
        QTest::newRow("Visual PDF") << "Visual PDF" << Route::VisualPDF;
        QTest::newRow("Source PDF") << "Source PDF" << Route::SourcePDF;
        QTest::newRow("Diff PDF") << "Diff PDF" << Route::DiffPDF;
        QTest::newRow("HTML File") << "HTML File" << Route::HTMLFile;
    }

    // The print menu's items each choose their route.
    void printMenu()
    {
        QFETCH(QString, item);
        Bar bar;
        QSignalSpy chosen(bar.toolbar, &DocumentToolbar::printChosen);
        m_dialogs.menuChoice = item;
        bar.toolbar->buttonPrint()->Press();
        QCOMPARE(m_dialogs.menus.last(), (QStringList{"Visual", "Source", "Diff", "-", "Visual PDF", "Source PDF", "Diff PDF",
                                                      "-", "HTML File"}));
        QCOMPARE(chosen.size(), 1);
        QTEST(chosen.first().first().value<DocumentToolbar::PrintRoute>(), "route");

        m_dialogs.menuChoice.clear();
        bar.toolbar->buttonPrint()->Press();
        QCOMPARE(chosen.size(), 1);
    }

    // The notes menu lists the notes as they are when it opens; a note or
    // "Add..." is said as chosen.
    void notesMenu()
    {
        QList<MarkdownNote> notes;
        Bar bar({.notes = [&notes]() { return notes; }});
        QSignalSpy chosen(bar.toolbar, &DocumentToolbar::noteChosen);
        QSignalSpy add(bar.toolbar, &DocumentToolbar::addNoteChosen);
        m_dialogs.menuChoice = QStringLiteral("Add...");
        bar.toolbar->buttonNotes()->Press();
        QCOMPARE(m_dialogs.menus.last(), QStringList{"Add..."});
        QCOMPARE(add.size(), 1);

        notes << MarkdownNote(QStringLiteral("First"), QStringLiteral("one")) << MarkdownNote(QStringLiteral("Second"), QStringLiteral("two"));
        m_dialogs.menuChoice = QStringLiteral("Second");
        bar.toolbar->buttonNotes()->Press();
        QCOMPARE(m_dialogs.menus.last(), (QStringList{"Add...", "-", "First", "Second"}));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(static_cast<const MarkdownNote *>(chosen.first().first().constData())->Content, QStringLiteral("two"));
        QCOMPARE(add.size(), 1);
    }

    // A document without a file has no git menu; a chosen item makes the
    // button busy until the driver reports, a dismissed menu leaves it.
    void gitMenu()
    {
        Bar bar;
        FileGit untitled{QString()};
        bar.toolbar->followGit(&untitled);
        QSignalSpy chosen(bar.toolbar, &DocumentToolbar::gitChosen);
        bar.toolbar->buttonGit()->Press();
        QVERIFY(m_dialogs.menus.isEmpty());

        const QString path = TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("git/file.md")), "# Git\n");
        FileGit git(path);
        bar.toolbar->followGit(&git);
        QVERIFY(TestEnvironment::waitFor([&]() { return !git.isRunning(); }));
        Q_EMIT git.Updated();
        QVERIFY(bar.toolbar->buttonGit()->isEnabled());
        QVERIFY(bar.toolbar->buttonGit()->BackgroundColor());
        QCOMPARE(bar.toolbar->buttonGit()->toolTip(), GitButtonLook::toolTip(git.statusText(), git.statusCode()));

        bar.toolbar->buttonGit()->Press();
        QCOMPARE(m_dialogs.menus.last(), GitButtonLook::menuItems(git.status(), git.commitDelta()));
        QVERIFY(bar.toolbar->buttonGit()->isEnabled());
        QCOMPARE(chosen.size(), 0);

        m_dialogs.menuChoice = QStringLiteral("Refresh");
        bar.toolbar->buttonGit()->Press();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<GitButtonLook::Choice>(), GitButtonLook::Choice::Refresh);
        QVERIFY(!bar.toolbar->buttonGit()->isEnabled());
        QVERIFY(!bar.toolbar->buttonGit()->BackgroundColor());
        // The report of the driver it follows, not of one it followed before.
        Q_EMIT untitled.Updated();
        QVERIFY(!bar.toolbar->buttonGit()->isEnabled());
        Q_EMIT git.Updated();
        QVERIFY(bar.toolbar->buttonGit()->isEnabled());
    }
};

MARVOLIN_TEST_MAIN(TestDocumentToolbar)
#include "tst_documenttoolbar.moc"
