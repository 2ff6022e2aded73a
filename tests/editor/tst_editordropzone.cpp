#include "editor/editordropzone.h"

#include "testenvironment.h"

#include <QCursor>
#include <QWidget>
#include <QtTest>

// When the drop zone goes: once the pointer has left the editor during a
// drag, never while a dropped file is read, and after a drop.
class TestEditorDropZone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goesWhenThePointerLeaves()
    {
        QWidget editor;
        editor.setGeometry(100, 100, 200, 150);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QStringList happened;
        EditorDropZone zone(&editor, [&happened] { happened << QStringLiteral("hidden"); });
        const QPoint inside = editor.mapToGlobal(QPoint(100, 75));
        const QPoint outside = editor.mapToGlobal(QPoint(260, 75));

        QCursor::setPos(inside);
        zone.dragEntered();
        QTest::qWait(250);
        QVERIFY(happened.isEmpty());
        QCursor::setPos(outside);
        QVERIFY(TestEnvironment::waitFor([&] { return !happened.isEmpty(); }, 2000));

        // While a dropped file is read the zone stays, wherever the pointer is.
        happened.clear();
        zone.dragEntered();
        zone.loadingFile();
        QTest::qWait(250);
        QVERIFY(happened.isEmpty());
        zone.dropped([&happened] { happened << QStringLiteral("reported"); });
        QCOMPARE(happened, (QStringList{"reported", "hidden"}));
        QTest::qWait(250);
        QCOMPARE(happened.size(), 2); // and nothing looks at the pointer any more
    }
};

MARVOLIN_TEST_MAIN(TestEditorDropZone)
#include "tst_editordropzone.moc"
