/*
 * Table-driven checks of three pure mappings: status and commits ahead to a colour, status text
 * and code to a tooltip, and status and commits ahead to a list of menu labels. A fourth check
 * goes the other way, turning a menu label back into a choice. Values go straight in, so no
 * repository or running driver is needed and the rows are independent of each other.
 */
#include "document/gitbuttonlook.h"

#include "testenvironment.h"

#include <QtTest>

using Statuses = FileGit::Statuses;
// The data tables store their cells as QVariant, so the type must be known to the meta-type
// system.
Q_DECLARE_METATYPE(Statuses)

// The git button's colour, tooltip and menu for each state of the driver.
class TestGitButtonLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colour_data()
    {
        QTest::addColumn<Statuses>("status");
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<QColor>("colour");

        // The zero is spelled qint64(0) because a cell's type must match its column exactly; a
        // plain int would fail when the row is added. QColor reads the number as red, green and
        // blue and makes it opaque.
        QTest::newRow("error") << Statuses::Error << qint64(0) << QColor(0xC71C22);
        QTest::newRow("unknown") << Statuses::Unknown << qint64(0) << QColor(0x343A40);
        QTest::newRow("untracked") << Statuses::Untracked << qint64(0) << QColor(0x343A40);
        QTest::newRow("unmodified") << Statuses::Unmodified << qint64(0) << QColor(0x73A839);
        QTest::newRow("modified") << Statuses::Modified << qint64(0) << QColor(0xDD5600);
        QTest::newRow("staged and modified") << Statuses::StagedModified << qint64(0) << QColor(0xDD5600);
        QTest::newRow("newly staged") << Statuses::NewlyStaged << qint64(0) << QColor(0xDD5600);
        QTest::newRow("deleted") << Statuses::Deleted << qint64(0) << QColor(0xE83E8C);
        QTest::newRow("renamed") << Statuses::Renamed << qint64(0) << QColor(0x6F42C1);
        // Commits waiting to be pushed outrank the status: this status is 0x73A839 at 0 ahead and
        // 0xDD5600 at 1.
        QTest::newRow("unmodified but ahead: orange") << Statuses::Unmodified << qint64(1) << QColor(0xDD5600);
        QTest::newRow("deleted and ahead: orange") << Statuses::Deleted << qint64(3) << QColor(0xDD5600);
    }

    void colour()
    {
        QFETCH(Statuses, status);
        QFETCH(qint64, ahead);
        QTEST(GitButtonLook::colour(status, ahead), "colour");
    }

    void toolTip()
    {
        QCOMPARE(GitButtonLook::toolTip(QStringLiteral("Modified"), 0), QStringLiteral("Modified"));
        // A code other than 0 follows the text in brackets, negative ones included; 0 adds
        // nothing.
        QCOMPARE(GitButtonLook::toolTip(QStringLiteral("No file specified"), -1), QStringLiteral("No file specified (-1)"));
        QCOMPARE(GitButtonLook::toolTip(QStringLiteral("Unknown / Not in a repository"), 128),
                 QStringLiteral("Unknown / Not in a repository (128)"));
    }

    void menu_data()
    {
        QTest::addColumn<Statuses>("status");
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("modified, two ahead") << Statuses::Modified << qint64(2)
                                             << QStringList{"Add", "Commit", "-", "Fetch", "Push 2 commits", "-", "Refresh"};
        // Both separators stay even when the groups around them are empty, so two stand side by
        // side here.
        QTest::newRow("unmodified, nothing ahead") << Statuses::Unmodified << qint64(0) << QStringList{"-", "-", "Refresh"};
        QTest::newRow("untracked, one ahead: the plural stays")
            << Statuses::Untracked << qint64(1) << QStringList{"Add", "-", "Push 1 commits", "-", "Refresh"};
        // A newly staged file is offered Fetch and Push even at 0 ahead, unlike the unmodified one
        // above.
        QTest::newRow("newly staged, nothing ahead") << Statuses::NewlyStaged << qint64(0)
                                                     << QStringList{"Commit", "-", "Fetch", "Push 0 commits", "-", "Refresh"};
        QTest::newRow("staged and modified") << Statuses::StagedModified << qint64(0) << QStringList{"Add", "-", "-", "Refresh"};
        QTest::newRow("error, far ahead: no group separators")
            << Statuses::Error << qint64(12345) << QStringList{"-", "Push 12345 commits", "-", "Refresh"};
    }

    void menu()
    {
        QFETCH(Statuses, status);
        QFETCH(qint64, ahead);
        QTEST(GitButtonLook::menuItems(status, ahead), "items");
    }

    void choice()
    {
        using C = GitButtonLook::Choice;
        // The label carries a changing count, so it has to be recognised without comparing it
        // whole.
        QCOMPARE(GitButtonLook::choice(QStringLiteral("Push 3 commits")), C::Push);
        QCOMPARE(GitButtonLook::choice(QStringLiteral("refresh")), C::Refresh);
        QCOMPARE(GitButtonLook::choice(QStringLiteral("Add")), C::Add);
        // A separator is a label in the list too, and must not lead to an action.
        QCOMPARE(GitButtonLook::choice(QStringLiteral("-")), C::None);
    }
};

MARVOLIN_TEST_MAIN(TestGitButtonLook)
#include "tst_gitbuttonlook.moc"
