/*
 * Checks how the list of recent files is ordered, limited, filtered and stored. The list lives in
 * the "recents" setting as a JSON array inside a string, newest first. Tests put a starting list
 * straight into that setting, act through RecentFiles, then compare what Files() returns, what is
 * stored and how often Updated was emitted. Files are mostly named by their index, so a list such
 * as {4, 0, 1} stands for f4.md, f0.md and f1.md.
 */
#include "app/recentfiles.h"
#include "platform/settingsprovider.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// The files are made once and shared by all tests; the settings and the list object are made anew
// for each one.
class TestRecentFiles : public QObject
{
    Q_OBJECT

private:
    QString m_folder;
    QList<BookmarkedFolderItem> m_files; // f0.md .. f12.md
    // This and the template are the files the callback given to RecentFiles names as never to be
    // listed.
    BookmarkedFolderItem m_home;
    BookmarkedFolderItem m_template;
    // Declared before m_recents, which is given a plain pointer to it: members are destroyed in
    // reverse order, so the settings outlive their user.
    std::unique_ptr<SettingsProvider> m_settings;
    std::unique_ptr<RecentFiles> m_recents;

    BookmarkedFolderItem makeFile(const QString &name)
    {
        const QString path = QDir(m_folder).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("# x\n");
        return BookmarkedFolderItem::fromNativePath(path);
    }

    // The entries as stored, without the filtering Files() does, so tests can tell whether a
    // dropped entry has really left the setting.
    QStringList stored() const
    {
        QStringList result;
        const QJsonArray array = QJsonDocument::fromJson(m_settings->Lookup(QStringLiteral("recents"), QStringLiteral("[]")).toUtf8()).array();
        for (const QJsonValue &value : array)
            result << value.toString();
        return result;
    }

    // Stores files by index, newest first.
    void storeIndices(const QList<int> &indices)
    {
        // Goes around UpdateRecents(), so neither its limit nor its reordering touches the
        // starting list.
        QJsonArray array;
        for (int index : indices)
            array << m_files.at(index).SaveInfo();
        m_settings->setValue(QStringLiteral("recents"), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }

    QList<int> indicesOf(const QList<BookmarkedFolderItem> &files) const
    {
        // A file that is not one of f0.md to f12.md gives -1, which makes the comparison fail
        // visibly.
        QList<int> result;
        for (const BookmarkedFolderItem &file : files)
            result << static_cast<int>(m_files.indexOf(file));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        QDir().mkpath(m_folder);
        // Thirteen files, so that index 12 is still free as a new file beside a list of eleven.
        for (int i = 0; i <= 12; ++i)
            m_files << makeFile(QStringLiteral("f%1.md").arg(i));
        m_home = makeFile(QStringLiteral("home.md"));
        m_template = makeFile(QStringLiteral("template.md"));
    }

    void init()
    {
        m_settings = std::make_unique<SettingsProvider>(QStringLiteral("com.example.recents"));
        // Starts every test and data row with an empty list, whatever the one before it stored.
        m_settings->setValue(QStringLiteral("recents"), QStringLiteral("[]"));
        m_recents = std::make_unique<RecentFiles>(m_settings.get(), [this]() { return QList<BookmarkedFolderItem>{m_home, m_template}; });
    }

    void update_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QList<int>>("after");
        // Eleven is the longest list kept. The result is the opened file followed by the first ten
        // old entries, leaving out the opened file itself.
        const QList<int> eleven{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("empty list") << QList<int>{} << 3 << QList<int>{3};
        QTest::newRow("new file onto eleven") << eleven << 12 << QList<int>{12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // The first ten are 0 to 9; without 4 that leaves nine, plus 4 in front makes ten. File 10
        // is dropped although the list gets shorter.
        QTest::newRow("fifth again") << eleven << 4 << QList<int>{4, 0, 1, 2, 3, 5, 6, 7, 8, 9};
        // File 10 lies beyond the first ten, so nothing is taken out from among them and the list
        // keeps its eleven entries.
        QTest::newRow("eleventh again") << eleven << 10 << QList<int>{10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("first again") << QList<int>{2, 1} << 2 << QList<int>{2, 1};
    }

    void update()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, opened);
        QFETCH(QList<int>, after);
        storeIndices(before);
        QSignalSpy updated(m_recents.get(), &RecentFiles::Updated);
        m_recents->UpdateRecents(m_files.at(opened));
        // Emitted once in every row, even when the file was first already and the order stays the
        // same.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(indicesOf(m_recents->Files()), after);
        QCOMPARE(stored().size(), after.size());
    }

    void homeFilesAreNeverListed()
    {
        storeIndices({1});
        QSignalSpy updated(m_recents.get(), &RecentFiles::Updated);
        m_recents->UpdateRecents(m_home);
        m_recents->UpdateRecents(m_template);
        // An empty item is ignored like the two home files: no signal, and the stored list keeps
        // its one entry.
        m_recents->UpdateRecents(BookmarkedFolderItem());
        QCOMPARE(updated.count(), 0);
        QCOMPARE(stored(), QStringList{m_files.at(1).SaveInfo()});

        // Even when a hand-edited list names them.
        m_settings->setValue(QStringLiteral("recents"),
                             QStringLiteral("[\"%1\",\"%2\"]").arg(m_home.SaveInfo(), m_files.at(2).SaveInfo()));
        // So the exclusion holds on reading too, not just when a file is added.
        QCOMPARE(indicesOf(m_recents->Files()), QList<int>{2});
    }

    void vanishedAndUnreadableEntriesAreDropped()
    {
        const BookmarkedFolderItem doomed = makeFile(QStringLiteral("doomed.md"));
        // One entry for each way to be unusable: a file about to be deleted, a relative path, an
        // empty string and a number. Only the last entry, f5.md, is good.
        m_settings->setValue(QStringLiteral("recents"),
                             QStringLiteral("[\"%1\",\"relative.md\",\"\",42,\"%2\"]").arg(doomed.SaveInfo(), m_files.at(5).SaveInfo()));
        QFile::remove(doomed.nativePath());
        QCOMPARE(indicesOf(m_recents->Files()), QList<int>{5});
        // The next update writes the list back without the bad entries, so the setting holds just
        // the two good files.
        m_recents->UpdateRecents(m_files.at(6));
        QCOMPARE(stored(), (QStringList{m_files.at(6).SaveInfo(), m_files.at(5).SaveInfo()}));
    }

    // Linux file names differ by letter case: two entries.
    void letterCaseMakesDistinctFilesOnLinux()
    {
        const BookmarkedFolderItem lower = makeFile(QStringLiteral("case.md"));
        const BookmarkedFolderItem upper = makeFile(QStringLiteral("CASE.md"));
        m_recents->UpdateRecents(lower);
        m_recents->UpdateRecents(upper);
        // The file opened last comes first; a comparison that ignored case would leave a single
        // entry.
        QCOMPARE(m_recents->Files(), (QList<BookmarkedFolderItem>{upper, lower}));
    }

    void removeAndClear()
    {
        storeIndices({1, 2, 3});
        QSignalSpy updated(m_recents.get(), &RecentFiles::Updated);
        m_recents->RemoveRecent(m_files.at(2));
        QCOMPARE(indicesOf(m_recents->Files()), (QList<int>{1, 3}));
        m_recents->Clear();
        QCOMPARE(m_recents->Files(), QList<BookmarkedFolderItem>());
        // Clear() stores an empty array under the key.
        QCOMPARE(m_settings->Lookup(QStringLiteral("recents"), QString()), QStringLiteral("[]"));
        // One signal for the removal and one for the clearing.
        QCOMPARE(updated.count(), 2);
    }
};

MARVOLIN_TEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
