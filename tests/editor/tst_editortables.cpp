/*
 * Ties the editor's numeric mode and theme values to the names of Ace modules. Sample values are
 * turned into names through ModeToString and ThemeToString, a few enumerators are pinned to their
 * numbers, and the names in both ranges are then matched with script files on disk. The last step
 * reads the resources folder, so the Ace files must be in place when the test runs.
 */
#include "editor/korvantisyntaxeditor.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QtTest>

using Editor = KorvantiSyntaxEditor;

// The mode and theme values name modules of the Ace library the editor carries.
class TestEditorTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("isMode");
        QTest::addColumn<QString>("name");
        QTest::newRow("mode 0") << 0 << true << "abap";
        QTest::newRow("mode 4") << 4 << true << "apache_conf";
        QTest::newRow("mode 11") << 11 << true << "c_cpp";
        QTest::newRow("mode 49") << 49 << true << "html";
        QTest::newRow("mode 77") << 77 << true << "markdown";
        QTest::newRow("mode 93") << 93 << true << "php";
        QTest::newRow("mode 94") << 94 << true << "plain_text";
        QTest::newRow("mode 140") << 140 << true << "tavlo";
        QTest::newRow("mode 142") << 142 << true << "yaml";
        // Custom is the value just after the last named mode, 142. It gives an empty name, as does
        // a number outside the range such as 200.
        QTest::newRow("custom mode") << 143 << true << "";
        QTest::newRow("mode outside") << 200 << true << "";
        QTest::newRow("theme 0") << 0 << false << "ambiance";
        QTest::newRow("theme 2") << 2 << false << "chrome";
        QTest::newRow("theme 4") << 4 << false << "clouds_midnight";
        QTest::newRow("theme 30") << 30 << false << "tomorrow_night_eighties";
        QTest::newRow("theme 33") << 33 << false << "xcode";
        QTest::newRow("custom theme") << 34 << false << "";
        QTest::newRow("theme outside") << -1 << false << "";
    }

    void names()
    {
        QFETCH(int, value);
        QFETCH(bool, isMode);
        QFETCH(QString, name);
        // The number is cast to the enumeration unchecked, so values such as 200 or -1 reach the
        // conversion as they are.
        QCOMPARE(isMode ? Editor::ModeToString(Editor::Modes(value)) : Editor::ThemeToString(Editor::Themes(value)), name);
    }

    void enumerationsMatchTheTables()
    {
        // The values are positions in the name tables: inserting a mode before Markdown would move
        // it from 77 to 78 and break stored or passed numbers.
        QCOMPARE(int(Editor::Modes::Markdown), 77);
        QCOMPARE(int(Editor::Modes::Tavlo), 140);
        QCOMPARE(int(Editor::Modes::Custom), 143);
        QCOMPARE(int(Editor::Themes::TomorrowNightEighties), 30);
        QCOMPARE(int(Editor::Themes::Custom), 34);
    }

    // Every name is a module the page can load (tavlo lives in the bundle).
    void everyNameIsALibraryModule()
    {
        const QDir ace(QDir(SpecialFolders::resources()).filePath(QStringLiteral("web/ace/src-noconflict")));
        // Custom ends the loop because it has no module; a named value added after it would not be
        // checked. A gap in the table would give an empty name, and the file mode-.js would be
        // looked for.
        for (int value = 0; value < int(Editor::Modes::Custom); ++value) {
            const QString name = Editor::ModeToString(Editor::Modes(value));
            if (name != QLatin1String("tavlo"))
                QVERIFY2(QFileInfo::exists(ace.filePath(QStringLiteral("mode-%1.js").arg(name))), qPrintable(name));
        }
        for (int value = 0; value < int(Editor::Themes::Custom); ++value) {
            const QString name = Editor::ThemeToString(Editor::Themes(value));
            QVERIFY2(QFileInfo::exists(ace.filePath(QStringLiteral("theme-%1.js").arg(name))), qPrintable(name));
        }
    }
};

MARVOLIN_TEST_MAIN(TestEditorTables)
#include "tst_editortables.moc"
