/*
 * Checks which colours the styled widgets have once they open, and what ends up in the picture.
 * The tests give a widget foreign colours before its window is shown, show it, then compare
 * palette entries and grabbed pixels with the expected shades. The label's opened signal comes
 * after its own colour is in place, which is what lets a host recolour it from there. One test
 * instead deletes opened widgets through the event queue and watches guarded pointers turn null.
 */
#include "ui/foundation/basecanvas.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/coloredtextarea.h"
#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/lscontainer.h"
#include "ui/foundation/lswindow.h"

#include "testenvironment.h"

#include <QPointer>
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
        // Connected before show(), since the signal comes during opening. The handler records the
        // colour first and changes it second, so the test sees both that near-white was already
        // set and that the host's colour is not overwritten later.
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

    // A styled widget that has opened may go by deleteLater(): what it does
    // after its base class handled the deferred delete touches nothing of it
    // (the sanitizer build sees a slip).
    void openedWidgetsGoByDeleteLater()
    {
        lsWindow window;
        window.resize(200, 100);
        // A QPointer turns null when its widget dies, so the last loop can recognise a deleted
        // widget without touching it.
        const QList<QPointer<QWidget>> widgets{new lsContainer(&window), new ColoredLabel(QStringLiteral("x"), &window),
                                               new ColoredTextField(&window), new ColoredTextArea(&window),
                                               new KorvantiSuite::BaseCanvas(&window)};
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QPointer<QWidget> &widget : widgets)
            widget->deleteLater();
        // The test does not return to the event loop here, so the deferred deletes are run by
        // hand. They are handled because their type is named, and the null receiver covers the
        // widgets together.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QWidget> &widget : widgets)
            QVERIFY(widget.isNull());
    }

    void textFieldIsWhiteOnALighterBlue()
    {
        lsWindow window;
        window.resize(200, 100);
        auto *field = new ColoredTextField(&window);
        field->setGeometry(10, 10, 150, 24);
        // Green text given before opening must lose to the field's own white, so opening has to
        // replace what a layout set.
        QPalette layout = field->palette();
        layout.setColor(QPalette::Text, Qt::green);
        field->setPalette(layout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // 033C73 with its HSV value raised by 0.20.
        const QColor background(0x0457A6);
        // The largest channel is 0x73, or 115: 115 / 255 + 0.20 is about 0.651, which is 166 or
        // 0xA6 in bytes.
        QCOMPARE(field->palette().color(QPalette::Base).rgb(), background.rgb());
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::white));
        QVERIFY(!field->hasFrame());
        const QImage picture = field->grab().toImage();
        QCOMPARE(picture.pixelColor(QPoint(140, 2) * picture.devicePixelRatio()).rgb(), background.rgb());
        QCOMPARE(picture.pixelColor(QPoint(0, 0)).rgb(), background.rgb()); // no border
    }

    // A disabled field does not look like one that takes typing: a darker
    // panel and dimmer text.
    void disabledTextFieldLooksDisabled()
    {
        lsWindow window;
        window.resize(340, 60);
        QList<ColoredTextField *> fields;
        // Two fields alike in size and text, at x 10 and x 170, so that the enabled state is the
        // one thing that tells them apart.
        for (int i = 0; i < 2; ++i) {
            auto *field = new ColoredTextField(&window);
            field->setGeometry(10 + 160 * i, 10, 150, 24);
            field->setText(QStringLiteral("Fix the table"));
            fields << field;
        }
        fields[1]->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage picture = window.grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        QColor panel[2];
        int text[2];
        for (int i = 0; i < 2; ++i) {
            const QPoint origin = fields[i]->pos();
            panel[i] = picture.pixelColor((origin + QPoint(145, 2)) * scale);
            text[i] = 0;
            // The lightest pixel of the area stands for the text colour, since one fixed position
            // could miss the strokes of the letters or hit a softened edge.
            for (int x = 0; x < 100; ++x) {
                for (int y = 4; y < 20; ++y)
                    text[i] = qMax(text[i], picture.pixelColor((origin + QPoint(x, y)) * scale).lightness());
            }
        }
        QVERIFY(panel[1].lightness() < panel[0].lightness());
        // The margin of 40, on a scale of 0 to 255, asks for a visible difference and not a mere
        // rounding step.
        QVERIFY2(text[1] + 40 < text[0], qPrintable(QStringLiteral("text: %1 %2").arg(text[0]).arg(text[1])));
    }
};

MARVOLIN_TEST_MAIN(TestColoredText)
#include "tst_coloredtext.moc"
