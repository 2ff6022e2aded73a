// Mouse events go through the window system, as a real pointer's do: to the
// widget under the pointer or holding the press, with entering and leaving.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/controls/containerfind.h"
#include "ui/controls/findstepper.h"
#include "ui/controls/korvantisearchfield.h"
#include "ui/foundation/korvanticolors.h"

#include "testenvironment.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestContainerFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepping_data()
    {
        QTest::addColumn<QString>("steps"); // t: text changed, cN: N matches reported, aN: counted again, r: Return
        QTest::addColumn<QString>("shown"); // the matches asked for, in order

        QTest::newRow("three matches") << "t c3 r r r r" << "0 1 2 0 1";
        QTest::newRow("one match") << "t c1 r r" << "0 0 0";
        QTest::newRow("no match, or none reported yet") << "t r r" << "0 0 0";
        QTest::newRow("never searched") << "r r" << "0 0";
        QTest::newRow("a new text starts over") << "t c3 r r t r c2 r" << "0 1 2 0 0 1";
        QTest::newRow("a count arriving later keeps the place at the first") << "t r c3 r" << "0 0 1";
        QTest::newRow("a negative count") << "t c-1 r r" << "0 0 0";
        QTest::newRow("counted again: the place stays") << "t c5 r r a4 r r" << "0 1 2 3 0";
        QTest::newRow("counted again: fewer than the place") << "t c5 r r r a2 r" << "0 1 2 3 0";
        QTest::newRow("counted again: none") << "t c2 r a0 r" << "0 1 0";
    }

    void stepping()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        FindStepper stepper;
        QStringList asked;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("t"))
                asked << QString::number(stepper.textChanged());
            else if (step == QLatin1String("r"))
                asked << QString::number(stepper.next());
            else if (step.startsWith(QLatin1Char('a')))
                stepper.recount(step.mid(1).toInt());
            else
                stepper.setResultsCount(step.mid(1).toInt());
        }
        QCOMPARE(asked.join(QLatin1Char(' ')), shown);
    }

    void searchesAsTheUserTypes()
    {
        QWidget window;
        window.resize(600, 100);
        auto *find = new containerFind(&window);
        find->move(0, 30);
        QStringList events;
        connect(find, &containerFind::Initiate, this, [&](const QString &text) { events << "Initiate " + text; });
        connect(find, &containerFind::ScrollTo, this, [&](int index) { events << "ScrollTo " + QString::number(index); });
        connect(find, &containerFind::Clear, this, [&]() { events << QStringLiteral("Clear"); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The bar and its field take the bar's blue once they open.
        const QColor blue = KorvantiColors::Desaturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 15);
        QCOMPARE(find->palette().color(QPalette::Window), blue);
        QVERIFY(find->field()->UseCustomColors());
        QCOMPARE(find->field()->BackgroundColor()->current(), blue);
        QCOMPARE(find->field(), find->findChild<KorvantiSearchField *>(QStringLiteral("field")));
        QCOMPARE(find->field()->geometry(), QRect(0, 0, 534, 40));

        // Focus given to the bar goes into the field's line edit.
        find->setFocus();
        QLineEdit *edit = find->field()->textField();
        QVERIFY(TestEnvironment::waitFor([edit]() { return edit->hasFocus(); }));

        QTest::keyClicks(edit, QStringLiteral("Ab"));
        QCOMPARE(events, QStringList({"Initiate A", "ScrollTo 0", "Initiate Ab", "ScrollTo 0"}));
        events.clear();

        find->setResultsCount(3);
        QVERIFY(events.isEmpty());
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(events, QStringList({"ScrollTo 1", "ScrollTo 2", "ScrollTo 0", "ScrollTo 1"}));
        events.clear();

        // The clear button empties the text first, then asks to clear.
        find->field()->repaint();
        const QPoint button = find->field()->clearBounds()->center().toPoint();
        QTest::mouseClick(find->field(), Qt::LeftButton, {}, button);
        QCOMPARE(events, QStringList({"Initiate ", "ScrollTo 0", "Clear"}));
        QCOMPARE(find->ResultsCount(), 0);

        // Resizing the bar takes the field along.
        find->resize(300, 30);
        QCOMPARE(find->field()->geometry(), QRect(0, 0, 300, 30));
    }
};

MARVOLIN_TEST_MAIN(TestContainerFind)
#include "tst_containerfind.moc"
