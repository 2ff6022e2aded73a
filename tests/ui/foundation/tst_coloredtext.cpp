#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/lswindow.h"

#include "testenvironment.h"

#include <QtTest>

using namespace KorvantiColors;

// The styled label and text field on a window.
class TestColoredText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelIsNearWhiteAndHostMayRecolourIt()
    {
        lsWindow window;
        window.resize(200, 100);
        auto *plain = new ColoredLabel(QStringLiteral("Plain"), &window);
        plain->setStyleSheet(QString()); // a layout colour is replaced
        QPalette red = plain->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        plain->setPalette(red);
        auto *title = new ColoredLabel(QStringLiteral("Title"), &window);
        title->move(0, 40);
        QColor seenAtOpening;
        connect(title, &ColoredLabel::opened, this, [&seenAtOpening, title]() {
            seenAtOpening = title->palette().color(QPalette::WindowText);
            title->setTextColor(QColor(0xFF, 0xC1, 0x07));
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(plain->palette().color(QPalette::WindowText), fromValue(NearWhite));
        QCOMPARE(seenAtOpening, fromValue(NearWhite));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0xFF, 0xC1, 0x07));
    }

    void textFieldIsWhiteOnALighterBlue()
    {
        lsWindow window;
        window.resize(200, 100);
        auto *field = new ColoredTextField(&window);
        field->setGeometry(10, 10, 150, 24);
        QPalette layout = field->palette();
        layout.setColor(QPalette::Text, Qt::green);
        field->setPalette(layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor background = Lighten(fromValue(DarkBlue), 20);
        QCOMPARE(field->palette().color(QPalette::Base), background);
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::white));
        QVERIFY(!field->hasFrame());
        const QImage picture = field->grab().toImage();
        QCOMPARE(picture.pixelColor(QPoint(140, 2) * picture.devicePixelRatio()).rgb(), background.rgb());
        QCOMPARE(picture.pixelColor(QPoint(0, 0)).rgb(), background.rgb()); // no border
    }
};

MARVOLIN_TEST_MAIN(TestColoredText)
#include "tst_coloredtext.moc"
