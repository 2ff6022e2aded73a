#include "platform/dialogs.h"

#include "testenvironment.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The real message dialog behind the seam: it shows the captions a message
// asks for, only the buttons it makes visible, and answers with the button
// pressed, so that what tests read from the seam is what a user sees.
class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
            if (!box)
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
};

MARVOLIN_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
