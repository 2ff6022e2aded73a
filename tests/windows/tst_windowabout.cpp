#include "ui/controls/korvantilink.h"
#include "ui/foundation/coloredlabel.h"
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
        made.built = QDateTime::fromSecsSinceEpoch(1787329652, QTimeZone::utc());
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
        QCOMPARE(window->labelVersion()->text(), QStringLiteral("Version 1.1.1 (%1)")
                                                     .arg(facts().built.toLocalTime().date().toString(Qt::ISODate)));
        QCOMPARE(window->labelCopyright()->text(), windowAbout::copyrightText(QDate::currentDate().year()));
        QVERIFY(windowAbout::copyrightText(987).endsWith(QLatin1String(" 0987")));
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
