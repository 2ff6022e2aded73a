#include "mainwindow/sidebarmodel.h"
#include "mainwindow/sidebarview.h"

#include "fakedocument.h"
#include "testenvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <deque>

namespace {

// A sidebar list 200 points wide over rows fed by stand-in documents: the
// Home row, "a.md" with a heading tree, "b.md" pinned, and an untitled one.
struct Sidebar
{
    Sidebar()
        : model({[]() { return QStringList{QStringLiteral("/d/b.md")}; }, [](const QString &, bool) {}})
        , view([](const QString &) { return QImage(); })
    {
        model.setHome(&home);
        for (const QString &path : {QStringLiteral("/d/a.md"), QStringLiteral("/d/b.md"), QString()})
            model.documentOpened(&documents.emplace_back(path));
        model.setHeadings(&documents.at(0), QJsonDocument::fromJson(R"([{"id":"top","text":"Top","children":[
            {"id":"deep","text":"Deep","children":[{"id":"deeper","text":"Deeper","children":[]}]}]}])")
                                                .array());
        model.movePinnedFirst();
        view.setModel(&model);
        view.resize(200, 400);
        view.show();
        view.setCurrentIndex(model.index(0, 0));
    }

    // The labels of the rows the list shows.
    QStringList labels() const
    {
        QStringList shown;
        for (int row = 0; row <= view.lastRow(); ++row)
            shown << view.rowAt(row).data().toString();
        return shown;
    }

    QPoint point(int row, int x) const { return QPoint(x, view.visualRect(view.rowAt(row)).center().y()); }

    FakeDocument home{QStringLiteral("/tmp/home.md"), false};
    std::deque<FakeDocument> documents;
    SidebarModel model;
    SidebarView view;
};

} // namespace

// The sidebar list without a window: which rows it shows, and what it tells
// its owner of presses, menus and drops.
class TestSidebarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows are counted as shown: an expanded row's headings follow it. A
    // collapsed row forgets what was expanded beneath it and takes the
    // selection from a heading row under it.
    void shownRows()
    {
        Sidebar sidebar;
        QCOMPARE(sidebar.labels(), (QStringList{"Home", "b.md", "a.md", "Untitled Document"}));
        const QModelIndex a = sidebar.view.rowAt(2);
        sidebar.view.expand(a);
        sidebar.view.expand(sidebar.view.rowAt(3));
        QCOMPARE(sidebar.labels(), (QStringList{"Home", "b.md", "a.md", "Top", "Deep", "Untitled Document"}));
        const QModelIndex deep = sidebar.view.rowAt(4);
        QCOMPARE(sidebar.view.rowOf(deep), 4);
        QVERIFY(!sidebar.view.rowAt(6).isValid());
        QVERIFY(!sidebar.view.rowAt(-1).isValid());

        QSignalSpy selected(&sidebar.view, &SidebarView::rowSelected);
        sidebar.view.setCurrentIndex(deep);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(sidebar.view.selectedIndex(), deep);
        sidebar.view.collapse(a);
        QCOMPARE(sidebar.view.rowOf(deep), -1);
        QCOMPARE(sidebar.view.selectedIndex(), a);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first().toModelIndex(), a);
        sidebar.view.expand(a);
        QCOMPARE(sidebar.labels(), (QStringList{"Home", "b.md", "a.md", "Top", "Untitled Document"}));
    }

    // The whole heading tree that follows a first screen's keeps what the
    // reader expanded and selected in the meantime; another tree starts
    // over (the row's heading rows are made anew, collapsed).
    void wholeTreeAfterTheFirstScreens()
    {
        Sidebar sidebar;
        const FakeDocument *a = &sidebar.documents.at(0);
        const auto json = [](const char *text) { return QJsonDocument::fromJson(text).array(); };
        const QJsonArray first = json(R"([{"level":1,"id":"top","text":"Top","children":[
            {"level":2,"id":"one","text":"One","children":[{"level":3,"id":"deep","text":"Deep","children":[]}]}]}])");
        const QJsonArray whole = json(R"([{"level":1,"id":"top","text":"Top","children":[
            {"level":2,"id":"one","text":"One","children":[{"level":3,"id":"deep","text":"Deep","children":[]},
                {"level":3,"id":"deeper","text":"Deeper","children":[]}]},
            {"level":2,"id":"two","text":"Two","children":[]}]},{"level":1,"id":"end","text":"End","children":[]}])");
        sidebar.model.setHeadings(a, first, false);
        const auto expandAll = [&]() {
            for (int row = 2; row < 5; ++row)
                sidebar.view.expand(sidebar.view.rowAt(row));
        };
        expandAll();
        sidebar.view.setCurrentIndex(sidebar.view.rowAt(5));
        QCOMPARE(sidebar.labels(), (QStringList{"Home", "b.md", "a.md", "Top", "One", "Deep", "Untitled Document"}));
        QVERIFY(sidebar.model.keepsHeadingRows(a, whole));
        sidebar.model.setHeadings(a, whole, true);
        QCOMPARE(sidebar.labels(), (QStringList{"Home", "b.md", "a.md", "Top", "One", "Deep", "Deeper", "Two", "End",
                                                "Untitled Document"}));
        QCOMPARE(sidebar.view.selectedIndex().data().toString(), QStringLiteral("Deep"));
        QCOMPARE(sidebar.view.rowAt(5).data(SidebarModel::CellTagRole).toJsonObject().value("id").toString(), QStringLiteral("deep"));
        QCOMPARE(sidebar.view.rowAt(4).data(SidebarModel::CellTagRole).toJsonObject().value("children").toArray().size(), 2);

        // A whole tree goes on from no tree; nor does a first screen's that
        // differs.
        QVERIFY(!sidebar.model.keepsHeadingRows(a, first));
        sidebar.model.setHeadings(a, first, false);
        QVERIFY(!sidebar.model.keepsHeadingRows(a, json(R"([{"level":1,"id":"top","text":"Other","children":[]}])")));
    }

    // A press on a document row's pin or close icon acts instead of
    // selecting; anywhere else on a row it selects, and below the rows it
    // does nothing. The Home row and heading rows have no icons; a pinned
    // row has no close box.
    void presses_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("button");
        QTest::newRow("pin of a row") << 2 << 166 << "pin a.md" << int(Qt::LeftButton);
        QTest::newRow("close box of a row") << 2 << 188 << "close a.md" << int(Qt::LeftButton);
        QTest::newRow("between the icons") << 2 << 178 << "selects a.md" << int(Qt::LeftButton);
        QTest::newRow("close box of an untitled row") << 4 << 188 << "close Untitled Document" << int(Qt::LeftButton);
        QTest::newRow("pin of a pinned row, where the close box would be") << 1 << 188 << "pin b.md" << int(Qt::LeftButton);
        QTest::newRow("left of a pinned row's pin") << 1 << 166 << "selects b.md" << int(Qt::LeftButton);
        QTest::newRow("the Home row") << 0 << 188 << "selects Home" << int(Qt::LeftButton);
        QTest::newRow("a heading row") << 3 << 188 << "selects Top" << int(Qt::LeftButton);
        QTest::newRow("below the rows") << 9 << 50 << "selects Home" << int(Qt::LeftButton);
        // The context menu's press leaves the selection where it was.
        QTest::newRow("right button on a row") << 2 << 50 << "selects Home" << int(Qt::RightButton);
        QTest::newRow("right button on a close box") << 2 << 188 << "selects Home" << int(Qt::RightButton);
    }
    void presses()
    {
        QFETCH(int, row);
        QFETCH(int, x);
        QFETCH(int, button);
        Sidebar sidebar;
        sidebar.view.expand(sidebar.view.rowAt(2));
        QCOMPARE(sidebar.view.viewport()->width(), 200);
        QString outcome;
        connect(&sidebar.view, &SidebarView::pinPressed, this,
                [&](const QModelIndex &pressed) { outcome = QStringLiteral("pin ") + pressed.data().toString(); });
        connect(&sidebar.view, &SidebarView::closePressed, this,
                [&](const QModelIndex &pressed) { outcome = QStringLiteral("close ") + pressed.data().toString(); });
        const QPoint point = row <= sidebar.view.lastRow() ? sidebar.point(row, x) : QPoint(x, 390);
        QTest::mouseClick(sidebar.view.viewport(), Qt::MouseButton(button), {}, point);
        if (outcome.isEmpty())
            outcome = QStringLiteral("selects ") + sidebar.view.selectedIndex().data().toString();
        QTEST(outcome, "outcome");
    }

    // Only document rows have a context menu.
    void contextMenus()
    {
        Sidebar sidebar;
        sidebar.view.expand(sidebar.view.rowAt(2));
        QStringList wanted;
        connect(&sidebar.view, &SidebarView::contextMenuWanted, this,
                [&](const QModelIndex &row) { wanted << row.data().toString(); });
        for (const QPoint &point : {sidebar.point(0, 50), sidebar.point(1, 50), sidebar.point(3, 50), sidebar.point(4, 50),
                                    QPoint(50, 390)}) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, sidebar.view.viewport()->mapToGlobal(point));
            QApplication::sendEvent(sidebar.view.viewport(), &event);
        }
        QCOMPARE(wanted, (QStringList{"b.md", "Untitled Document"}));
    }

    // Dropped files and folders are handed on in the drag's order (the
    // window opens the Markdown ones and tells of the others); a drag that
    // holds no local file is refused.
    void drops()
    {
        Sidebar sidebar;
        const QString docs = QDir(TestEnvironment::home()).filePath(QStringLiteral("drops"));
        const QString md = TestEnvironment::writeFile(QDir(docs).filePath(QStringLiteral("dropped.MD")), "# Dropped\n");
        const QString txt = TestEnvironment::writeFile(QDir(docs).filePath(QStringLiteral("dropped.txt")), "text\n");
        const QString folder = QFileInfo(TestEnvironment::writeFile(QDir(docs).filePath(QStringLiteral("folder/inside.md")), "")).path();
        QSignalSpy dropped(&sidebar.view, &SidebarView::filesDropped);
        const auto drag = [&sidebar](const QStringList &paths, QEvent::Type type) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString &path : paths)
                urls << QUrl::fromLocalFile(path);
            data.setUrls(urls);
            if (type == QEvent::DragEnter) {
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(sidebar.view.viewport(), &enter);
                return enter.isAccepted();
            }
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(sidebar.view.viewport(), &drop);
            return drop.isAccepted();
        };
        QVERIFY(!drag({}, QEvent::DragEnter));
        QVERIFY(drag({txt}, QEvent::DragEnter));
        QVERIFY(drag({md, txt, folder}, QEvent::DragEnter));
        QVERIFY(drag({md, txt, folder}, QEvent::Drop));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().first().toStringList(), (QStringList{md, txt, folder}));
    }
};

MARVOLIN_TEST_MAIN(TestSidebarView)
#include "tst_sidebarview.moc"
