#include "platform/dialogs.h"
#include "platform/messagebar.h"
#include "platform/typingpause.h"

#include "testenvironment.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The real message dialog behind the seam: it shows the captions a message
// asks for, only the buttons it makes visible, and answers with the button
// pressed, so that what tests read from the seam is what a user sees.
class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // Types `keys` into whatever has the keyboard, 60 ms apart, as a user
    // does ("\n" is Return); true when no dialog stood in the way meanwhile.
    static bool typeKeys(const QString &keys)
    {
        bool dialogSeen = false;
        for (const QChar key : keys) {
            dialogSeen = dialogSeen || QApplication::activeModalWidget();
            if (key == QLatin1Char('\n'))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(key));
            QTest::qWait(60);
        }
        return !dialogSeen && !QApplication::activeModalWidget();
    }

    // Shows `view` with a line edit that has the keyboard; null when the
    // view did not become the active window.
    static QLineEdit *typingIn(QWidget &view)
    {
        view.resize(600, 300);
        auto *edit = new QLineEdit(&view);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            return nullptr;
        edit->setFocus();
        return edit;
    }

    static bool typeLetters(int count) { return typeKeys(QString(count, QLatin1Char('a'))); }

    static bool buttonsTakePresses(QWidget *dialog)
    {
        return TestEnvironment::waitFor([dialog]() {
            const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
            return std::all_of(buttons.begin(), buttons.end(), [](QAbstractButton *button) { return button->isEnabled(); });
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the program does at start-up.
        TypingPause::watch();
    }

    void messageButtons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("alternate");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("answer");
        QTest::newRow("one button") << "Take" << "" << "" << "Take" << QStringList{"Take"} << int(Dialogs::Button::Action);
        QTest::newRow("one button, Escape") << "Take" << "" << "" << "Escape" << QStringList{"Take"} << int(Dialogs::Button::Action);
        QTest::newRow("OK unless told") << "" << "" << "" << "OK" << QStringList{"OK"} << int(Dialogs::Button::Action);
        QTest::newRow("two, action") << "Take" << "" << "Leave" << "Take" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Action);
        QTest::newRow("two, cancel") << "Take" << "" << "Leave" << "Leave" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Cancel);
        QTest::newRow("two, Escape") << "Take" << "" << "Leave" << "Escape" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Cancel);
        QTest::newRow("three, alternate") << "Take" << "Other" << "Leave" << "Other" << QStringList{"Take", "Other", "Leave"}
                                          << int(Dialogs::Button::Alternate);
        QTest::newRow("three, Escape") << "Take" << "Other" << "Leave" << "Escape" << QStringList{"Take", "Other", "Leave"}
                                       << int(Dialogs::Button::Cancel);
    }
    // A message made from its texts and buttons shows the texts as they are
    // and only the buttons that have captions.
    void messageButtons()
    {
        QFETCH(QString, action);
        QFETCH(QString, alternate);
        QFETCH(QString, cancel);
        QFETCH(QString, press);
        QFETCH(QStringList, shown);
        Dialogs::clearResponder();
        Dialogs::Buttons buttons{.alternate = alternate, .cancel = cancel};
        if (!action.isEmpty())
            buttons.action = action;
        const Dialogs::Message message = Dialogs::message(Dialogs::Icon::Question, QStringLiteral("Question"),
                                                          QStringLiteral("Which <b>one</b>?"), QStringLiteral("Say."), buttons);
        QCOMPARE(message.alternateVisible, !alternate.isEmpty());
        QCOMPARE(message.cancelVisible, !cancel.isEmpty());

        QStringList captions;
        QStringList texts;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, this, [&]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !buttonsTakePresses(box))
                return;
            texts = QStringList{box->windowTitle(), box->text(), box->informativeText()};
            icon = box->icon();
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons)
                captions << button->text();
            if (press == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
                if (box->isVisible()) // a box without a way out takes Return
                    QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton *button : buttons) {
                if (button->text() == press)
                    button->click();
            }
        });
        const Dialogs::Button answer = Dialogs::showMessage(message);
        // Where each stands is the desktop style's to decide.
        captions.sort();
        shown.sort();
        QCOMPARE(captions, shown);
        QCOMPARE(texts, (QStringList{"Question", "Which <b>one</b>?", "Say."}));
        QCOMPARE(icon, QMessageBox::Question);
        QTEST(int(answer), "answer");
    }

    // A message the program raises by itself waits, behind the ones raised
    // before it, until the user's typing has paused and its own window is
    // the active one; a Return in its first moment does not answer it.
    void unaskedMessagesWaitTheirTurn()
    {
        Dialogs::clearResponder();
        QLineEdit own;
        QLineEdit other;
        own.move(0, 0);
        other.move(400, 0);
        own.show();
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QList<Dialogs::Button> answers;
        Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Own"), QStringLiteral("Over its window."),
                                              QString(), {.action = QStringLiteral("Yes"), .cancel = QStringLiteral("No")}),
                             &own, [&answers](Dialogs::Button answer) { answers << answer; });
        Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Note, QStringLiteral("Any"), QStringLiteral("Over any window.")), nullptr,
                             [&answers](Dialogs::Button answer) { answers << answer; });
        QVERIFY(typeLetters(25));
        QCOMPARE(other.text(), QString(25, QLatin1Char('a')));
        QTest::qWait(TypingPause::pauseMs + 300);
        QVERIFY(!QApplication::activeModalWidget()); // not over the window in front

        own.activateWindow();
        QVERIFY(TestEnvironment::waitFor([]() { return QApplication::activeModalWidget(); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Own"));
        QCOMPARE(box->parentWidget(), &own);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->isVisible());
        QVERIFY(answers.isEmpty());
        QVERIFY(buttonsTakePresses(box));
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(answers, QList<Dialogs::Button>{Dialogs::Button::Cancel});

        // The next waits for a window of the program to be active.
        own.activateWindow();
        QVERIFY(TestEnvironment::waitFor([]() { return QApplication::activeModalWidget(); }));
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Any"));
        QVERIFY(buttonsTakePresses(box));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(answers, (QList<Dialogs::Button>{Dialogs::Button::Cancel, Dialogs::Button::Action}));
    }

    // A question the program raises by itself takes none of the keys typed
    // for the window under it: not as the window comes up (a start with no
    // key pressed yet is no pause), and not when the user types on after a
    // pause without looking: those keys go on to where they were typed, a
    // Return included, until the typing pauses with the question in sight.
    void unaskedQuestionsTakeNoTypedKey()
    {
        Dialogs::clearResponder();
        // No key pressed for a while, as at the program's start.
        QTest::qWait(TypingPause::pauseMs + 200);
        QPlainTextEdit window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();
        QList<Dialogs::Button> answers;
        Dialogs::showUnasked(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Pinned File Missing"),
                                              QStringLiteral("The pinned file can no longer be found."), QString(),
                                              {.action = QStringLiteral("Remove from the pinned files"), .cancel = QStringLiteral("Keep")}),
                             &window, [&answers](Dialogs::Button answer) { answers << answer; });
        // The user starts typing a moment after the window shows.
        QTest::qWait(300);
        const QString first = QStringLiteral("one two three\nfour five six");
        QVERIFY(typeKeys(first));
        QCOMPARE(window.toPlainText(), first);

        // It shows once the typing pauses; typed on without a look, the keys
        // are the window's.
        QVERIFY(TestEnvironment::waitFor([]() { return QApplication::activeModalWidget(); }));
        QWidget *box = QApplication::activeModalWidget();
        const QString later = QStringLiteral(" seven eight nine ten eleven\n");
        typeKeys(later);
        QCOMPARE(window.toPlainText(), first + later);
        QVERIFY(answers.isEmpty());
        QVERIFY(box->isVisible());

        // Once the typing has paused with it in sight, its keys are its own.
        QVERIFY(buttonsTakePresses(box));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(answers, QList<Dialogs::Button>{Dialogs::Button::Cancel});
        QCOMPARE(window.toPlainText(), first + later);
    }

    // A question asked inside a view takes no key: the typing there goes
    // on, a typed Return does not answer it, it shows once the typing has
    // paused, and its buttons take no click for their first moment.
    void questionInAView()
    {
        Dialogs::clearResponder();
        QWidget view;
        QLineEdit *edit = typingIn(view);
        QVERIFY(edit);
        QList<Dialogs::Button> answers;
        QPointer<MessageBar> bar = Dialogs::askInView(
            Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("File Changed"), QStringLiteral("Changed on disk."),
                             QStringLiteral("Reload?"), {.action = QStringLiteral("Yes"), .cancel = QStringLiteral("No")}),
            [&answers](Dialogs::Button answer) { answers << answer; });
        QVERIFY(bar);
        bar->setParent(&view);
        bar->setGeometry(0, 100, 600, bar->heightFor(600));
        QVERIFY(typeLetters(20));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!bar->isVisible());
        QVERIFY(TestEnvironment::waitFor([&bar]() { return bar->isVisible(); }));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString(20, QLatin1Char('a')));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::mouseClick(bar->button(Dialogs::Button::Action), Qt::LeftButton);
        QVERIFY(answers.isEmpty());
        QVERIFY(buttonsTakePresses(bar));
        QTest::mouseClick(bar->button(Dialogs::Button::Cancel), Qt::LeftButton);
        QCOMPARE(answers, QList<Dialogs::Button>{Dialogs::Button::Cancel});
        QVERIFY(edit->hasFocus());
        QVERIFY(TestEnvironment::waitFor([&bar]() { return !bar; }));
    }

    // The bar is reached from the keyboard on purpose only: F6 gives its
    // first button the keys, the arrows move between its buttons, Escape or F6
    // give the keys back unanswered, Return presses the button and gives
    // them back; Alt and a button's underlined letter press it from the
    // view.
    void barFromTheKeyboard()
    {
        Dialogs::clearResponder();
        QWidget view;
        QLineEdit *edit = typingIn(view);
        QVERIFY(edit);
        QList<Dialogs::Button> answers;
        const auto ask = [&]() {
            MessageBar *bar = Dialogs::askInView(
                Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Save Markdown File"), QStringLiteral("Changed by another program."),
                                 QString(), {.action = QStringLiteral("Overwrite"), .alternate = QStringLiteral("Reload"),
                                             .cancel = QStringLiteral("Cancel")}),
                [&answers](Dialogs::Button answer) { answers << answer; });
            bar->setParent(&view);
            bar->setGeometry(0, 100, 600, bar->heightFor(600));
            return QPointer<MessageBar>(bar);
        };
        QPointer<MessageBar> bar = ask();
        QVERIFY(TestEnvironment::waitFor([&bar]() { return bar->isVisible(); }));
        QCOMPARE(bar->button(Dialogs::Button::Action)->text(), QStringLiteral("&Overwrite"));
        QCOMPARE(bar->button(Dialogs::Button::Alternate)->text(), QStringLiteral("&Reload"));
        QCOMPARE(bar->button(Dialogs::Button::Cancel)->text(), QStringLiteral("&Cancel"));
        QVERIFY(buttonsTakePresses(bar));

        QTest::keyClick(edit, Qt::Key_F6);
        QVERIFY(bar->button(Dialogs::Button::Action)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(bar->button(Dialogs::Button::Alternate)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_F6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(bar->button(Dialogs::Button::Cancel)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QVERIFY(bar->button(Dialogs::Button::Alternate)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QVERIFY(edit->hasFocus());
        QVERIFY(answers.isEmpty());
        QTest::keyClick(edit, Qt::Key_F6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(answers, QList<Dialogs::Button>{Dialogs::Button::Action});
        QVERIFY(edit->hasFocus());
        QVERIFY(TestEnvironment::waitFor([&bar]() { return !bar; }));

        bar = ask();
        QVERIFY(TestEnvironment::waitFor([&bar]() { return bar->isVisible(); }));
        QVERIFY(buttonsTakePresses(bar));
        QTest::keyClick(edit, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(answers, (QList<Dialogs::Button>{Dialogs::Button::Action, Dialogs::Button::Alternate}));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString());
    }
};

MARVOLIN_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
