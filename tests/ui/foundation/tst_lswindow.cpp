/*
 * Tests how lsWindow stores its bounds in the settings and restores them when it opens, and how
 * lsContainer offers the same methods for a child widget. A record is a JSON text under
 * "windowPosition" plus the window's settings name. On opening, a usable record sets the bounds
 * and otherwise the window is centred; later moves and resizes are written after a settling delay,
 * or at once on closing. The tests share one SettingsProvider, so its file is removed before each
 * of them. Most tests seed or read a record, show a window and wait until the stored text changes.
 */
#include "platform/settingsprovider.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/lscontainer.h"
#include "ui/foundation/lswindow.h"

#include "testenvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

class Window : public lsWindow
{
public:
    explicit Window(const QString &name)
    {
        // The name is set before the window is shown, because it selects the record that opening
        // looks up.
        setWindowSettingsName(name);
        resize(300, 200);
        label = new ColoredLabel(QStringLiteral("Hello"), this);
        connect(label, &ColoredLabel::opened, this, [this]() { events << QStringLiteral("label opened"); });
    }

    QStringList events;
    QSize sizeAtOpening;
    ColoredLabel *label = nullptr;

protected:
    void Opening() override
    {
        events << QStringLiteral("Opening");
        // A default QSize is invalid, so tests that leave sizeAtOpening alone keep the 300x200
        // from the constructor.
        if (sizeAtOpening.isValid())
            resize(sizeAtOpening);
    }
    void Resized() override
    {
        // The record on disk still holds the size from before this resize.
        events << QStringLiteral("Resized %1 saved %2")
                      .arg(width())
                      .arg(SettingsProvider::instance()->Lookup(QStringLiteral("windowPosition") + WindowSettingsName(),
                                                               QStringLiteral("{}")));
    }
};

QJsonObject record(const QString &name)
{
    // A missing key or text that does not parse as an object gives an empty object, whose members
    // read as 0 or false. Polling code can therefore ask for a member before the first save.
    return QJsonDocument::fromJson(SettingsProvider::instance()
                                       ->Lookup(QStringLiteral("windowPosition") + name, QStringLiteral("{}"))
                                       .toUtf8())
        .object();
}

QRect centred(QSize size)
{
    // This is the whole screen, not the part left free by panels. On a 1920x1080 screen at the
    // origin, 300x200 lands at (810, 440).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(QPoint(screen.left() + (screen.width() - size.width()) / 2,
                        screen.top() + (screen.height() - size.height()) / 2),
                 size);
}

} // namespace

class TestLsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and again before each row of a data-driven one,
    // so no record carries over.
    void init() { QFile::remove(SettingsProvider::instance()->path()); }

    void namedWindowRemembersItsBounds()
    {
        {
            Window window(QStringLiteral("MainWindow"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.geometry(), centred(QSize(300, 200))); // no record yet
            // The label's opened signal comes before the window's own Opening, so a window can
            // count on its children being open there.
            QCOMPARE(window.events.mid(0, 2), QStringList({"label opened", "Opening"}));

            window.setGeometry(40, 50, 320, 240);
            // Both members are awaited because the move and the resize may arrive as separate
            // events.
            QVERIFY(TestEnvironment::waitFor([]() { return record(QStringLiteral("MainWindow")).value("width").toInt() == 320; }));
            QVERIFY(TestEnvironment::waitFor([]() { return record(QStringLiteral("MainWindow")).value("left").toInt() == 40; }));
        }
        QFile file(SettingsProvider::instance()->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
        // The raw text is compared, since parsing it would hide a change in the order or spelling
        // of the members.
        QCOMPARE(all.value("windowPositionMainWindow").toString(),
                 QStringLiteral("{\"isMaximized\":false,\"left\":40,\"top\":50,\"width\":320,\"height\":240}"));

        // A new window of the same name must take its bounds from the record alone; the
        // constructor's 300x200 gives way to 320x240.
        Window again(QStringLiteral("MainWindow"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.geometry(), QRect(40, 50, 320, 240));
        QVERIFY(!again.isSettingWindowBounds());
    }

    // A drag writes the settings file once, when the window comes to rest,
    // with the bounds it came to rest at.
    void boundsAreWrittenOnceSettled()
    {
        Window window(QStringLiteral("MainWindow"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the save caused by opening finish first; otherwise it could land later and be
        // mistaken for one made by the drag.
        QTest::qWait(lsWindow::boundsSettleMs * 2);
        const QString before = SettingsProvider::instance()->Lookup(QStringLiteral("windowPositionMainWindow"), QString());
        // The loop never returns to the event loop, so a delayed write has no chance to run and
        // the stored text must be unchanged. The last step leaves left at 10 + 20 = 30 and width
        // at 300 + 20 = 320, the values expected below.
        for (int step = 1; step <= 20; ++step)
            window.setGeometry(10 + step, 20 + step, 300 + step, 200);
        QCOMPARE(SettingsProvider::instance()->Lookup(QStringLiteral("windowPositionMainWindow"), QString()), before);
        QVERIFY(TestEnvironment::waitFor([]() { return record(QStringLiteral("MainWindow")).value("width").toInt() == 320; }));
        QCOMPARE(record(QStringLiteral("MainWindow")).value("left").toInt(), 30);

        // Closing at once still stores where the window was.
        window.setGeometry(70, 80, 320, 200);
        window.close();
        // Read without waiting: closing must write the pending bounds itself, before the settling
        // delay is over.
        QCOMPARE(record(QStringLiteral("MainWindow")).value("left").toInt(), 70);
    }

    void resizedComesBeforeTheSave()
    {
        Window window(QStringLiteral("AIAgent"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.events.clear();
        window.resize(350, 200);
        QVERIFY(TestEnvironment::waitFor([&window]() { return !window.events.isEmpty(); }));
        QVERIFY2(window.events.first().startsWith(QStringLiteral("Resized 350 saved {")), qPrintable(window.events.first()));
        // Only the part after "saved" is searched, because the part before it holds the new width
        // of 350.
        QVERIFY(!window.events.first().section(QStringLiteral("saved"), 1).contains(QStringLiteral("350")));
        QVERIFY(TestEnvironment::waitFor([]() { return record(QStringLiteral("AIAgent")).value("width").toInt() == 350; }));
    }

    void maximisedRecordRestoresThenMaximises()
    {
        SettingsProvider::instance()->setValue(
            QStringLiteral("windowPositionMainWindow"),
            QStringLiteral("{\"isMaximized\":true,\"left\":30,\"top\":40,\"width\":300,\"height\":200}"));
        Window window(QStringLiteral("MainWindow"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowState().testFlag(Qt::WindowMaximized));
        // The stored bounds become the normal geometry, the one the window returns to when it is
        // no longer maximised, so they have to be applied before maximising.
        QCOMPARE(window.normalGeometry(), QRect(30, 40, 300, 200));
        // Saves that follow keep saying it is maximised.
        QVERIFY(TestEnvironment::waitFor([]() { return record(QStringLiteral("MainWindow")).value("isMaximized").toBool(); }));
    }

    // Windows that do not remember their bounds: unnamed, remembering off, and
    // a record that is not one the program writes.
    void unrememberedWindowsAreCentred_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("remember");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("writes");
        // A well-formed record at (5, 6), so a window that wrongly used it would not end up
        // centred.
        const QString good = QStringLiteral("{\"isMaximized\":false,\"left\":5,\"top\":6,\"width\":300,\"height\":200}");
        QTest::newRow("unnamed") << QString() << QString() << good << false;
        QTest::newRow("remembering off") << QStringLiteral("MainWindow") << QStringLiteral("False") << good << false;
        QTest::newRow("remembering off, any case") << QStringLiteral("MainWindow") << QStringLiteral("fALSE") << good << false;
        // An unusable record is ignored on opening but does not switch remembering off, so the
        // next move replaces it. That is why writes is true for this row and the next.
        QTest::newRow("not an object") << QStringLiteral("MainWindow") << QString() << QStringLiteral("[1,2]") << true;
        QTest::newRow("member missing") << QStringLiteral("MainWindow") << QString()
                                        << QStringLiteral("{\"left\":5,\"top\":6,\"width\":300}") << true;
    }

    void unrememberedWindowsAreCentred()
    {
        QFETCH(QString, name);
        QFETCH(QString, remember);
        QFETCH(QString, stored);
        QFETCH(bool, writes);
        SettingsProvider *settings = SettingsProvider::instance();
        // An empty value leaves the setting absent, which tests the default: bounds are
        // remembered.
        if (!remember.isEmpty())
            settings->setValue(QStringLiteral("rememberWindowPosition"), remember);
        settings->setValue(QStringLiteral("windowPositionMainWindow"), stored);

        Window window(name);
        window.sizeAtOpening = QSize(260, 180); // the check sees the size set while opening
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Centring uses the 260x180 set in Opening, not the earlier 300x200, so it must take place
        // after that hook.
        QCOMPARE(window.geometry(), centred(QSize(260, 180)));
        window.move(10, 20);
        // A write comes once the window has rested; no write can only be
        // given the time one would take.
        if (writes)
            QVERIFY(TestEnvironment::waitFor([&]() { return settings->Lookup(QStringLiteral("windowPositionMainWindow"), QString()) != stored; }));
        else
            QTest::qWait(lsWindow::boundsSettleMs * 2);
        // Compares whole texts: where nothing may be written, the seeded record has to survive the
        // move exactly.
        QCOMPARE(settings->Lookup(QStringLiteral("windowPositionMainWindow"), QString()) != stored, writes);
        QVERIFY(!window.isMaximizing());
    }

    void backgroundIsWindowBlue()
    {
        lsWindow window;
        window.resize(100, 80);
        auto *container = new lsContainer(&window);
        container->setGeometry(10, 10, 40, 40);
        int containerOpened = 0;
        connect(container, &lsContainer::opened, this, [&containerOpened]() { ++containerOpened; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage picture = window.grab().toImage();
        const QColor blue(0x03, 0x3C, 0x73);
        // This point near the lower right corner lies outside the container, which ends at 50, 50;
        // the next one lies inside it. The grabbed image is in device pixels, so (20, 20) is
        // scaled by the pixel ratio.
        QCOMPARE(picture.pixelColor(picture.width() - 5, picture.height() - 5), blue);
        QCOMPARE(picture.pixelColor(QPoint(20, 20) * picture.devicePixelRatio()), blue);
        QCOMPARE(containerOpened, 1);
    }

    // A container carries the window's bounds methods, applied to its own
    // bounds; it saves only when asked to.
    void containerBoundsMethods()
    {
        lsWindow window;
        window.resize(200, 150);
        auto *container = new lsContainer(&window);
        container->setGeometry(10, 20, 40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        container->updateWindowSettings(); // unnamed
        QCOMPARE(record(QStringLiteral("Pane")), QJsonObject());

        container->setWindowSettingsName(QStringLiteral("Pane"));
        // Setting a name makes saving possible but does not start it, unlike a window, where a
        // move leads to a write.
        container->move(12, 22);
        QCOMPARE(record(QStringLiteral("Pane")), QJsonObject()); // moving saves nothing by itself
        container->updateWindowSettings();
        QCOMPARE(SettingsProvider::instance()->Lookup(QStringLiteral("windowPositionPane"), QString()),
                 QStringLiteral("{\"isMaximized\":false,\"left\":12,\"top\":22,\"width\":40,\"height\":30}"));
        QVERIFY(!container->isMaximizing());
        QVERIFY(!container->isSettingWindowBounds());

        SettingsProvider::instance()->setValue(QStringLiteral("rememberWindowPosition"), QStringLiteral("False"));
        container->move(14, 24);
        container->updateWindowSettings();
        // With remembering off even an explicit save does nothing, so the record keeps 12 although
        // the container is now at 14.
        QCOMPARE(record(QStringLiteral("Pane")).value("left").toInt(), 12);

        container->moveToNearestDisplay(false); // inside a screen: stays
        QCOMPARE(container->geometry(), QRect(14, 24, 40, 30));
        // True forces centring even when the bounds are already on a screen. The screen's
        // coordinates are applied unchanged to the container's position in its parent: on a
        // 1920x1080 screen at the origin, 40x30 goes to (940, 525).
        container->moveToNearestDisplay(true);
        QCOMPARE(container->geometry(), centred(QSize(40, 30)));
    }

    void showModalReturnsWhenClosed()
    {
        lsWindow dialog;
        dialog.resize(100, 80);
        // ShowModal blocks until the window closes, so the close has to be scheduled beforehand;
        // the timer then fires inside the modal loop.
        QTimer::singleShot(50, &dialog, [&dialog]() {
            QVERIFY(dialog.isModal());
            dialog.close();
        });
        dialog.ShowModal();
        QVERIFY(!dialog.isVisible());

        // With WA_DeleteOnClose, closing also deletes the window, and ShowModal still has to
        // return. Qt defers that deletion to the event loop, so the test waits for the QPointer to
        // become null.
        QPointer<lsWindow> deleted = new lsWindow;
        deleted->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(50, deleted, [&deleted]() { deleted->close(); });
        deleted->ShowModal();
        QVERIFY(TestEnvironment::waitFor([&deleted]() { return deleted.isNull(); }));
    }
};

MARVOLIN_TEST_MAIN(TestLsWindow)
#include "tst_lswindow.moc"
