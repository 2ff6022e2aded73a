/*
 * Feeds the sidebar's item model with document events and compares its rows, read through roles,
 * with lists of indented text. The Sidebar fixture joins the model to documents and pins kept in
 * memory, with an item-model tester attached, so an event sent in a test is also checked for
 * correct model signals. Model and fixture share the pin list through two callbacks, which lets a
 * test change it without the model's knowledge and count the writes. Pinning marks a row without
 * moving it, so a test calls movePinnedFirst() before it expects pinned rows on top.
 */
#include "mainwindow/sidebarmodel.h"

#include "fakedocument.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <deque>

using SidebarRows::Kind;

namespace {

// Pinned files kept in memory, with the writes counted.
struct MemoryPins
{
    // Most recently pinned first, which is also the order expected of the pinned rows.
    QStringList files;
    // Raised by each call of the write callback, even one that leaves the list as it was, so a
    // needless write shows in the count.
    int writes = 0;

    SidebarModel::PinStore store()
    {
        // Both callbacks hold this object's address, so it must stay in place and outlive the
        // model that is given the store.
        return {[this]() { return files; },
                [this](const QString &path, bool pinned) {
                    ++writes;
                    // Removing the path first keeps it from being listed twice: pinning b in [a,
                    // b] gives [b, a], and unpinning it gives [a].
                    files.removeAll(path);
                    if (pinned)
                        files.prepend(path);
                }};
    }
};

// The sidebar rows with a checker that fails the test on any breach of the
// item-model rules, and the documents it was fed.
struct Sidebar
{
    explicit Sidebar(const QStringList &pinned = {})
    {
        // Filled before the model is made, because the model reads the pins at that moment; set
        // later, they would go unseen until refreshPins().
        pins.files = pinned;
        model = std::make_unique<SidebarModel>(pins.store());
        // Attached ahead of setHome(), so that this first change to the model is watched too.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setHome(&home);
    }

    FakeDocument *open(const QString &path)
    {
        documents.emplace_back(path);
        model->documentOpened(&documents.back());
        return &documents.back();
    }

    // Every row, nested rows indented, with "*" for a pinned document and
    // "~" for one with unsaved edits.
    QStringList rows(const QModelIndex &parent = {}, const QString &indent = {}) const
    {
        QStringList described;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            QString line = indent + index.data().toString();
            if (index.data(SidebarModel::PinnedRole).toBool())
                line += QStringLiteral(" *");
            if (index.data(SidebarModel::ChangedRole).toBool())
                line += QStringLiteral(" ~");
            // The row comes first, then everything beneath it, found by calling rows() again with
            // this row as the parent. A heading directly under a document is indented by two
            // spaces, its child by four.
            described << line << rows(index, indent + QStringLiteral("  "));
        }
        return described;
    }

    // The order of these members matters: they are destroyed from last to first, so the tester
    // goes before the model it watches, and the model before the documents and pins it refers to.
    MemoryPins pins;
    FakeDocument home{QStringLiteral("/tmp/home.md"), false};
    // A deque, because growing at the end leaves its elements where they are; the model is given
    // their addresses, and a vector could move them.
    std::deque<FakeDocument> documents;
    std::unique_ptr<SidebarModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Text that does not parse, or is no JSON array, gives an empty array, so a typing slip in a tree
// looks like a document without headings.
QJsonArray headings(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

// The sidebar's rows without a window: fed by document events, read by roles.
class TestSidebarModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The Home row, then the documents in the order they opened; once
    // ordered, the pinned ones first, in the order of the pinned files.
    void rows_data()
    {
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("the Home row alone") << QStringList() << QStringList() << QStringList{"Home"};
        QTest::newRow("documents in opening order")
            << QStringList{"/d/a.md", "/d/guide/index.md", ""} << QStringList()
            << QStringList{"Home", "a.md", "guide \u203A index.md", "Untitled Document"};
        QTest::newRow("pinned first, the most recently pinned first")
            << QStringList{"/d/a.md", "/d/b.md", "/d/c.md"} << QStringList{"/d/c.md", "/d/a.md"}
            << QStringList{"Home", "c.md *", "a.md *", "b.md"};
        // The repeated pin yields one row, and the pin of a file that is not open yields none.
        QTest::newRow("a file pinned twice, and one not open")
            << QStringList{"/d/a.md", "/d/b.md"} << QStringList{"/d/b.md", "/d/x.md", "/d/b.md"}
            << QStringList{"Home", "b.md *", "a.md"};
        // An untitled document's path is empty, so an empty entry in the pin list must not count
        // as a match for it.
        QTest::newRow("an untitled document is never pinned") << QStringList{""} << QStringList{""}
                                                              << QStringList{"Home", "Untitled Document"};
#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
        // Left out on macOS and Windows, whose file systems usually take both spellings for the
        // same file.
        QTest::newRow("letter case names another file") << QStringList{"/d/a.md"} << QStringList{"/d/A.md"}
                                                        << QStringList{"Home", "a.md"};
#endif
    }

    void rows()
    {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, pinned);
        Sidebar sidebar(pinned);
        for (const QString &path : opened)
            sidebar.documents.emplace_back(path);
        // By reference, since the model gets the address of the stored document, and the same
        // address is expected back from RowTagRole below.
        for (FakeDocument &document : sidebar.documents)
            sidebar.model->documentOpened(&document);
        // Called for every table row; without pins it has to leave the opening order alone.
        sidebar.model->movePinnedFirst();
        QTEST(sidebar.rows(), "rows");

        const QModelIndex home = sidebar.model->index(0, 0);
        QCOMPARE(SidebarModel::rowState(home).kind, Kind::Home);
        QCOMPARE(home.data(SidebarModel::RowTagRole).value<DocumentInterface *>(), &sidebar.home);
        QVERIFY(!sidebar.model->hasChildren(home));
        for (FakeDocument &document : sidebar.documents) {
            const QModelIndex row = sidebar.model->indexOf(&document);
            QCOMPARE(SidebarModel::rowState(row).kind, Kind::Document);
            QCOMPARE(row.data(SidebarModel::RowTagRole).value<DocumentInterface *>(), &document);
            // Expandable before any heading was reported, and holding none.
            QVERIFY(sidebar.model->hasChildren(row));
            QCOMPARE(sidebar.model->rowCount(row), 0);
            // No valid tag means that no tree was reported yet. A reported tree that is empty
            // gives a valid one, as headingRows() checks at its end.
            QVERIFY(!row.data(SidebarModel::CellTagRole).isValid());
        }
    }

    // A row follows its document's events, and only changes when what it
    // shows changes.
    void documentEvents()
    {
        // No open document has this path at first; the pin takes effect once the untitled document
        // is saved under it.
        Sidebar sidebar({QStringLiteral("/d/guide/index.md")});
        FakeDocument *untitled = sidebar.open(QString());
        FakeDocument *other = sidebar.open(QStringLiteral("/d/other.md"));
        QSignalSpy changes(sidebar.model.get(), &QAbstractItemModel::dataChanged);

        // The event carries no value, so the document's state is set before the model is told. The
        // second event finds the row already showing the change and must stay silent, which leaves
        // one signal.
        untitled->changed = true;
        sidebar.model->documentModifiedChanged(untitled);
        sidebar.model->documentModifiedChanged(untitled);
        QCOMPARE(changes.size(), 1);
        // The signal's third argument lists the changed roles; an empty list would tell views that
        // any role may have changed.
        QCOMPARE(changes.first().at(2).value<QList<int>>(), QList<int>{SidebarModel::ChangedRole});
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "Untitled Document ~", "other.md"}));

        // Saved under a pinned name: the row takes the name and the pin.
        untitled->setPath(QStringLiteral("/d/guide/index.md"));
        untitled->changed = false;
        sidebar.model->documentRenamed(untitled);
        sidebar.model->documentModifiedChanged(untitled);
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "guide \u203A index.md *", "other.md"}));

        // The Home document is replaced on its row.
        FakeDocument moved(QStringLiteral("/tmp/moved/home.md"), false);
        sidebar.model->setHome(&moved);
        QCOMPARE(sidebar.model->documents(), (QList<DocumentInterface *>{&moved, untitled, other}));

        sidebar.model->documentClosed(untitled);
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "other.md"}));
        // What comes for a closed document changes nothing.
        changes.clear();
        // The document object still exists in the deque, so the model has to notice from its own
        // rows that this one is gone.
        sidebar.model->documentClosed(untitled);
        sidebar.model->documentModifiedChanged(untitled);
        sidebar.model->documentRenamed(untitled);
        sidebar.model->setHeadings(untitled, headings(R"([{"id":"a","text":"A","children":[]}])"));
        QVERIFY(changes.isEmpty());
        // A row that came back would not show in dataChanged, hence the lookup and the row count,
        // which is Home and other.md.
        QVERIFY(!sidebar.model->indexOf(untitled).isValid());
        QCOMPARE(sidebar.model->rowCount(), 2);
    }

    // The heading tree a document reports becomes its heading rows; the
    // same tree again is no change, a change of letter case is one.
    void headingRows()
    {
        Sidebar sidebar;
        FakeDocument *document = sidebar.open(QStringLiteral("/d/outline.md"));
        // With no tree reported yet, an empty one counts as no difference.
        QVERIFY(!sidebar.model->headingsDiffer(document, {}));

        // Two headings share the text "Deep" and differ in their id, so mixing up their rows would
        // show in the tags checked below.
        const QJsonArray tree = headings(R"([{"level":1,"id":"top","text":"Top","children":[
            {"level":2,"id":"deep","text":"Deep","children":[{"level":3,"id":"deeper","text":"Deeper","children":[]}]},
            {"level":2,"id":"deep-1","text":"Deep","children":[]}]}])");
        QVERIFY(sidebar.model->headingsDiffer(document, tree));
        sidebar.model->setHeadings(document, tree);
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "outline.md", "  Top", "    Deep", "      Deeper", "    Deep"}));
        QCOMPARE(sidebar.model->indexOf(document).data(SidebarModel::CellTagRole).toJsonArray(), tree);

        // These indexes belong to the tree just set and are not used after the next setHeadings(),
        // which may make the heading rows anew.
        const QModelIndex top = sidebar.model->index(0, 0, sidebar.model->indexOf(document));
        const QModelIndex deep = sidebar.model->index(0, 0, top);
        const QModelIndex second = sidebar.model->index(1, 0, top);
        QCOMPARE(SidebarModel::rowState(deep).kind, Kind::Heading);
        QCOMPARE(deep.data(SidebarModel::RowTagRole).toString(), QStringLiteral("deep"));
        QCOMPARE(second.data(SidebarModel::RowTagRole).toString(), QStringLiteral("deep-1"));
        // A heading's cell tag is its own JSON object with its children inside, while a document's
        // is the whole array.
        QCOMPARE(deep.data(SidebarModel::CellTagRole).toJsonObject(), tree.first()["children"][0].toObject());
        // Unlike a document row, a heading is expandable only with headings beneath it: the first
        // "Deep" holds "Deeper", the second has an empty children array.
        QVERIFY(deep.data(SidebarModel::ExpandableRole).toBool() && sidebar.model->hasChildren(deep));
        QVERIFY(!second.data(SidebarModel::ExpandableRole).toBool() && !sidebar.model->hasChildren(second));
        // Asked with "Deeper", three levels below the document's row; an invalid index belongs to
        // no document and gives null.
        QCOMPARE(sidebar.model->documentOf(sidebar.model->index(0, 0, deep)), document);
        QCOMPARE(sidebar.model->documentOf(sidebar.model->index(0, 0)), &sidebar.home);
        QCOMPARE(sidebar.model->documentOf({}), nullptr);

        // Written out and parsed again, the tree is a separate object with equal content, which
        // must not count as a difference.
        QVERIFY(!sidebar.model->headingsDiffer(document, headings(QJsonDocument(tree).toJson())));
        // The capital T confines the replacement to the heading's text, as its id is "top"
        // already.
        const QJsonArray lower = headings(QJsonDocument(tree).toJson().replace("\"Top\"", "\"top\""));
        QVERIFY(sidebar.model->headingsDiffer(document, lower));
        sidebar.model->setHeadings(document, lower);
        QCOMPARE(sidebar.rows().at(2), QStringLiteral("  top"));

        // The last heading deleted: the tree is empty, and stored.
        QVERIFY(sidebar.model->headingsDiffer(document, {}));
        sidebar.model->setHeadings(document, {});
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "outline.md"}));
        QVERIFY(sidebar.model->indexOf(document).data(SidebarModel::CellTagRole).isValid());
        QVERIFY(sidebar.model->hasChildren(sidebar.model->indexOf(document)));
    }

    // Pins are read when the model is made or asked to read them again, and
    // written only when a pin changes; the rows move only when ordered.
    void pins()
    {
        Sidebar sidebar;
        FakeDocument *a = sidebar.open(QStringLiteral("/d/a.md"));
        FakeDocument *b = sidebar.open(QStringLiteral("/d/b.md"));
        FakeDocument *untitled = sidebar.open(QString());

        // Five calls, one write: b is pinned once, pinning it again and unpinning a change
        // nothing, and neither an untitled document nor Home can be pinned.
        sidebar.model->setPinned(b, true);
        sidebar.model->setPinned(b, true);
        sidebar.model->setPinned(untitled, true);
        sidebar.model->setPinned(&sidebar.home, true);
        sidebar.model->setPinned(a, false);
        QCOMPARE(sidebar.pins.writes, 1);
        // The star appears at once, but b.md keeps its place until the rows are ordered.
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "a.md", "b.md *", "Untitled Document"}));
        sidebar.model->movePinnedFirst();
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "b.md *", "a.md", "Untitled Document"}));

        // Changed elsewhere: seen once the model reads them again.
        sidebar.pins.files = QStringList{QStringLiteral("/d/a.md")};
        // The list was replaced without the write callback, so the model still shows its old pins,
        // and the write count at the end must still be 1.
        QCOMPARE(sidebar.rows().at(1), QStringLiteral("b.md *"));
        QSignalSpy changes(sidebar.model.get(), &QAbstractItemModel::dataChanged);
        sidebar.model->refreshPins();
        // One signal for a.md gaining its pin and one for b.md losing it.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(sidebar.model->pinnedFiles(), QStringList{"/d/a.md"});
        QVERIFY(sidebar.model->isPinned(a) && !sidebar.model->isPinned(b));
        sidebar.model->movePinnedFirst();
        QCOMPARE(sidebar.rows(), (QStringList{"Home", "a.md *", "b.md", "Untitled Document"}));
        QCOMPARE(sidebar.pins.writes, 1);
    }
};

MARVOLIN_TEST_MAIN(TestSidebarModel)
#include "tst_sidebarmodel.moc"
