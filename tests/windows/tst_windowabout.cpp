#include "ui/controls/korvantilink.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "windows/windowabout.h"

#include "testenvironment.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QtTest>

// Records what the window opens with the system.
class Opener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestWindowAbout : public QObject
{
    Q_OBJECT

private:
    Opener m_opener;
    int m_iconAsked = 0;

    windowAbout::Facts facts()
    {
        windowAbout::Facts made;
        made.icon = [this]() {
            ++m_iconAsked;
            return QImage();
        };
        made.version = QStringLiteral("1.1.1");
        // Noon in the current time zone: the build date reads the same there.
        made.built = QDateTime(QDate(2026, 8, 21), QTime(12, 0), Qt::LocalTime);
        made.homePage = QUrl(QStringLiteral("https://marvolin.example/"));
        return made;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_opener, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        m_opener.opened.clear();
    }

    void cleanup()
    {
        KorvantiColors::MacOS::setDarkModeOverride(std::nullopt);
        if (QPointer<windowAbout> window = windowAbout::instance(facts()))
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The texts the window opens with; the year always has four digits.
    void texts()
    {
        windowAbout *window = windowAbout::instance(facts());
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(406, 286));
        QCOMPARE(window->labelName()->text(), QStringLiteral("Marvolin"));
        QCOMPARE(window->labelVersion()->text(), QStringLiteral("Version 1.1.1 (2026-08-21)"));
        QCOMPARE(window->labelCopyright()->text(),
                 QStringLiteral("Copyright \u00A9 Korvanti Vuduravuzozezo %1").arg(QDate::currentDate().year()));
        QCOMPARE(windowAbout::copyrightText(987), QStringLiteral("Copyright \u00A9 Korvanti Vuduravuzozezo 0987"));
        QCOMPARE(window->labelWebsite()->text(), QStringLiteral("Website"));
        QVERIFY(window->labelWebsite()->font().underline());
        QCOMPARE(window->ColoredLabel1()->text(), QStringLiteral("Licenses"));
        const QStringList captions{"Bootstrap (MIT)", "Marked.js", "DOMPurify (Apache)", "Mark.js (MIT)",
                                   "FontAwesome (CC BY 4.0)", "Ace Editor", "Prettier (MIT)"};
        for (int index = 0; index < captions.size(); ++index)
            QCOMPARE(window->link(index)->Text(), captions.at(index));
        QCOMPARE(window->link(6)->geometry(), QRect(37, 219, 166, 24));
        // Without an application image the canvas stays blank and the rest works.
        window->canvasIcon()->grab();
        QVERIFY(m_iconAsked > 0);
    }

    // Every text stands out from the window's dark ground, in the light and
    // the dark appearance alike: name, version, copyright, the website, the
    // heading and each link reach the 4.5:1 that reading needs.
    void textIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void textIsReadable()
    {
        QFETCH(bool, dark);
        KorvantiColors::MacOS::setDarkModeOverride(dark);
        windowAbout *window = windowAbout::instance(facts());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QColor ground = window->grab().toImage().pixelColor(5, 5);
        QCOMPARE(ground, KorvantiColors::fromValue(KorvantiColors::DarkBlue));
        QList<QPair<QString, QColor>> texts;
        for (QLabel *label : {window->labelName(), window->labelVersion(), window->labelCopyright(),
                              window->labelWebsite(), static_cast<QLabel *>(window->ColoredLabel1())})
            texts << qMakePair(label->text(), label->palette().color(QPalette::WindowText));
        for (int index = 0; index < windowAbout::licences().size(); ++index)
            texts << qMakePair(window->link(index)->Text(), window->link(index)->TextColor()->current());
        for (const auto &[text, colour] : std::as_const(texts)) {
            const double ratio = KorvantiColors::contrastRatio(colour, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(text).arg(ratio)));
        }
    }

    // Each link opens its licence page on a click; a press taken off the link
    // opens nothing. "Website" opens the home page wherever its press ends.
    void links()
    {
        windowAbout *window = windowAbout::instance(facts());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (int index = 0; index < windowAbout::licences().size(); ++index) {
            m_opener.opened.clear();
            QTest::mouseMove(window, window->link(index)->geometry().topLeft() + QPoint(10, 12));
            QTest::mouseClick(window->link(index), Qt::LeftButton, {}, QPoint(10, 12));
            QCOMPARE(m_opener.opened, QList<QUrl>{windowAbout::licences().at(index).page});
            QCOMPARE(m_opener.opened.first().scheme(), QStringLiteral("https"));
        }
        m_opener.opened.clear();
        QTest::mouseMove(window, window->link(0)->geometry().topLeft() + QPoint(10, 12));
        QTest::mousePress(window->link(0), Qt::LeftButton, {}, QPoint(10, 12));
        QTest::mouseRelease(window->link(0), Qt::LeftButton, {}, QPoint(300, 12));
        QVERIFY(m_opener.opened.isEmpty());

        QTest::mousePress(window->labelWebsite(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(window->labelWebsite(), Qt::LeftButton, {}, QPoint(-50, 200));
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://marvolin.example/"))});
        QVERIFY(window->isVisible());
    }

    // A click on the window hides it, and About shows the same window again;
    // Return or Escape closes it, and About builds a new one. Other keys do
    // nothing.
    void hideOrClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void hideOrClose()
    {
        QFETCH(int, key);
        QPointer<windowAbout> window = windowAbout::instance(facts());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 30));
        QVERIFY(window && !window->isVisible());
        QCOMPARE(windowAbout::instance(facts()), window.data());
        window->show();

        QTest::keyClick(window, Qt::Key_A);
        QVERIFY(window->isVisible());
        QTest::keyClick(window, Qt::Key(key));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(windowAbout::instance(facts())->isVisible());
    }
};

MARVOLIN_TEST_MAIN(TestWindowAbout)
#include "tst_windowabout.moc"
