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
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("answer");
        QTest::newRow("one button") << false << false << "Take" << QStringList{"Take"} << int(Dialogs::Button::Action);
        QTest::newRow("one button, Escape") << false << false << "Escape" << QStringList{"Take"} << int(Dialogs::Button::Action);
        QTest::newRow("two, action") << false << true << "Take" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Action);
        QTest::newRow("two, cancel") << false << true << "Leave" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Cancel);
        QTest::newRow("two, Escape") << false << true << "Escape" << QStringList{"Take", "Leave"} << int(Dialogs::Button::Cancel);
        QTest::newRow("three, alternate") << true << true << "Other" << QStringList{"Take", "Other", "Leave"}
                                          << int(Dialogs::Button::Alternate);
        QTest::newRow("three, Escape") << true << true << "Escape" << QStringList{"Take", "Other", "Leave"}
                                       << int(Dialogs::Button::Cancel);
    }
    void messageButtons()
    {
        QFETCH(bool, alternate);
        QFETCH(bool, cancel);
        QFETCH(QString, press);
        QFETCH(QStringList, shown);
        Dialogs::clearResponder();
        Dialogs::Message message;
        message.title = QStringLiteral("Question");
        message.message = QStringLiteral("Which?");
        message.actionCaption = QStringLiteral("Take");
        message.alternateCaption = QStringLiteral("Other");
        message.cancelCaption = QStringLiteral("Leave");
        message.alternateVisible = alternate;
        message.cancelVisible = cancel;

        QStringList captions;
        QTimer::singleShot(0, this, [&]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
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
        QTEST(int(answer), "answer");
    }
};

MARVOLIN_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
