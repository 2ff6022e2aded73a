#include "ui/tabbar/korvantitabbar.h"
#include "ui/tabbar/korvantitabbarrenderer.h"
#include "ui/tabbar/korvantitabbarstyle.h"

#include "testenvironment.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>

using Item = KorvantiTabBar::Item;
using Types = KorvantiTabBar::OverflowTypes;

namespace {

QString nameOf(const Item &item)
{
    return item ? item->Text() : QStringLiteral("none");
}

// A bar 400 x 30 in a window, with tabs "A", "B", ... of 100 points each, so
// tab i spans control x 90 i to 90 i + 100 while the strip is not scrolled. The
// bar's events are written down in order.
struct Bar
{
    QWidget window;
    KorvantiTabBar *bar = nullptr;
    QStringList events;
    int paints = 0;

    explicit Bar(int count = 4, int width = 400)
    {
        window.resize(width + 100, 80);
        bar = new KorvantiTabBar(&window);
        bar->setGeometry(0, 0, width, 30);
        for (int i = 0; i < count; ++i)
            bar->Add(tab(QString(QChar(u'A' + i))));
        QObject::connect(bar, &KorvantiTabBar::SelectionChanged, bar,
                         [this]() { events << QStringLiteral("selected ") + nameOf(bar->SelectedItem()); });
        QObject::connect(bar, &KorvantiTabBar::ItemMouseEnter, bar,
                         [this](const Item &item) { events << QStringLiteral("enter ") + nameOf(item); });
        QObject::connect(bar, &KorvantiTabBar::ItemMouseExit, bar,
                         [this](const Item &item) { events << QStringLiteral("exit ") + nameOf(item); });
        QObject::connect(bar, &KorvantiTabBar::ItemReordered, bar, [this](const Item &item, int index) {
            events << QStringLiteral("moved %1 to %2").arg(nameOf(item)).arg(index);
        });
        QObject::connect(bar, &KorvantiTabBar::opened, bar, [this]() { events << QStringLiteral("opened"); });
    }

    static Item tab(const QString &text)
    {
        auto item = std::make_shared<KorvantiTabBarItem>(text, QIcon());
        item->setWidthType(KorvantiTabBarItem::WidthTypes::Fixed);
        item->setWidth(100);
        return item;
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) && settle();
    }

    // Paints at once, so the hit tests see the current layout.
    bool settle()
    {
        bar->repaint();
        return bar->LastIndex() < 0 || bar->ItemAt(0)->bounds;
    }

    QString order() const
    {
        QString names;
        for (const Item &item : bar->stripState().items)
            names += item->Text();
        return names;
    }

    void move(QPointF pos) { QTest::mouseMove(bar, pos.toPoint()); }

    // A move onto the point, which sets the hovered tab. Qt drops a move to
    // where the pointer is already, so it comes from beside it.
    void hover(QPointF pos)
    {
        move(pos + QPointF(1, 0));
        move(pos);
    }

    // A click where `hover` put the pointer.
    void click(QPointF pos, Qt::MouseButton button = Qt::LeftButton)
    {
        hover(pos);
        QTest::mousePress(bar, button, {}, pos.toPoint());
        QTest::mouseRelease(bar, button, {}, pos.toPoint());
        settle();
        QTest::qWait(510); // keep the next click from being a double press
    }

    // A move with the left button down.
    void dragTo(QPointF pos)
    {
        QMouseEvent event(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    }

    void wheel(int angle)
    {
        const QPointF pos(200, 15);
        QWheelEvent event(pos, bar->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &event);
        settle();
    }

    int offset() const { return bar->stripState().mscrollOffset; }
};

} // namespace

class TestKorvantiTabBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUp_data()
    {
        QTest::addColumn<QString>("initialValue");
        QTest::addColumn<bool>("openingSelects");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("events");

        const QString lines = QStringLiteral("  One \n\nThree\r\n");
        const QStringList texts = {QStringLiteral("One"), QString(), QStringLiteral("Three"), QString()};
        QTest::newRow("lines") << lines << false << texts << QStringList{"opened", "selected Three"};
        QTest::newRow("opening selects") << lines << true << texts << QStringList{"opened", "selected One"};
        QTest::newRow("empty") << QString() << false << QStringList() << QStringList{"opened"};
    }

    void startUp()
    {
        QFETCH(QString, initialValue);
        QFETCH(bool, openingSelects);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, events);

        Bar f(0);
        f.bar->InitialValue = initialValue;
        f.bar->setSelectedIndex(2); // remembered until the bar opens
        f.bar->setSelectedIndex(0);
        if (openingSelects)
            QObject::connect(f.bar, &KorvantiTabBar::opened, f.bar, [&f]() { f.bar->setSelectedIndex(0); });
        QVERIFY(!f.bar->Style()); // no renderer before opening
        f.bar->ensurePolished();

        QVERIFY(f.bar->Renderer());
        for (int loop = 0; loop < 2; ++loop) { // a finished loop leaves the cursor ready for the next
            QStringList made;
            while (f.bar->MoveNext())
                made << f.bar->Value()->Text();
            QCOMPARE(made, texts);
        }
        QCOMPARE(f.events, events);
    }

    void listAndSelection()
    {
        Bar f(0);
        KorvantiTabBar &bar = *f.bar;
        const Item a = Bar::tab("a"), b = Bar::tab("b"), c = Bar::tab("c"), foreign = Bar::tab("x");

        bar.Add(nullptr);
        bar.Add(a);
        bar.AddAt(-3, b);
        bar.AddAt(9, c);
        bar.AddAt(1, nullptr);
        QCOMPARE(f.order(), QStringLiteral("bac"));
        QCOMPARE(a->mParent.data(), &bar);
        QCOMPARE(bar.ItemAt(3), Item());
        QCOMPARE(bar.ItemAt(-1), Item());
        bar.Add(a); // listed twice; Remove takes the first
        bar.Remove(a);
        QCOMPARE(f.order(), QStringLiteral("bca"));
        bar.Remove(foreign);
        QCOMPARE(f.order(), QStringLiteral("bca"));

        // Setting the selection in code asks no one; the same tab again raises nothing.
        bar.CancelSelectionChange = [](const Item &) { return true; };
        bar.setSelectedItem(c);
        bar.setSelectedItem(c);
        QCOMPARE(bar.SelectedIndex(), 1);
        bar.setSelectedItem(foreign);
        QCOMPARE(bar.SelectedIndex(), -1);
        bar.setSelectedIndex(7);
        QCOMPARE(bar.SelectedItem(), Item());
        QCOMPARE(f.events, QStringList({"selected c", "selected x", "selected none"}));
        f.events.clear();

        // Remove empties the selection aloud, RemoveAt and RemoveAll silently;
        // a removed tab lets its bar go and is forgotten as the hovered tab.
        bar.setSelectedItem(c);
        bar.setHoverItem(c);
        bar.Remove(c);
        QVERIFY(!c->mParent);
        QCOMPARE(bar.HoverItem(), Item());
        bar.setSelectedIndex(0);
        bar.RemoveAt(0);
        QCOMPARE(bar.SelectedItem(), Item());
        bar.setSelectedIndex(0);
        bar.RemoveAll();
        QCOMPARE(bar.LastIndex(), -1);
        QCOMPARE(f.events, QStringList({"selected c", "selected none", "selected b", "selected a"}));

        // A style set before the bar has a renderer is lost.
        bar.setStyle(std::make_shared<KorvantiTabBarStyle>());
        QVERIFY(!bar.Style());
        auto renderer = std::make_shared<KorvantiTabBarRenderer>();
        bar.setRenderer(renderer);
        bar.ensurePolished();
        QCOMPARE(bar.Renderer(), renderer); // a renderer set before opening stays
    }

    void tabsRepaintTheirBar()
    {
        Item kept = Bar::tab("kept");
        {
            Bar f(0);
            f.bar->Add(kept);
            QVERIFY(f.show());
            class Counter : public QObject
            {
            public:
                int paints = 0;
                bool eventFilter(QObject *, QEvent *event) override
                {
                    paints += event->type() == QEvent::Paint;
                    return false;
                }
            } counter;
            f.bar->installEventFilter(&counter);
            kept->setText(QStringLiteral("renamed"));
            QVERIFY(TestEnvironment::waitFor([&counter]() { return counter.paints > 0; }));
            QVERIFY(kept->bounds->width() == 100);

            f.bar->Remove(kept);
            QVERIFY(TestEnvironment::waitFor([&counter]() { return counter.paints > 1; }));
            const int before = counter.paints;
            kept->setHasCloseButton(true); // no longer its bar's
            QTest::qWait(100);
            QCOMPARE(counter.paints, before);
            f.bar->Add(kept);
            f.bar->removeEventFilter(&counter);
        }
        kept->setText(QStringLiteral("outlives its bar")); // the bar is gone
        QVERIFY(!kept->mParent);
    }

    void keyboardNavigation()
    {
        Bar f;
        f.bar->setAllowFocus(true);
        QVERIFY(f.show());
        f.bar->setFocus();
        QVERIFY(TestEnvironment::waitFor([&f]() { return f.bar->hasFocus(); }));

        QTest::keyClick(f.bar, Qt::Key_Left); // nothing selected: nothing left of it
        QCOMPARE(f.bar->SelectedIndex(), -1);
        QTest::keyClick(f.bar, Qt::Key_Right);
        QTest::keyClick(f.bar, Qt::Key_Down);
        QCOMPARE(f.bar->SelectedIndex(), 1);
        QTest::keyClick(f.bar, Qt::Key_Up);
        QCOMPARE(f.bar->SelectedIndex(), 0);
        QTest::keyClick(f.bar, Qt::Key_Left); // no wrapping
        QCOMPARE(f.bar->SelectedIndex(), 0);

        // A veto keeps the selection; the step starts from where the selected tab is now.
        QStringList asked;
        f.bar->CancelSelectionChange = [&asked](const Item &item) {
            asked << item->Text();
            return true;
        };
        QTest::keyClick(f.bar, Qt::Key_Right);
        QCOMPARE(f.bar->SelectedIndex(), 0);
        f.bar->CancelSelectionChange = nullptr;
        f.bar->setSelectedIndex(2);
        f.bar->RemoveAt(0);
        QTest::keyClick(f.bar, Qt::Key_Right);
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("D"));
        QTest::keyClick(f.bar, Qt::Key_Right); // the last tab stays
        QCOMPARE(asked, QStringList({"B"}));
        QCOMPARE(f.events, QStringList({"opened", "selected A", "selected B", "selected A", "selected C",
                                        "selected D"}));
    }

    void pointerHoverAndSelection()
    {
        Bar f;
        f.bar->ItemAt(1)->Tooltip = QStringLiteral("the second");
        QVERIFY(f.show());
        f.events.clear();

        f.move(QPointF(50, 15));
        f.move(QPointF(150, 29)); // any height at a tab's x
        QCOMPARE(f.bar->toolTip(), QStringLiteral("the second"));
        f.move(QPointF(390, 5));
        QCOMPARE(f.bar->toolTip(), QString());
        QCOMPARE(f.events, QStringList({"enter A", "exit A", "enter B", "exit B"}));
        f.events.clear();

        // The first click selects without asking; a click on another tab asks.
        QStringList asked;
        bool veto = true;
        f.bar->CancelSelectionChange = [&](const Item &item) {
            asked << item->Text();
            return veto;
        };
        f.click(QPointF(150, 15));
        f.click(QPointF(250, 15));
        f.click(QPointF(150, 15)); // the selected tab again: no event
        veto = false;
        f.click(QPointF(250, 15));
        f.click(QPointF(330, 15), Qt::RightButton); // a contextual click does nothing
        QCOMPARE(asked, QStringList({"C", "C"}));
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("C"));
        QCOMPARE(f.events.filter(QStringLiteral("selected")), QStringList({"selected B", "selected C"}));

        // Presses count only while the window is active.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.click(QPointF(50, 15));
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("C"));
    }

    void closing()
    {
        Bar f;
        for (const Item &item : f.bar->stripState().items)
            item->setHasCloseButton(true);
        QStringList vetoed;
        bool veto = false;
        f.bar->ItemCancelClose = [&](const Item &item) {
            vetoed << item->Text();
            return veto;
        };
        QVERIFY(f.show());
        // Each close box lies 66 to 82 into its tab, 7 to 23 down.
        const auto closeBox = [](int index) { return QPointF(90 * index + 74, 15); };

        f.bar->setSelectedIndex(1);
        f.events.clear();
        f.click(closeBox(1)); // the selected tab's right neighbour takes over
        QCOMPARE(f.order(), QStringLiteral("ACD"));
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("C"));
        veto = true;
        f.click(closeBox(1));
        QCOMPARE(f.order(), QStringLiteral("ACD"));
        veto = false;
        f.click(closeBox(0)); // an unselected tab: the selection stays
        QCOMPARE(f.order(), QStringLiteral("CD"));
        f.bar->setSelectedIndex(1);
        f.click(closeBox(1)); // the last tab: its left neighbour takes over
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("C"));
        f.click(closeBox(0)); // the only tab
        QCOMPARE(f.bar->LastIndex(), -1);
        QCOMPARE(f.bar->SelectedItem(), Item());
        QCOMPARE(vetoed, QStringList({"B", "C", "A", "D", "C"}));
        // Closed tabs get no exit event; a click beside the close box selects.
        QCOMPARE(f.events.filter(QStringLiteral("selected")),
                 QStringList({"selected C", "selected D", "selected C", "selected none"}));
        for (const char *closed : {"exit A", "exit B", "exit D"})
            QVERIFY(!f.events.contains(QLatin1String(closed)));
    }

    void dragReordering_data()
    {
        QTest::addColumn<int>("from");   // control x of the press
        QTest::addColumn<int>("to");     // control x of the release
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("vetoed");
        QTest::addColumn<bool>("leave"); // the pointer leaves the bar before the release
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("A onto C's right half") << 50 << 240 << true << false << false << "BCAD" << QStringList{"moved A to 2"};
        QTest::newRow("A onto C's left half") << 50 << 200 << true << false << false << "BACD" << QStringList{"moved A to 1"};
        QTest::newRow("A past the last tab") << 50 << 390 << true << false << false << "BCDA" << QStringList{"moved A to 3"};
        QTest::newRow("C left of the first") << 230 << -5 << true << false << false << "CABD" << QStringList{"moved C to 0"};
        QTest::newRow("D onto C's right half") << 320 << 240 << true << false << false << "ABCD" << QStringList();
        QTest::newRow("B onto its right half") << 140 << 170 << true << false << false << "ABCD" << QStringList{"moved B to 1"};
        QTest::newRow("vetoed") << 140 << 320 << true << true << false << "ABCD" << QStringList();
        QTest::newRow("left the bar") << 50 << 240 << true << false << true << "ABCD" << QStringList();
        QTest::newRow("not allowed: a click") << 140 << 240 << false << false << false << "ABCD" << QStringList{"selected B"};
    }

    void dragReordering()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, allowed);
        QFETCH(bool, vetoed);
        QFETCH(bool, leave);
        QFETCH(QString, order);
        QFETCH(QStringList, events);

        Bar f;
        f.bar->setAllowDragReordering(allowed);
        QStringList asked;
        f.bar->DisallowReorder = [&](const Item &item, const Item &target) {
            asked << nameOf(item) + QLatin1Char('>') + nameOf(target);
            return vetoed;
        };
        QVERIFY(f.show());
        f.bar->setSelectedIndex(3);
        f.events.clear();

        f.hover(QPointF(from, 15));
        QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(from, 15));
        f.dragTo(QPointF(from + (to > from ? 20 : -20), 15));
        f.settle();
        f.dragTo(QPointF(to, 15));
        f.settle(); // the dragged tab's ghost and the drop indicator
        if (leave) {
            QEvent exit(QEvent::Leave);
            QCoreApplication::sendEvent(f.bar, &exit);
            f.events.removeAll(QStringLiteral("exit A"));
        }
        QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(to, 15));

        QCOMPARE(f.order(), order);
        QCOMPARE(f.events.filter(QRegularExpression(QStringLiteral("^(moved|selected)"))), events);
        QCOMPARE(nameOf(f.bar->SelectedItem()), allowed ? QStringLiteral("D") : QStringLiteral("B"));
        if (vetoed)
            QVERIFY(asked.contains(QStringLiteral("B>D")));
        QCOMPARE(f.bar->stripState().dragStart, std::optional<QPointF>());
    }

    void overflowScrolling()
    {
        Bar f(10); // a strip 910 wide
        f.bar->setSelectedIndex(9); // scrolled into view once laid out
        QVERIFY(f.show());
        QCOMPARE(f.offset(), 400 - 910);
        f.bar->setSelectedIndex(0);
        QCOMPARE(f.offset(), 0);

        // Each notch toward the user moves 10 toward the last tab.
        f.wheel(-360);
        QCOMPARE(f.offset(), -30);
        f.wheel(600);
        QCOMPARE(f.offset(), 0);
        f.wheel(-40); // a fine wheel adds up to a notch
        f.wheel(-40);
        QCOMPARE(f.offset(), 0);
        f.wheel(-40);
        QCOMPARE(f.offset(), -10);
        f.bar->AllowMouseWheelScrolling = false;
        f.wheel(-1200);
        QCOMPARE(f.offset(), -10);
        f.bar->AllowMouseWheelScrolling = true;

        // Buttons at both ends, one step a tenth of the control's width.
        f.bar->resize(305, 30);
        f.bar->setOverflowType(Types::ButtonsSplit);
        f.settle();
        f.wheel(-1080);
        QCOMPARE(f.offset(), -100);
        QVERIFY(TestEnvironment::waitFor([&f]() { return f.bar->stripState().drawingArea == QRectF(20, 0, 265, 30); }));
        f.click(QPointF(10, 15));
        QCOMPARE(f.offset(), -69); // -100 + 30.5, truncated
        // Released away from the button, the press still scrolls.
        f.hover(QPointF(295, 15));
        QVERIFY(f.bar->stripState().hoverOverflowRight);
        QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(295, 15));
        f.dragTo(QPointF(150, 15));
        QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(150, 15));
        QCOMPARE(f.offset(), -99);
        QCOMPARE(nameOf(f.bar->SelectedItem()), QStringLiteral("A")); // the button, not the tab under it

        // At the far end the right button goes, the drawing area moves, and
        // the offset is clamped again to the new area.
        f.wheel(-12000);
        QVERIFY(TestEnvironment::waitFor([&f]() {
            const auto &area = f.bar->stripState().drawingArea;
            return area && -f.offset() + area->width() == 910;
        }));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiTabBar)
#include "tst_korvantitabbar.moc"
