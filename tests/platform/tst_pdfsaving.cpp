#include "platform/dialogs.h"
#include "platform/pdfsaving.h"

#include "systemopener.h"
#include "testenvironment.h"

#include <QDir>
#include <QtTest>

// The one way a PDF is saved: which file the writer gets, and what the user
// is shown afterwards.
class TestPdfSaving : public QObject
{
    Q_OBJECT

private:
    SystemOpener m_opener;

private Q_SLOTS:
    void initTestCase()
    {
        // No file manager answers: revealing a file opens its folder, here.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void cleanup() { Dialogs::clearResponder(); }

    void save_data()
    {
        QTest::addColumn<QString>("preset");    // the request's file
        QTest::addColumn<QString>("answer");    // the dialog's answer
        QTest::addColumn<QString>("failure");   // what the writer reports; "-" reports nothing
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<QString>("written");   // the file the writer gets; "" when not called
        QTest::addColumn<bool>("shown");        // a failure message
        QTest::addColumn<bool>("revealed");
        QTest::newRow("cancelled") << "" << "" << "" << true << "" << false << false;
        QTest::newRow("bare name gets .pdf, revealed") << "" << "out" << "" << true << "out.pdf" << false << true;
        QTest::newRow("written, not revealed") << "" << "out.pdf" << "" << false << "out.pdf" << false << false;
        QTest::newRow("other extension kept") << "" << "out.PDF" << "" << false << "out.PDF" << false << false;
        QTest::newRow("failed: shown, not revealed") << "" << "out.pdf" << "Disk full" << true << "out.pdf" << true << false;
        QTest::newRow("preset file: no dialog") << "given.pdf" << "" << "" << false << "given.pdf" << false << false;
        QTest::newRow("nothing to write") << "" << "out.pdf" << "-" << true << "out.pdf" << false << false;
    }

    void save()
    {
        QFETCH(QString, preset);
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        QFETCH(bool, reveal);
        QFETCH(QString, written);
        QFETCH(bool, shown);
        QFETCH(bool, revealed);
        const QDir folder(TestEnvironment::home());
        const auto inFolder = [&folder](const QString &name) { return name.isEmpty() ? name : folder.filePath(name); };

        QList<Dialogs::FileRequest> asked;
        QList<Dialogs::Message> messages;
        Dialogs::Responder responder;
        responder.saveFile = [&](const Dialogs::FileRequest &request) {
            asked << request;
            return inFolder(answer);
        };
        responder.message = [&](const Dialogs::Message &message) {
            messages << message;
            return Dialogs::Button::Action;
        };
        Dialogs::setResponder(responder);
        m_opener.opened.clear();

        PdfSaving::Request request;
        request.title = QStringLiteral("Print to PDF");
        request.suggestedName = QStringLiteral("file.pdf");
        request.file = inFolder(preset);
        request.reveal = reveal;
        QString got;
        const QString file = PdfSaving::save(request, [&](const QString &path, const PdfSaving::Finished &finished) {
            got = path;
            if (failure != QLatin1String("-"))
                finished(failure);
        });

        QCOMPARE(got, inFolder(written));
        QCOMPARE(file, got);
        QCOMPARE(asked.size(), preset.isEmpty() ? 1 : 0);
        for (const Dialogs::FileRequest &request : asked) {
            QCOMPARE(request.title, QStringLiteral("Print to PDF"));
            QCOMPARE(request.suggestedName, QStringLiteral("file.pdf"));
            QCOMPARE(request.filters.size(), 1);
            QCOMPARE(request.filters.first().extensions, QStringList{QStringLiteral(".pdf")});
        }
        QCOMPARE(messages.size(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(messages.first().icon, Dialogs::Icon::Caution);
            QCOMPARE(messages.first().title, QStringLiteral("Print to PDF"));
            QCOMPARE(messages.first().message, QStringLiteral("The PDF file \u201Cout.pdf\u201D could not be saved."));
            QCOMPARE(messages.first().explanation, failure);
        }
        if (revealed)
            QVERIFY(TestEnvironment::waitFor([this]() { return !m_opener.opened.isEmpty(); }));
        else
            QTest::qWait(50);
        QCOMPARE(m_opener.opened, revealed ? QList<QUrl>{QUrl::fromLocalFile(folder.absolutePath())} : QList<QUrl>());
    }
};

MARVOLIN_TEST_MAIN(TestPdfSaving)
#include "tst_pdfsaving.moc"
