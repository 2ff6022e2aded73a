#include "editor/textbuffer.h"

#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

using EditorText::Edit;

// The one buffer of a text, without a page: edits and replacements as its
// observers hear them, and its storage, which stays its own once a copy it
// handed out is kept.
class TestTextBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each change is told once, as the edits that give the new text from
    // the old; a replacement is one edit over the whole old text; what
    // changes nothing tells nothing.
    void changesAreToldAsEdits()
    {
        TextBuffer buffer;
        QSignalSpy edited(&buffer, &TextBuffer::edited);
        buffer.setText(QStringLiteral("one\ntwo"));
        QVERIFY(buffer.apply({{3, 0, QStringLiteral(" and")}, {0, 1, QStringLiteral("O")}}));
        QCOMPARE(buffer.text(), QStringLiteral("One and\ntwo"));
        QCOMPARE(buffer.line(1), QStringLiteral("two"));
        buffer.setText(QStringLiteral("new"));
        QCOMPARE(buffer.line(1), QString());
        QVERIFY(!buffer.apply({{0, 1, QStringLiteral("x")}, {9, 0, QStringLiteral("y")}}));
        QVERIFY(buffer.apply({}));
        buffer.setText(QStringLiteral("new"));
        QCOMPARE(buffer.text(), QStringLiteral("new"));
        QCOMPARE(edited.size(), 3);
        QCOMPARE(edited.at(0).first().value<QList<Edit>>(), (QList<Edit>{{0, 0, QStringLiteral("one\ntwo")}}));
        QCOMPARE(edited.at(1).first().value<QList<Edit>>(), (QList<Edit>{{3, 0, QStringLiteral(" and")}, {0, 1, QStringLiteral("O")}}));
        QCOMPARE(edited.at(2).first().value<QList<Edit>>(), (QList<Edit>{{0, 11, QStringLiteral("new")}}));
    }

    // A copy kept (a pane's, the version saved) keeps the text it was
    // given, and once the event loop has turned, the buffer's edits change
    // storage of its own in place: no keystroke copies a long text.
    void editsStayInPlaceBesideKeptCopies()
    {
        TextBuffer buffer;
        const QString read(1 << 20, QLatin1Char('x'));
        buffer.setText(read);
        const QString kept = buffer.text();
        QCoreApplication::processEvents();
        const QChar *storage = buffer.text().constData();
        QVERIFY(storage != kept.constData());
        for (int key = 0; key < 100; ++key)
            QVERIFY(buffer.apply({{key, 0, QStringLiteral("y")}}));
        QCOMPARE(buffer.text().constData(), storage);
        QCOMPARE(kept, read);
        QCOMPARE(buffer.size(), read.size() + 100);
    }
};

MARVOLIN_TEST_MAIN(TestTextBuffer)
#include "tst_textbuffer.moc"
