/*
 * Drives the settings window through its own widgets with simulated clicks and keys, then compares
 * what the settings store holds. The tests share one settings provider and one window instance, so
 * the store is emptied before each test and a window still open is closed after it. The window
 * goes away by a deferred delete, which tests flush by hand where they need it gone or want a
 * fresh one. Some checks run before that flush and so require the value to be stored already when
 * the key or button has been handled.
 */
#include "agent/agentsettings.h"
#include "platform/settingsprovider.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredlabel.h"
#include "windows/windowsettings.h"

#include "testenvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

SettingsProvider *settings()
{
    return SettingsProvider::instance();
}

QString stored(const QString &key)
{
    // The marker tells a missing key from a stored value. A key emptied by clearSettings is
    // expected to read as missing too.
    return settings()->Lookup(key, QStringLiteral("<absent>"));
}

QString settingsText()
{
    // Reads the raw file and not single keys, so plain text anywhere in it is found. A file that
    // cannot be opened gives an empty string.
    QFile file(settings()->path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// clearSettings deletes this folder with all its content, so the path must not name a folder that
// holds anything to keep.
QString protectedFolder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".com.korvantivuduravuzozezo.marvolin"));
}

} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the _data slots, which supply
// the rows for the test of the same name. Q_OBJECT in a .cpp file needs the moc include at the
// end.
class TestWindowSettings : public QObject
{
    Q_OBJECT

private:
    // Not an owner: it turns null by itself when the window is destroyed, which is how the tests
    // learn that it is gone.
    QPointer<windowSettings> m_window;

    windowSettings *open()
    {
        m_window = windowSettings::instance();
        m_window->show();
        return m_window;
    }

    // Leaves the window with its close box: nothing of the agent is stored.
    void closeBox()
    {
        m_window->close();
        // A deferred delete normally waits for the event loop, which does not run between these
        // lines, so it is delivered here by force.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);
    }

    void clearSettings()
    {
        // The provider outlives a single test, so its keys are emptied as well as its file. The
        // file is removed last, because a write caused by setValue could bring it back. A new key
        // that the window stores belongs in this list.
        for (const char *key : {"showDiffs", "defaultView", "AgentEndpoint", "AgentKey", "AgentModel", "AgentTimeout"})
            settings()->setValue(QLatin1String(key), QString());
        QFile::remove(settings()->path());
        QDir(protectedFolder()).removeRecursively();
    }

private Q_SLOTS:
    // Runs before each data row too, so rows do not see each other's values.
    void init() { clearSettings(); }

    // Also runs after a failed check, which leaves the test early with its window open.
    void cleanup()
    {
        if (m_window)
            closeBox();
    }

    // With nothing stored: unchecked, Viewer, empty fields, a time-out of 60,
    // and opening makes no protected value folder and writes nothing.
    void nothingStored()
    {
        windowSettings *window = open();
        QCOMPARE(window->size(), QSize(328, 412));
        QVERIFY(!window->showEditDiffsValue()->isChecked());
        QVERIFY(window->defaultViewValue(0)->isChecked());
        QVERIFY(window->aiAgentEndpointValue()->text().isEmpty());
        QVERIFY(window->aiAgentKeyValue()->text().isEmpty());
        QVERIFY(window->aiAgentModelValue()->text().isEmpty());
        // A missing time-out shows 60, while normalisedTimeout turns empty text into 10, so the
        // default is a case of its own.
        QCOMPARE(window->aiAgentTimeoutValue()->text(), QStringLiteral("60"));
        QCOMPARE(windowSettings::instance(), window); // one at a time
        closeBox();
        // Checked after closing, so a write made on the way out would fail here as well.
        QVERIFY(!QFileInfo::exists(protectedFolder()));
        QVERIFY(!QFileInfo::exists(settings()->path()));
    }

    void showDiffsOpensAsStored_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("yes") << "yes" << false;
        // As the program reads it at start-up.
        QTest::newRow("1") << "1" << true;
        QTest::newRow(" True ") << " True " << true;
    }

    void showDiffsOpensAsStored()
    {
        QFETCH(QString, value);
        QFETCH(bool, checked);
        settings()->setValue(QStringLiteral("showDiffs"), value);
        // Differs from the default view 0, so the check below passes only if the stored value was
        // read.
        settings()->setValue(QStringLiteral("defaultView"), QStringLiteral("2"));
        windowSettings *window = open();
        QCOMPARE(window->showEditDiffsValue()->isChecked(), checked);
        QVERIFY(window->defaultViewValue(2)->isChecked());
        // The exact spelling must survive: for " True ", a handler that stored while the box was
        // being set would leave "True".
        QCOMPARE(stored(QStringLiteral("showDiffs")), value); // opening stores nothing
    }

    // A click on a caption acts on its button, and the preference is stored
    // at once.
    void captionsActAndStoreAtOnce()
    {
        windowSettings *window = open();
        QTest::mouseClick(window->showEditDiffsLabel(), Qt::LeftButton);
        QVERIFY(window->showEditDiffsValue()->isChecked());
        QCOMPARE(stored(QStringLiteral("showDiffs")), QStringLiteral("True"));
        QTest::mouseClick(window->showEditDiffsLabel(), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("showDiffs")), QStringLiteral("False"));

        QTest::mouseClick(window->defaultViewLabel(1), Qt::LeftButton);
        QVERIFY(window->defaultViewValue(1)->isChecked());
        QCOMPARE(stored(QStringLiteral("defaultView")), QStringLiteral("1"));
        window->defaultViewValue(2)->click();
        QCOMPARE(stored(QStringLiteral("defaultView")), QStringLiteral("2"));
        closeBox();
        // The close box does not take back a preference that was stored at once.
        QCOMPARE(stored(QStringLiteral("defaultView")), QStringLiteral("2"));
    }

    // The agent's settings are stored when the window is left with Close,
    // Return or Escape, the endpoint and the key only as protected values;
    // the close box stores none of them. The key shows masked until asked.
    void agentSettingsStoredOnLeaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stores");
        QTest::newRow("Close") << "close" << true;
        QTest::newRow("Return") << "return" << true;
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("close box") << "box" << false;
    }

    void agentSettingsStoredOnLeaving()
    {
        QFETCH(QString, how);
        QFETCH(bool, stores);
        windowSettings *window = open();
        QCOMPARE(window->aiAgentKeyValue()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(window->aiAgentEndpointValue(), QStringLiteral("https://chat.example.com/v1/chat/completions"));
        QTest::keyClicks(window->aiAgentKeyValue(), QStringLiteral("sk-secret-key"));
        QTest::keyClicks(window->aiAgentModelValue(), QStringLiteral("llama"));
        // The field opens with 60, so without clearing it the typed 9 would be added to those
        // digits.
        window->aiAgentTimeoutValue()->clear();
        QTest::keyClicks(window->aiAgentTimeoutValue(), QStringLiteral("9"));
        window->showKeyAction()->trigger();
        QCOMPARE(window->aiAgentKeyValue()->echoMode(), QLineEdit::Normal);
        window->showKeyAction()->trigger();
        QCOMPARE(window->aiAgentKeyValue()->echoMode(), QLineEdit::Password);

        if (how == QLatin1String("close"))
            window->buttonSubmit()->Press();
        else if (how == QLatin1String("box"))
            window->close();
        else
            QTest::keyClick(window->aiAgentModelValue(), how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
        // The local window pointer dangles after this; only m_window may be tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);

        if (!stores) {
            for (const char *key : {"AgentEndpoint", "AgentKey", "AgentModel", "AgentTimeout"})
                QCOMPARE(stored(QLatin1String(key)), QStringLiteral("<absent>"));
            return;
        }
        // The stored text is protected, so it is compared after reveal, which takes the item's
        // name along with the value.
        QCOMPARE(AgentSettings::reveal(QLatin1String(AgentSettings::keyItem), stored(QStringLiteral("AgentKey"))), QStringLiteral("sk-secret-key"));
        QCOMPARE(AgentSettings::reveal(QLatin1String(AgentSettings::endpointItem), stored(QStringLiteral("AgentEndpoint"))),
                 QStringLiteral("https://chat.example.com/v1/chat/completions"));
        QCOMPARE(stored(QStringLiteral("AgentModel")), QStringLiteral("llama"));
        // The typed 9 is below the minimum and is stored as 10.
        QCOMPARE(stored(QStringLiteral("AgentTimeout")), QStringLiteral("10"));
        QVERIFY(!settingsText().contains(QLatin1String("sk-secret-key")));
        QVERIFY(!settingsText().contains(QLatin1String("chat.example.com")));

        // A second window must read back what the first one stored, which proves the whole round
        // trip.
        windowSettings *again = open();
        QCOMPARE(again->aiAgentKeyValue()->text(), QStringLiteral("sk-secret-key"));
        QCOMPARE(again->aiAgentEndpointValue()->text(), QStringLiteral("https://chat.example.com/v1/chat/completions"));
        QCOMPARE(again->aiAgentModelValue()->text(), QStringLiteral("llama"));
        QCOMPARE(again->aiAgentTimeoutValue()->text(), QStringLiteral("10"));
    }

    // Only the fields the user changed are stored again: a value that could
    // not be shown stays as it is, and leaving an untouched window adds no
    // empty key, endpoint or model.
    void onlyChangedFieldsAreStored()
    {
        settings()->setValue(QStringLiteral("AgentKey"), QStringLiteral("bm21JYKzCEHsJX0tYCScl2T3b1Lg")); // cipher text of another password
        // Both values fail to be revealed, each in its own way. They show as empty fields, and
        // that emptiness must not overwrite them.
        settings()->setValue(QStringLiteral("AgentEndpoint"), QStringLiteral("%%% not base64"));
        windowSettings *window = open();
        QVERIFY(window->aiAgentKeyValue()->text().isEmpty());
        QVERIFY(window->aiAgentEndpointValue()->text().isEmpty());
        QTest::keyClicks(window->aiAgentKeyValue(), QStringLiteral("x"));
        window->aiAgentKeyValue()->clear(); // typed and taken back: unchanged
        window->buttonSubmit()->Press();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(stored(QStringLiteral("AgentKey")), QStringLiteral("bm21JYKzCEHsJX0tYCScl2T3b1Lg"));
        QCOMPARE(stored(QStringLiteral("AgentEndpoint")), QStringLiteral("%%% not base64"));
        QCOMPARE(stored(QStringLiteral("AgentModel")), QStringLiteral("<absent>"));
        // The time-out is the exception: it is stored on leaving even when untouched, here as the
        // default 60.
        QCOMPARE(stored(QStringLiteral("AgentTimeout")), QStringLiteral("60"));

        // A new key replaces the unreadable one.
        window = open();
        QTest::keyClicks(window->aiAgentKeyValue(), QStringLiteral("sk-new"));
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(AgentSettings::reveal(QLatin1String(AgentSettings::keyItem), stored(QStringLiteral("AgentKey"))), QStringLiteral("sk-new"));
        QCOMPARE(stored(QStringLiteral("AgentEndpoint")), QStringLiteral("%%% not base64"));
    }

    // The rows pin a range of 10 to 999: 9 rises to 10, 5000 drops to 999, and text that is no
    // number becomes 10.
    void timeout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("empty") << "" << "10";
        QTest::newRow("0") << "0" << "10";
        QTest::newRow("9") << "9" << "10";
        QTest::newRow("60") << "60" << "60";
        QTest::newRow("999") << "999" << "999";
        QTest::newRow("hand-edited 5000") << "5000" << "999";
        QTest::newRow("hand-edited text") << "soon" << "10";
    }

    void timeout()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(windowSettings::normalisedTimeout(text), normalised);
    }

    // A stored time-out shows normalised and is stored so on leaving; the
    // field takes at most three digits.
    void timeoutField()
    {
        settings()->setValue(QStringLiteral("AgentTimeout"), QStringLiteral("5"));
        windowSettings *window = open();
        QCOMPARE(window->aiAgentTimeoutValue()->text(), QStringLiteral("10"));
        // Normalising on opening changes only the field; the store keeps 5 until the window is
        // left.
        QCOMPARE(stored(QStringLiteral("AgentTimeout")), QStringLiteral("5"));
        window->aiAgentTimeoutValue()->clear();
        // The letter is refused, 3 fills the third place and 4 no longer fits, which leaves 123.
        QTest::keyClicks(window->aiAgentTimeoutValue(), QStringLiteral("12a34"));
        QCOMPARE(window->aiAgentTimeoutValue()->text(), QStringLiteral("123"));
        window->buttonSubmit()->Press();
        QCOMPARE(stored(QStringLiteral("AgentTimeout")), QStringLiteral("123"));
    }
};

MARVOLIN_TEST_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
