#include "document/documentquestions.h"

#include "document/markdowndocument.h"
#include "platform/dialogs.h"
#include "platform/messagebar.h"

#include "dialoglog.h"
#include "systemopener.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A document's model opened the way the main window opens one, with the
// questions over it and what they raised.
class Asked
{
public:
    explicit Asked(const QString &path, DocumentQuestions::Context context = {})
        : document(std::make_unique<MarkdownDocument>(path))
        , questions(std::make_unique<DocumentQuestions>(document.get(), context))
        , saved(questions.get(), &DocumentQuestions::saved)
        , htmlWanted(questions.get(), &DocumentQuestions::htmlWanted)
        , loaded(document.get(), &MarkdownDocument::loaded)
        , modifiedChanged(document.get(), &MarkdownDocument::modifiedChanged)
    {
        if (!path.isEmpty())
            document->load(OpenableFile::examine(path));
        loaded.clear();
        modifiedChanged.clear();
    }

    // An edit, as the editor's reports make it.
    void edit(const QString &text) { document->setText(text); }

    std::unique_ptr<MarkdownDocument> document;
    std::unique_ptr<DocumentQuestions> questions;
    QSignalSpy saved;
    QSignalSpy htmlWanted;
    QSignalSpy loaded;
    QSignalSpy modifiedChanged;
};

} // namespace

// The questions a document asks about its file, on its model alone (no
// window, no page) over real files, with the dialogs answered by the seam.
class TestDocumentQuestions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folders;
    // A folder of its own for each test and each row of a table.
    QString m_folder;
    int m_tests = 0;
    DialogLog m_dialogs;

    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnvironment::writeFile(inFolder(name), bytes);
    }
    QString inFolder(const QString &name) const { return QDir(m_folder).filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Exports reveal their files; nothing reaches the desktop.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init()
    {
        m_folder = QDir(m_folders.path()).filePath(QString::number(++m_tests));
        QVERIFY(QDir().mkpath(m_folder));
        m_dialogs = DialogLog();
        m_dialogs.install();
    }

    void cleanup() { Dialogs::clearResponder(); }

    // A save writes the text exactly: the front matter's comments, lists and
    // blank lines, the line endings and the byte-order mark stay. A document
    // nobody changed is not written at all.
    void saveKeepsWhatNobodyTouched()
    {
        const QByteArray original = "\xEF\xBB\xBF---\r\n# comment\r\ntags:\r\n  - a\r\n\r\ntitle: x\r\n---\r\nText\r\n";
        const QString path = write(QStringLiteral("verbatim.md"), original);
        Asked doc(path);
        const QDateTime before = QFileInfo(path).lastModified();
        QVERIFY(doc.questions->save(false));
        QCOMPARE(contents(path), original);
        QCOMPARE(QFileInfo(path).lastModified(), before);
        QCOMPARE(doc.saved.last().first().toBool(), false);

        doc.edit(QStringLiteral("---\r\n# comment\r\ntags:\r\n  - a\r\n\r\ntitle: x\r\n---\r\nText!\r\n"));
        QVERIFY(doc.questions->save(false));
        QCOMPARE(contents(path), QByteArray("\xEF\xBB\xBF---\r\n# comment\r\ntags:\r\n  - a\r\n\r\ntitle: x\r\n---\r\nText!\r\n"));
        QCOMPARE(doc.saved.size(), 2);
        // Written over its own file: the view refreshes the git status.
        QCOMPARE(doc.saved.last().first().toBool(), true);

        // Mixed line endings take the first one once saved, and only then.
        const QString mixed = write(QStringLiteral("mixed.md"), "a\r\nb\nc\n");
        Asked other(mixed);
        QVERIFY(!other.document->isModified());
        QVERIFY(other.questions->save(false));
        QCOMPARE(contents(mixed), QByteArray("a\r\nb\nc\n"));
    }

    // The keys typed a moment before a save reach the model first, from the
    // save question too, and are written.
    void saveSettlesTheEditsFirst()
    {
        const QString path = write(QStringLiteral("settle.md"), "# Settle\n");
        MarkdownDocument *model = nullptr;
        int settled = 0;
        DocumentQuestions::Context context;
        context.settleEdits = [&]() {
            ++settled;
            model->setText(model->text() + QStringLiteral("late "));
        };
        Asked doc(path, context);
        model = doc.document.get();
        QVERIFY(doc.questions->save(false));
        QCOMPARE(contents(path), QByteArray("# Settle\nlate "));
        m_dialogs.answer = Dialogs::Button::Action;
        QVERIFY(doc.questions->askToSave());
        QCOMPARE(settled, 2);
        QCOMPARE(contents(path), QByteArray("# Settle\nlate late "));
    }

    // Before a close the keys on their way settle; then only an editable
    // document that holds edits asks, and Cancel keeps it open.
    void closingAsksOnlyForEdits()
    {
        const QString path = write(QStringLiteral("close.md"), "# Close\n");
        int settled = 0;
        DocumentQuestions::Context context;
        context.settleEdits = [&settled]() { ++settled; };
        Asked doc(path, context);
        QVERIFY(doc.questions->mayClose());
        QVERIFY(m_dialogs.messages.isEmpty());
        doc.edit(QStringLiteral("# Closed\n"));
        m_dialogs.answer = Dialogs::Button::Cancel;
        QVERIFY(!doc.questions->mayClose());
        m_dialogs.answer = Dialogs::Button::Alternate;
        QVERIFY(doc.questions->mayClose());
        QCOMPARE(m_dialogs.messages.size(), 2);
        QCOMPARE(m_dialogs.messages.last().title, QStringLiteral("Save Changes"));
        QCOMPARE(settled, 3);

        context.editable = false;
        Asked home(path, context);
        home.edit(QStringLiteral("# Home\n"));
        QVERIFY(home.questions->mayClose());
        QCOMPARE(m_dialogs.messages.size(), 2);
    }

    // A failed save says so with the file's name, keeps the old file whole
    // and the document changed; a cancelled Save As changes nothing; a file
    // deleted meanwhile is written again. A document that is not editable
    // (the Home document) is never saved.
    void saveFailures()
    {
        const QString path = write(QStringLiteral("fail.md"), "# Keep\n");
        Asked doc(path);
        doc.edit(QStringLiteral("# Keep\nnew\n"));
        doc.modifiedChanged.clear();

        // Neither a cancelled nor a failed save changes the changed state.
        bool writingMeanwhile = false;
        Dialogs::Responder responder;
        responder.saveFile = [&](const Dialogs::FileRequest &request) {
            writingMeanwhile = doc.questions->isWriting();
            m_dialogs.saveRequests << request;
            return m_dialogs.saveAnswer;
        };
        responder.message = [&](const Dialogs::Message &message) {
            m_dialogs.messages << message;
            return Dialogs::Button::Action;
        };
        Dialogs::setResponder(responder);
        m_dialogs.saveAnswer.clear();
        QVERIFY(!doc.questions->save(true));
        QCOMPARE(m_dialogs.saveRequests.last().title, QStringLiteral("Save Markdown File"));
        QVERIFY(writingMeanwhile);
        QCOMPARE(doc.document->path(), path);
        QVERIFY(!doc.questions->isWriting());
        QCOMPARE(doc.saved.size(), 0);

        m_dialogs.saveAnswer = QStringLiteral("/proc/refused.md");
        QVERIFY(!doc.questions->save(true));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.last().icon, Dialogs::Icon::Stop);
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("The file \"refused.md\" could not be saved."));
        QVERIFY(!m_dialogs.messages.last().explanation.isEmpty());
        QCOMPARE(doc.document->path(), path);
        QVERIFY(doc.document->isModified());
        QCOMPARE(doc.saved.size(), 0);
        QCOMPARE(contents(path), QByteArray("# Keep\n"));
        QCOMPARE(doc.modifiedChanged.size(), 0);

        // The file went: a reload keeps the text (every pane with it), and a
        // save writes it again.
        QFile::remove(path);
        doc.questions->reload();
        QCOMPARE(doc.document->text(), QStringLiteral("# Keep\nnew\n"));
        QCOMPARE(doc.loaded.size(), 0);
        QVERIFY(doc.questions->save(false));
        QCOMPARE(contents(path), QByteArray("# Keep\nnew\n"));

        DocumentQuestions::Context home;
        home.editable = false;
        Asked notEditable(path, home);
        notEditable.edit(QStringLiteral("# Home\n"));
        QVERIFY(!notEditable.questions->save(true));
        QVERIFY(!notEditable.questions->save(false));
        QCOMPARE(m_dialogs.saveRequests.size(), 2);
        QCOMPARE(contents(path), QByteArray("# Keep\nnew\n"));
    }

    // An untitled document asks for a file at home, and a bare name becomes
    // a Markdown file's name; Save As starts where the file is, under its
    // name, and the document becomes the new file.
    void saveAsAndUntitled()
    {
        Asked doc{QString()};
        QVERIFY(!doc.document->isModified());
        doc.edit(QStringLiteral("# Fresh"));
        QVERIFY(doc.document->isModified());

        const QString target = inFolder(QStringLiteral("fresh.md"));
        m_dialogs.saveAnswer = inFolder(QStringLiteral("fresh"));
        QVERIFY(doc.questions->save(false));
        QCOMPARE(m_dialogs.saveRequests.size(), 1);
        QCOMPARE(m_dialogs.saveRequests.first().initialFolder, QDir::homePath());
        QCOMPARE(m_dialogs.saveRequests.first().suggestedName, QString());
        QCOMPARE(m_dialogs.saveRequests.first().defaultSuffix, QStringLiteral("md"));
        QCOMPARE(contents(target), QByteArray("# Fresh"));
        QCOMPARE(doc.document->path(), target);
        // A new file: the view's new git driver asks for itself.
        QCOMPARE(doc.saved.last().first().toBool(), false);

        const QString copy = inFolder(QStringLiteral("copy.markdown"));
        m_dialogs.saveAnswer = copy;
        QVERIFY(doc.questions->save(true));
        QCOMPARE(m_dialogs.saveRequests.last().initialFolder, m_folder);
        QCOMPARE(m_dialogs.saveRequests.last().suggestedName, QStringLiteral("fresh.md"));
        QCOMPARE(doc.document->path(), copy);
        QCOMPARE(contents(copy), QByteArray("# Fresh"));
        QVERIFY(!doc.document->isModified());
    }

    void saveOverAChangedFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::newRow("Cancel writes nothing") << int(Dialogs::Button::Cancel) << false << QByteArray("# Theirs\n")
                                               << "# Mine\nedit\n" << true;
        QTest::newRow("Reload takes theirs") << int(Dialogs::Button::Alternate) << false << QByteArray("# Theirs\n")
                                             << "# Theirs\n" << false;
        QTest::newRow("Overwrite writes the text shown") << int(Dialogs::Button::Action) << true
                                                         << QByteArray("# Mine\nedit\n") << "# Mine\nedit\n" << false;
    }

    // Saving over a file another program changed meanwhile asks first.
    void saveOverAChangedFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, saves);
        const QString path = write(QStringLiteral("asked.md"), "# Mine\n");
        Asked doc(path);
        doc.edit(QStringLiteral("# Mine\nedit\n"));
        TestEnvironment::rewriteFile(path, "# Theirs\n", 2);

        m_dialogs.answer = Dialogs::Button(answer);
        QCOMPARE(doc.questions->save(false), saves);
        QCOMPARE(m_dialogs.messages.size(), 1);
        const Dialogs::Message &question = m_dialogs.messages.last();
        QCOMPARE(question.title, QStringLiteral("Save Markdown File"));
        QCOMPARE(question.message, QStringLiteral("The file \"asked.md\" was changed by another program since it was opened or saved here."));
        QCOMPARE(question.explanation, QStringLiteral("Overwrite it with the text shown here, or reload the version on disk "
                                                      "(the edits made here are then lost)?"));
        QCOMPARE((QStringList{question.actionCaption, question.alternateCaption, question.cancelCaption}),
                 (QStringList{"Overwrite", "Reload", "Cancel"}));
        QVERIFY(question.alternateVisible && question.cancelVisible);
        QTEST(contents(path), "onDisk");
        QTEST(doc.document->text(), "text");
        QTEST(doc.document->isModified(), "changed");
        QCOMPARE(doc.saved.size(), saves ? 1 : 0);
        // Theirs reaches every pane as a reading does.
        QCOMPARE(doc.loaded.size(), answer == int(Dialogs::Button::Alternate) ? 1 : 0);
    }

    // Asked in the document's bar (the user may type on after Ctrl+S), the
    // question leaves the file as it is until it is answered: Overwrite
    // then writes the text as it stands by then, a file changed again
    // meanwhile is asked about again, and Cancel writes nothing.
    void saveOverAChangedFileAsksInTheBar()
    {
        const QString path = write(QStringLiteral("asked.md"), "# Mine\n");
        QWidget view;
        QList<QPointer<MessageBar>> bars;
        DocumentQuestions::Context context;
        context.showBar = [&](MessageBar *bar) {
            bar->setParent(&view);
            bars << bar;
        };
        Asked doc(path, context);
        m_dialogs.barsShow = true;
        const auto press = [&bars](Dialogs::Button answer) { bars.last()->button(answer)->click(); };

        doc.edit(QStringLiteral("# Mine\nedit\n"));
        TestEnvironment::rewriteFile(path, "# Theirs\n", 2);
        QVERIFY(!doc.questions->save(false));
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.last()->message().title, QStringLiteral("Save Markdown File"));
        QCOMPARE(contents(path), QByteArray("# Theirs\n"));
        // The file-change watch leaves the change to this question.
        QVERIFY(doc.questions->isWriting());
        doc.edit(QStringLiteral("# Mine\nedit, typed on\n"));
        press(Dialogs::Button::Action);
        QCOMPARE(contents(path), QByteArray("# Mine\nedit, typed on\n"));
        QCOMPARE(doc.saved.size(), 1);
        QVERIFY(!doc.document->isModified());
        QVERIFY(!doc.questions->isWriting());

        doc.edit(QStringLiteral("# Mine\nagain\n"));
        TestEnvironment::rewriteFile(path, "# Theirs again\n", 4);
        QVERIFY(!doc.questions->save(false));
        TestEnvironment::rewriteFile(path, "# Theirs, once more\n", 6);
        press(Dialogs::Button::Action);
        QCOMPARE(bars.size(), 3);
        QCOMPARE(contents(path), QByteArray("# Theirs, once more\n"));
        press(Dialogs::Button::Cancel);
        QCOMPARE(contents(path), QByteArray("# Theirs, once more\n"));
        QCOMPARE(doc.saved.size(), 1);
        QVERIFY(doc.document->isModified());
        QVERIFY(!doc.questions->isWriting());
    }

    void saveThroughALink_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("answer");
        QTest::newRow("replaced by a link, Cancel") << false << int(Dialogs::Button::Cancel);
        QTest::newRow("replaced by a link, Save") << false << int(Dialogs::Button::Action);
        QTest::newRow("a link that leads elsewhere, Cancel") << true << int(Dialogs::Button::Cancel);
        QTest::newRow("a link that leads elsewhere, Save") << true << int(Dialogs::Button::Action);
    }

    // A path that became a link, or a link that leads elsewhere now, is
    // asked about before anything is written through it; the link stays.
    void saveThroughALink()
    {
        QFETCH(bool, moved);
        QFETCH(int, answer);
        const QString elsewhere = write(QStringLiteral("other/target.md"), "# Target\n");
        const QString first = write(QStringLiteral("other/first.md"), "# Linked\n");
        const QString path = inFolder(QStringLiteral("linked.md"));
        if (moved)
            QVERIFY(QFile::link(first, path));
        else
            write(QStringLiteral("linked.md"), "# Linked\n");
        Asked doc(path);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(elsewhere, path));
        doc.edit(QStringLiteral("linked # Linked\n"));

        m_dialogs.answer = Dialogs::Button(answer);
        const bool save = answer == int(Dialogs::Button::Action);
        QCOMPARE(doc.questions->save(false), save);
        QCOMPARE(m_dialogs.messages.size(), 1);
        const Dialogs::Message &question = m_dialogs.messages.last();
        QCOMPARE(question.message, moved ? QStringLiteral("The link \"linked.md\" leads to \"%1\" now, not to the file it was opened from.").arg(elsewhere)
                                         : QStringLiteral("The file \"linked.md\" has been replaced by a link to \"%1\".").arg(elsewhere));
        QCOMPARE(question.explanation, QStringLiteral("Saving writes the text into the file the link leads to. Do you wish to save there?"));
        QCOMPARE(question.actionCaption, QStringLiteral("Save"));
        QVERIFY(question.cancelVisible && !question.alternateVisible);
        QCOMPARE(contents(elsewhere), save ? QByteArray("linked # Linked\n") : QByteArray("# Target\n"));
        QCOMPARE(contents(first), QByteArray("# Linked\n"));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    void takingAFileAnotherDocumentHolds_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("sameWindow");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("in this window") << false << true
                                        << "The document \"held.md\" in this window holds it. "
                                           "Save this document under another name, or close that one first.";
        QTest::newRow("in another window, with edits") << true << false
                                                       << "The document \"held.md\" in another window holds it, with unsaved "
                                                          "edits. Save this document under another name, or close that one first.";
    }

    // A first save or a Save As never takes a file another open document
    // holds: it is refused, naming that document and where it is.
    void takingAFileAnotherDocumentHolds()
    {
        QFETCH(bool, changed);
        QFETCH(bool, sameWindow);
        const QString held = write(QStringLiteral("held.md"), "# Held\n");
        QStringList asked;
        DocumentQuestions::Context context;
        context.documentHolding = [&](const QString &target) -> std::optional<DocumentQuestions::Holder> {
            asked << target;
            if (target != held)
                return std::nullopt;
            return DocumentQuestions::Holder{held, changed, sameWindow};
        };
        Asked doc(QString(), context);
        doc.edit(QStringLiteral("# Mine\n"));
        m_dialogs.saveAnswer = held;
        QVERIFY(!doc.questions->save(false));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.first().title, QStringLiteral("Save Markdown File"));
        QCOMPARE(m_dialogs.messages.first().message, QStringLiteral("The file \"held.md\" is open in another document."));
        QTEST(m_dialogs.messages.first().explanation, "explanation");
        QCOMPARE(contents(held), QByteArray("# Held\n"));
        QCOMPARE(doc.document->path(), QString());

        // A file nobody holds is taken; a document's own file, under any of
        // its names, is never refused.
        m_dialogs.saveAnswer = inFolder(QStringLiteral("free.md"));
        QVERIFY(doc.questions->save(false));
        const QString alias = inFolder(QStringLiteral("alias.md"));
        QVERIFY(QFile::link(m_dialogs.saveAnswer, alias));
        m_dialogs.saveAnswer = alias;
        asked.clear();
        QVERIFY(doc.questions->save(true));
        QVERIFY(asked.isEmpty());
        QCOMPARE(m_dialogs.messages.size(), 1);
    }

    // A reload under the rules of opening: what stands in the file's place
    // now is told, and the text stays in the document (and every pane).
    void reloadTellsWhatCannotBeRead()
    {
        const QString path = write(QStringLiteral("replaced.md"), "# Before\n");
        Asked doc(path);
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        doc.questions->reload();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("The file \"replaced.md\" was not read again."));
        QVERIFY(m_dialogs.messages.last().explanation.contains(QStringLiteral("named pipe")));
        QCOMPARE(doc.document->text(), QStringLiteral("# Before\n"));
        QCOMPARE(doc.loaded.size(), 0);
        // The text is nowhere else now: closing asks to save it.
        QVERIFY(doc.document->isModified());
        m_dialogs.answer = Dialogs::Button::Cancel;
        QVERIFY(!doc.questions->askToSave());
        QCOMPARE(m_dialogs.messages.last().message,
                 QStringLiteral("The file replaced.md was replaced by something that is not a file."));

        // Nothing to tell: a reading that went well, or a document without a file.
        const QString fine = write(QStringLiteral("fine.md"), "# Fine\n");
        Asked other(fine);
        write(QStringLiteral("fine.md"), "# Finer\n");
        other.questions->reload();
        QCOMPARE(other.document->text(), QStringLiteral("# Finer\n"));
        Asked untitled{QString()};
        untitled.questions->reload();
        QCOMPARE(m_dialogs.messages.size(), 2);
    }

    // The save question answers true only when the caller may close: after a
    // save that happened, or after No.
    void askToSave()
    {
        Asked doc{QString()};
        doc.edit(QStringLiteral("draft"));

        m_dialogs.answer = Dialogs::Button::Action;
        m_dialogs.saveAnswer.clear(); // the save dialog is cancelled
        QVERIFY(!doc.questions->askToSave());
        const Dialogs::Message &question = m_dialogs.messages.first();
        QCOMPARE(question.title, QStringLiteral("Save Changes"));
        QCOMPARE(question.message, QStringLiteral("You have unsaved changes."));
        QCOMPARE(question.explanation, QStringLiteral("Do you wish to save?"));
        QCOMPARE((QStringList{question.actionCaption, question.alternateCaption, question.cancelCaption}),
                 (QStringList{"Yes", "No", "Cancel"}));
        QVERIFY(doc.document->isModified());

        m_dialogs.answer = Dialogs::Button::Cancel;
        QVERIFY(!doc.questions->askToSave());
        m_dialogs.answer = Dialogs::Button::Alternate;
        QVERIFY(doc.questions->askToSave());
        QVERIFY(doc.document->isModified());

        m_dialogs.answer = Dialogs::Button::Action;
        m_dialogs.saveAnswer = inFolder(QStringLiteral("asked.md"));
        QVERIFY(doc.questions->askToSave());
        QVERIFY(!doc.document->isModified());
        QCOMPARE(contents(m_dialogs.saveAnswer), QByteArray("draft"));
    }

    void askToSaveSays_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("edited") << "edited" << "You have made changes to the file says.md." << "Do you wish to save?";
        QTest::newRow("gone") << "gone" << "The file says.md is gone from its folder." << "Do you wish to save it again?";
        QTest::newRow("gone, and edited") << "gone and edited" << "You have made changes to the file says.md."
                                          << "Do you wish to save it again?";
    }

    // The save question names the file and what became of it.
    void askToSaveSays()
    {
        QFETCH(QString, state);
        const QString path = write(QStringLiteral("says.md"), "# Says\n");
        Asked doc(path);
        if (state.contains(QLatin1String("edited")))
            doc.edit(QStringLiteral("# Says more\n"));
        if (state.contains(QLatin1String("gone"))) {
            QVERIFY(QFile::remove(path));
            doc.document->markGone();
        }
        m_dialogs.answer = Dialogs::Button::Cancel;
        QVERIFY(!doc.questions->askToSave());
        QTEST(m_dialogs.messages.last().message, "message");
        QTEST(m_dialogs.messages.last().explanation, "explanation");
    }

    // Before a fetch restores the file from its upstream, losing its
    // uncommitted changes: Yes goes on, No (or a closed box) keeps them.
    void askToReplaceWithUpstream()
    {
        Asked doc(write(QStringLiteral("notes.md"), "# Notes\n"));
        m_dialogs.answer = Dialogs::Button::Cancel;
        QVERIFY(!doc.questions->askToReplaceWithUpstream(QStringLiteral("notes.md"), QStringLiteral("origin/main")));
        QCOMPARE(m_dialogs.messages.size(), 1);
        const Dialogs::Message &question = m_dialogs.messages.first();
        QCOMPARE(question.icon, Dialogs::Icon::Caution);
        QCOMPARE(question.title, QStringLiteral("Fetch"));
        QCOMPARE(question.message, QStringLiteral("Replace your changes to \"notes.md\"?"));
        QCOMPARE(question.explanation, QStringLiteral("After fetching, the file is restored from its upstream branch "
                                                      "origin/main. Its uncommitted changes will be lost."));
        QCOMPARE((QStringList{question.actionCaption, question.alternateCaption, question.cancelCaption}),
                 (QStringList{"Yes", QString(), "No"}));
        m_dialogs.answer = Dialogs::Button::Action;
        QVERIFY(doc.questions->askToReplaceWithUpstream(QStringLiteral("notes.md"), QStringLiteral("origin/main")));
        QCOMPARE(doc.document->text(), QStringLiteral("# Notes\n")); // asking changes nothing
    }

    // The HTML export asks for the file at once, then saves the rendered HTML
    // there once it comes and shows the file; only the export's own answers
    // go into a file. A note says the export is under way, and its Cancel
    // drops it: the answer to it goes nowhere, the next export's to its own
    // file. An untitled document is told why it cannot export.
    void htmlExport()
    {
        SystemOpener opener;
        const QString path = write(QStringLiteral("export.md"), "# Export\n\n*done*\n");
        QWidget window;
        DocumentQuestions::Context context;
        context.window = [&window]() { return &window; };
        Asked doc(path, context);
        const QString target = inFolder(QStringLiteral("out.html"));
        m_dialogs.saveAnswer = target;
        doc.questions->exportToHTML();
        QCOMPARE(m_dialogs.saveRequests.size(), 1);
        QCOMPARE(m_dialogs.saveRequests.last().title, QStringLiteral("Save HTML"));
        QCOMPARE(m_dialogs.saveRequests.last().suggestedName, QStringLiteral("export.html"));
        QCOMPARE(doc.htmlWanted.size(), 1);
        const QString id = doc.htmlWanted.first().first().toString();
        QVERIFY(window.findChild<QProgressDialog *>() != nullptr);
        // Other requests for HTML write nothing.
        doc.questions->htmlReady(QStringLiteral("other"), QStringLiteral("<p>other</p>"));
        QVERIFY(!QFile::exists(target));
        doc.questions->htmlReady(id, QStringLiteral("<h1>Export</h1>\n<p><em>done</em></p>"));
        QCOMPARE(contents(target), QByteArray("<h1>Export</h1>\n<p><em>done</em></p>"));
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(TestEnvironment::waitFor([&]() { return window.findChild<QProgressDialog *>() == nullptr; }));
        // Answered once: the same id again is not the export's.
        doc.questions->htmlReady(id, QStringLiteral("<p>again</p>"));
        QCOMPARE(contents(target), QByteArray("<h1>Export</h1>\n<p><em>done</em></p>"));

        // Cancelled while the HTML is made (its Cancel, or Escape): nothing
        // is written.
        const QString second = inFolder(QStringLiteral("second.html"));
        m_dialogs.saveAnswer = second;
        doc.questions->exportToHTML();
        window.findChild<QProgressDialog *>()->findChild<QPushButton *>()->click();
        QVERIFY(TestEnvironment::waitFor([&]() { return window.findChild<QProgressDialog *>() == nullptr; }));
        doc.questions->exportToHTML();
        QTest::keyClick(window.findChild<QProgressDialog *>(), Qt::Key_Escape);
        m_dialogs.saveAnswer = target;
        doc.questions->exportToHTML();
        doc.questions->htmlReady(id, QStringLiteral("<p>cancelled</p>"));
        doc.questions->htmlReady(id, QStringLiteral("<p>escaped</p>"));
        doc.questions->htmlReady(id, QStringLiteral("<p>third</p>"));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(contents(target), QByteArray("<p>third</p>"));

        // No file chosen: nothing asked of the view.
        m_dialogs.saveAnswer.clear();
        doc.questions->exportToHTML();
        QCOMPARE(doc.htmlWanted.size(), 4);

        // A file that cannot be written is told with its name.
        m_dialogs.saveAnswer = QStringLiteral("/proc/refused.html");
        doc.questions->exportToHTML();
        doc.questions->htmlReady(id, QStringLiteral("<p>refused</p>"));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.last().title, QStringLiteral("Save HTML"));
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("The file \"refused.html\" could not be saved."));
        QCOMPARE(opener.opened.size(), 2);

        Asked untitled{QString()};
        const qsizetype asked = m_dialogs.saveRequests.size();
        untitled.questions->exportToHTML();
        QCOMPARE(untitled.htmlWanted.size(), 0);
        QCOMPARE(m_dialogs.saveRequests.size(), asked);
        QCOMPARE(m_dialogs.messages.last().title, QStringLiteral("Save HTML"));
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("This document has not been saved yet."));
    }

    // The first note creates the side file; a note's text is shown; a damaged
    // side file is kept and reported; a side file that cannot be written is
    // reported; a document without a file keeps no notes.
    void notes()
    {
        const QString path = write(QStringLiteral("Chapter 1.md"), "# Notes\n");
        const QString side = inFolder(QStringLiteral("Chapter 1.mdnotes"));
        Asked doc(path);
        doc.questions->addNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content")));
        doc.questions->addNote(MarkdownNote(QStringLiteral("Second"), QStringLiteral("More")));
        QCOMPARE(doc.questions->notes().size(), 2);
        QCOMPARE(doc.questions->notes().first().Content, QStringLiteral("Content"));
        QVERIFY(m_dialogs.messages.isEmpty());
        doc.questions->showNote(doc.questions->notes().first());
        QCOMPARE(m_dialogs.messages.last().title, QStringLiteral("Notes"));
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("Content"));

        TestEnvironment::writeFile(side, "{}");
        doc.questions->addNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content")));
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("The notes file \"Chapter 1.mdnotes\" held no list of notes."));
        QVERIFY(m_dialogs.messages.last().explanation.contains(QStringLiteral("Chapter 1.mdnotes.damaged")));
        QCOMPARE(contents(side + QStringLiteral(".damaged")), QByteArray("{}"));
        QCOMPARE(doc.questions->notes().size(), 1);

        QVERIFY(QFile::remove(side));
        QVERIFY(QDir().mkdir(side));
        doc.questions->removeNote(MarkdownNote(QStringLiteral("Gone"), QString()));
        doc.questions->addNote(MarkdownNote(QStringLiteral("Blocked"), QString()));
        QCOMPARE(m_dialogs.messages.last().icon, Dialogs::Icon::Stop);
        QCOMPARE(m_dialogs.messages.last().message, QStringLiteral("The notes file \"Chapter 1.mdnotes\" could not be changed."));
        QVERIFY(!m_dialogs.messages.last().explanation.isEmpty());

        const qsizetype told = m_dialogs.messages.size();
        Asked untitled{QString()};
        untitled.questions->addNote(MarkdownNote(QStringLiteral("Nowhere"), QString()));
        QVERIFY(untitled.questions->notes().isEmpty());
        QCOMPARE(m_dialogs.messages.size(), told);
    }
};

MARVOLIN_TEST_MAIN(TestDocumentQuestions)
#include "tst_documentquestions.moc"
