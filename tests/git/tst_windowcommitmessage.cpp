/*
 * Drives the commit dialog with simulated keys and clicks and checks which calls reach its git
 * driver, when it stays open and how it is drawn. Most tests pass it a RecordingGit, which lists
 * the calls instead of running git, so the expected outcome is a plain comparison of lists. The
 * busy test needs a chain that really runs and so uses a FileGit on a temporary repository, and
 * one test gives the dialog no driver. Each test shows its dialog through open() before it sends
 * input, since the focus checks need an active window.
 */
#include "git/filegit.h"
#include "git/windowcommitmessage.h"
#include "platform/dialogs.h"
#include "platform/runtimeexception.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredtextarea.h"
#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/korvanticolors.h"

#include "gitfixture.h"
#include "testenvironment.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A driver without a file that records what the dialog asks of it.
class RecordingGit : public FileGit
{
public:
    RecordingGit()
        : FileGit(QString())
    {
    }

    // Replaces the base implementation without calling it, so no git starts and the dialog gets no
    // refusal. The method's name comes first and its arguments follow, in the same form as the
    // "call" column of the data rows.
    void Commit(const QString &subject, const QString &description) override
    {
        calls << QStringList{QStringLiteral("Commit"), subject, description};
    }

    // Recorded as a list of one, which lets a test tell a cancelled dialog from one that was
    // merely closed.
    void Status() override { calls << QStringList{QStringLiteral("Status")}; }

    // One inner list a call, in the order they came, so an extra or repeated call shows as well as
    // a missing one.
    QList<QStringList> calls;
};

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name and
// "_data". Helpers such as open() therefore stay outside the slots section.
class TestWindowCommitMessage : public QObject
{
    Q_OBJECT

    static bool open(windowCommitMessage &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        // Runs the event loop until the window is active and gives false if that takes too long,
        // which is why callers wrap it in QVERIFY.
        return QTest::qWaitForWindowActive(&dialog);
    }

private Q_SLOTS:
    // Runs after each test and each data row, even when a check failed and returned early. The
    // busy test's responder refers to a local list, so it must not stay installed for the next
    // test.
    void cleanup() { Dialogs::clearResponder(); }

    // Nothing reaches git without a subject, whichever way the user confirms.
    void emptySubjectKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return in the subject") << "return";
        QTest::newRow("Ctrl+Return in the description") << "ctrl+return in description";
        QTest::newRow("click on Commit") << "click";
    }

    void emptySubjectKeepsDialogOpen()
    {
        QFETCH(QString, how);
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        // With the description filled, the missing subject is the one thing left that can hold the
        // commit back.
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("Only a description"));
        if (how == QLatin1String("click")) {
            QTest::mouseClick(dialog.buttonSubmit(), Qt::LeftButton, {}, QPoint(40, 12));
        } else {
            // Each row but "click" and "return" takes the description branch. The two fields
            // differ in type, so one is cast to give the conditional a common type.
            const bool inSubject = how == QLatin1String("return");
            QWidget *field = inSubject ? static_cast<QWidget *>(dialog.subjectValue()) : dialog.descriptionValue();
            // keyClick sends the key to the widget without moving the focus. Starting in the
            // description makes the focus check below show that the dialog moved it to the
            // subject.
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return, inSubject ? Qt::NoModifier : Qt::ControlModifier);
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), dialog.subjectValue());
        QVERIFY(git.calls.isEmpty());
    }

    // Each way out of the dialog: what it asks of the driver, with the texts
    // exactly as typed.
    void leavingTheDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        // The one call expected, name first; an empty list stands for no call.
        QTest::addColumn<QStringList>("call");
        QTest::newRow("Return in the subject") << "return" << "Fix typo" << "" << QStringList{"Commit", "Fix typo", ""};
        QTest::newRow("Ctrl+Return in the description")
            << "ctrl+return in description" << " Fix " << "  Details, untrimmed " << QStringList{"Commit", " Fix ", "  Details, untrimmed "};
        QTest::newRow("Ctrl+Enter in the subject") << "ctrl+enter" << "Fix typo" << "" << QStringList{"Commit", "Fix typo", ""};
        // Blanks count as a subject: the three spaces are neither refused nor trimmed.
        QTest::newRow("click on Commit, blanks only") << "click commit" << "   " << "" << QStringList{"Commit", "   ", ""};
        QTest::newRow("Escape") << "escape" << "Never mind" << "" << QStringList{"Status"};
        QTest::newRow("click on Cancel") << "click cancel" << "Never mind" << "" << QStringList{"Status"};
        // Unlike Escape and Cancel, closing the window does not even ask for the status.
        QTest::newRow("close box") << "close" << "Never mind" << "" << QStringList{};
    }

    void leavingTheDialog()
    {
        QFETCH(QString, how);
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QStringList, call);
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        QTest::keyClicks(dialog.subjectValue(), subject);
        QTest::keyClicks(dialog.descriptionValue(), description);
        // The last branch closes the dialog for any other value of "how", so a new row needs a
        // branch of its own here.
        if (how == QLatin1String("return"))
            QTest::keyClick(dialog.subjectValue(), Qt::Key_Return);
        else if (how == QLatin1String("ctrl+return in description"))
            QTest::keyClick(dialog.descriptionValue(), Qt::Key_Return, Qt::ControlModifier);
        else if (how == QLatin1String("ctrl+enter"))
            QTest::keyClick(dialog.subjectValue(), Qt::Key_Enter, Qt::ControlModifier);
        else if (how == QLatin1String("click commit"))
            QTest::mouseClick(dialog.buttonSubmit(), Qt::LeftButton, {}, QPoint(40, 12));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog.descriptionValue(), Qt::Key_Escape);
        else if (how == QLatin1String("click cancel"))
            QTest::mouseClick(dialog.buttonCancel(), Qt::LeftButton, {}, QPoint(40, 12));
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        // An empty "call" must become an empty outer list, not a list holding one empty list.
        // "Escape" gives {{"Status"}}, so a second call after the expected one fails too.
        QCOMPARE(git.calls, call.isEmpty() ? QList<QStringList>{} : QList<QStringList>{call});
    }

    // The description takes several lines: Return starts the next one and
    // nothing leaves the dialog, so what the user goes on typing stays in it.
    void returnInTheDescriptionStartsALine()
    {
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        QTest::keyClicks(dialog.subjectValue(), QStringLiteral("Fix typo"));
        dialog.descriptionValue()->setFocus();
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("First line"));
        QTest::keyClick(dialog.descriptionValue(), Qt::Key_Return);
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("second line"));
        // Key_Enter is the keypad's key and distinct from Key_Return; both have to start a line.
        QTest::keyClick(dialog.descriptionValue(), Qt::Key_Enter);
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("third"));
        QVERIFY(dialog.isVisible());
        QVERIFY(git.calls.isEmpty());
        QCOMPARE(QApplication::focusWidget(), dialog.descriptionValue());

        QTest::keyClick(dialog.descriptionValue(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!dialog.isVisible());
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QCOMPARE(git.calls, (QList<QStringList>{{QStringLiteral("Commit"), QStringLiteral("Fix typo"),
                                                 QStringLiteral("First line\nsecond line\nthird")}}));
    }

    void subjectHoldsFiftyCharacters()
    {
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        // Of the 70 characters typed into the subject the first 50 stay and 20 are dropped, while
        // the description keeps all 140.
        const QString long70 = QString(70, QLatin1Char('x'));
        QTest::keyClicks(dialog.subjectValue(), long70);
        QTest::keyClicks(dialog.descriptionValue(), long70 + long70);
        QCOMPARE(dialog.subjectValue()->text(), QString(50, QLatin1Char('x')));
        QCOMPARE(dialog.descriptionValue()->text().size(), 140);
    }

    // With the driver still busy the user is told so, and the dialog stays
    // with what was typed; Cancel still closes.
    void busyDriverKeepsTheDialog()
    {
        QTemporaryDir folder;
        const GitFixture::Repository repository = GitFixture::create(folder.path());
        QList<Dialogs::Message> shown;
        // Set before the key that triggers the message; it notes the message and answers at once,
        // so the test needs no user.
        Dialogs::setResponder({[&](const Dialogs::Message &m) { shown << m; return Dialogs::Button::Action; }, {}, {}, {}});

        FileGit git(QDir(repository.work).filePath(QStringLiteral("README.md"))); // its first chain runs now
        QSignalSpy updates(&git, &FileGit::Updated);
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        // Waiting for the window ran the event loop, so this confirms that the chain is still
        // going before the commit is tried.
        QVERIFY(git.isRunning());
        QTest::keyClicks(dialog.subjectValue(), QStringLiteral("Keep me"));
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("and me"));
        QTest::keyClick(dialog.subjectValue(), Qt::Key_Return);

        // keyClick returns once the key has been handled, so the message is already recorded
        // without waiting.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().message, QStringLiteral("Git operation already in progress."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.subjectValue()->text(), QStringLiteral("Keep me"));
        QCOMPARE(dialog.descriptionValue()->text(), QStringLiteral("and me"));

        QTest::keyClick(dialog.subjectValue(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(TestEnvironment::waitFor([&] { return !git.isRunning(); }));
        // Neither the refused commit nor the Escape may add an update of its own.
        QCOMPARE(updates.count(), 1); // only the first chain's own
        QCOMPARE(git.status(), FileGit::Statuses::Unmodified);
    }

    void withoutDriverBothButtonsClose()
    {
        using Accessor = ColoredButton *(windowCommitMessage::*)() const;
        // Each pass builds a new dialog without a driver, because the button closes it. The
        // subject is typed so that an empty one cannot keep Commit from closing.
        for (Accessor press : {&windowCommitMessage::buttonSubmit, &windowCommitMessage::buttonCancel}) {
            windowCommitMessage dialog;
            QVERIFY(open(dialog));
            QTest::keyClicks(dialog.subjectValue(), QStringLiteral("Subject"));
            (dialog.*press)()->Press();
            QVERIFY(!dialog.isVisible());
        }
    }

    void look()
    {
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Commit Message"));
        QCOMPARE(dialog.size(), QSize(328, 244));
        QCOMPARE(dialog.labelTitle()->text(), QStringLiteral("Commit Message"));
        QCOMPARE(dialog.subjectValue()->placeholderText(), QStringLiteral("Subject (Required)"));
        QCOMPARE(dialog.descriptionValue()->placeholderText(), QStringLiteral("Description"));
        QCOMPARE(dialog.buttonSubmit()->Text(), QStringLiteral("Commit"));
        QVERIFY(dialog.buttonSubmit()->Default());
        QCOMPARE(dialog.buttonCancel()->Text(), QStringLiteral("Cancel"));
        QVERIFY(dialog.buttonCancel()->Cancel());

        const QImage picture = dialog.grab().toImage();
        const QColor strip = KorvantiColors::Saturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 10);
        // rgb() leaves out alpha and the colour's internal format, so only the visible colour is
        // compared. The first point lies in the strip at the top, the second in the body below it.
        QCOMPARE(picture.pixelColor(4, 4).rgb(), strip.rgb());
        QCOMPARE(picture.pixelColor(4, 100).rgb(), KorvantiColors::fromValue(KorvantiColors::DarkBlue).rgb());
    }

    // A description longer than the box is wide wraps onto the next lines and
    // keeps its start in view.
    void descriptionWrapsInItsBox()
    {
        RecordingGit git;
        windowCommitMessage dialog(&git);
        QVERIFY(open(dialog));
        QTest::keyClicks(dialog.descriptionValue(), QStringLiteral("The release now ships every four weeks, and the "
                                                                   "reviewers are listed after the build machine."));
        ColoredTextArea *area = dialog.descriptionValue();
        // No Return was typed, so the text is a single block and its line count comes from
        // wrapping alone.
        const QTextBlock block = area->document()->firstBlock();
        QVERIFY(block.layout()->lineCount() >= 2);
        // A cursor made from a block stands at its start, and cursorRect places it relative to the
        // visible viewport.
        const QRect start = area->cursorRect(QTextCursor(block));
        QVERIFY(start.top() < area->fontMetrics().height());
        QVERIFY(start.left() < 10);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
MARVOLIN_TEST_MAIN(TestWindowCommitMessage)
#include "tst_windowcommitmessage.moc"
