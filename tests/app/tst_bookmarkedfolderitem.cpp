/*
 * Checks that a bookmarked item still names the same file after it has been turned into save info
 * or a shell path and read back, and that relative paths and symbolic links resolve to the
 * absolute target. Files are made in the test home first, since existence and link resolution
 * depend on what is on disk. Text that holds no absolute path is expected to give a null item.
 */
#include "app/bookmarkedfolderitem.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestBookmarkedFolderItem : public QObject
{
    Q_OBJECT

private:
    QString makeFile(const QString &name)
    {
        const QString path = QDir(TestEnvironment::home()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

private Q_SLOTS:
    void saveInfoRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("notes.md");
        QTest::newRow("blanks and shell specials") << QStringLiteral("My Notes (draft) & $HOME 'x'.md");
        QTest::newRow("non-ascii") << QString::fromUtf8("Grüße 日本.md");
        QTest::newRow("backslash and quote") << QStringLiteral("a\\b\"c.md");
    }

    void saveInfoRoundTrip()
    {
        QFETCH(QString, name);
        const QString path = makeFile(name);
        const BookmarkedFolderItem item = BookmarkedFolderItem::FromFolderItem(path);
        QCOMPARE(item.nativePath(), path);
        QCOMPARE(item.SaveInfo(), path);
        // The argument makes no difference to the text: 7 and the default give the same path.
        QCOMPARE(item.SaveInfo(7), item.SaveInfo());
        const BookmarkedFolderItem back = BookmarkedFolderItem::FromSaveInfo(item.SaveInfo());
        QVERIFY(back.exists());
        QVERIFY(back.sameFile(item));
        QCOMPARE(BookmarkedFolderItem::fromShellPath(item.shellPath()), item);
        QCOMPARE(back.name(), name);
    }

    void unusableSaveInfo()
    {
        QVERIFY(BookmarkedFolderItem::FromSaveInfo(QString()).isNull());
        // A bare relative name is refused here, although fromNativePath accepts one and resolves
        // it against the current folder.
        QVERIFY(BookmarkedFolderItem::FromSaveInfo(QStringLiteral("notes.md")).isNull());
        QCOMPARE(BookmarkedFolderItem::CreateSaveInfo(QString()), QString());
        // A file that is gone still gives an item; callers test exists().
        const QString path = makeFile(QStringLiteral("gone.md"));
        QFile::remove(path);
        const BookmarkedFolderItem gone = BookmarkedFolderItem::FromSaveInfo(path);
        QVERIFY(!gone.isNull());
        QVERIFY(!gone.exists());
    }

    void relativePathsAndLinksResolve()
    {
        const QString target = makeFile(QStringLiteral("target.md"));
        const QString link = QDir(TestEnvironment::home()).filePath(QStringLiteral("link.md"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(BookmarkedFolderItem::fromNativePath(link).nativePath(), target);

        // The current folder belongs to the whole process, so it is put back before the
        // comparisons, which leave the slot on failure.
        const QString before = QDir::currentPath();
        QDir::setCurrent(TestEnvironment::home());
        // No folder sub is made, so the path cannot be followed on disk as written; the dots are
        // cleaned away and target.md in the home remains.
        const BookmarkedFolderItem relative = BookmarkedFolderItem::fromNativePath(QStringLiteral("./sub/../target.md"));
        QDir::setCurrent(before);
        QCOMPARE(relative.nativePath(), target);
        QCOMPARE(relative.parent().nativePath(), TestEnvironment::home());
        QCOMPARE(relative.extension(), QStringLiteral("md"));
    }
};

MARVOLIN_TEST_MAIN(TestBookmarkedFolderItem)
#include "tst_bookmarkedfolderitem.moc"
