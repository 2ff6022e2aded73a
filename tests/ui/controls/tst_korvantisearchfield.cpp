// Mouse events go through the window system, as a real pointer's do: to the
// widget under the pointer or holding the press, with entering and leaving.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/controls/korvantisearchfield.h"
#include "ui/controls/searchfieldlayout.h"
#include "ui/controls/searchhistory.h"

#include "platform/dialogs.h"
#include "platform/runtimeexception.h"
#include "ui/foundation/korvanticolors.h"

#include "testenvironment.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace SearchFieldLayout;

// Needed before the first addColumn or QFETCH with this type: the icon and field rows carry areas
// that may be absent, and Qt Test stores them by meta-type.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// Gives the empty value the column's exact type. A bare std::nullopt has a type of its own, which
// the row's << operator could not store in a std::optional<QRectF> column.
std::optional<QRectF> none()
{
    return std::nullopt;
}

// Wraps the rectangle for the same reason: a plain QRectF in a row would not match the type of the
// column.
std::optional<QRectF> box(qreal x, qreal y, qreal w, qreal h)
{
    return QRectF(x, y, w, h);
}

// What the icon set gives for a requested size: whole pixels, cut down.
QSize truncated(QSizeF pixels)
{
    // int() cuts towards zero, so a request for 12.9 by 9.9 gives 12 by 9 and not 13 by 10.
    return QSize(int(pixels.width()), int(pixels.height()));
}

// A window with a search field and a line edit, which comes first in the
// focus chain and so takes the focus when the window opens.
struct Window
{
    // Both controls are children of this window and are deleted with it; the pointers below own
    // nothing.
    QWidget window;
    QLineEdit *next;
    KorvantiSearchField *search;

    Window()
    {
        window.resize(400, 100);
        next = new QLineEdit(&window);
        next->setGeometry(10, 60, 100, 24);
        search = new KorvantiSearchField(&window);
        // Mouse positions given to the field count from this corner: (150, 15) in the field is
        // (160, 35) in the window and hits its middle.
        search->setGeometry(10, 20, 300, 30);
        search->setHint(QStringLiteral("Search..."));
    }

    // Call this before magnifierCentre() and before sending events. It fails when the window is
    // not exposed or when no magnifier area turns up within the wait.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // The press areas come from the first paint that has the icons.
        return TestEnvironment::waitFor([this]() { return search->magnifierBounds().has_value(); });
    }

    QLineEdit *edit() const { return search->textField(); }

    // Reads the optional without testing it, so it relies on show() having returned true.
    QPoint magnifierCentre() const { return search->magnifierBounds()->center().toPoint(); }
};

} // namespace

// The first tests check the parts with plain values: history, completion, places of icons and line
// edit, presses and colours. The last three put the assembled field into a window and repeat the
// same rules through real keys, clicks and paints, so a failure there alone points to the wiring
// between the parts.
class TestKorvantiSearchField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The responder installed in historyMenu() refers to local variables of that test, so it must
    // be gone before another test can open a menu.
    void cleanup() { Dialogs::clearResponder(); }

    void historyTextForm()
    {
        SearchHistory history;
        // The parts are trimmed and put in front one by one: a, then b,a, then c,b,a. Reading a
        // text back in therefore reverses it.
        history.addText(QStringLiteral("a, b ,c"));
        QCOMPARE(history.text(), QStringLiteral("c,b,a"));
        // Adding c, b and a in turn to the front of c,b,a gives c,c,b,a, then b,c,c,b,a, then
        // a,b,c,c,b,a.
        history.addText(history.text()); // on top, without a duplicate test
        QCOMPARE(history.text(), QStringLiteral("a,b,c,c,b,a"));
        // An empty text adds no entry, so the count stays at the six from before.
        history.addText(QString());
        QCOMPARE(history.entries().size(), 6);

        // Both ways of adding put the last value given first.
        SearchHistory added;
        added.add(QStringLiteral("a"));
        added.add(QStringLiteral("b"));
        // A list is taken in its own order, each value going to the front, so its last value d
        // ends up first.
        added.add(QStringList{QStringLiteral("c"), QStringLiteral("d")});
        QCOMPARE(added.text(), QStringLiteral("d,c,b,a"));

        // Removing takes every equal entry, whatever its letter case.
        history.remove(QStringLiteral("B"));
        // Upper-case B takes out both b entries of a,b,c,c,b,a; the duplicates of a and c stay.
        QCOMPARE(history.text(), QStringLiteral("a,c,c,a"));

        // A comma inside an entry is not escaped: it comes back as two.
        SearchHistory comma;
        // Reading the text x,y splits it at the comma: x is added, then y in front of it.
        comma.add(QStringLiteral("x,y"));
        SearchHistory copy;
        copy.addText(comma.text());
        QCOMPARE(copy.entries(), QStringList({QStringLiteral("y"), QStringLiteral("x")}));
    }

    void completion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        // The key that caused the change. It matters because completing right after a deletion
        // would put back what the user has just removed.
        QTest::addColumn<int>("lastKey");
        QTest::addColumn<bool>("autocomplete");
        QTest::addColumn<QString>("text"); // empty: no completion
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");

        // History: abcd (newest), abxy.
        QTest::newRow("first letter") << "a" << 1 << int('a') << true << "abcd" << 1 << 3;
        // Both entries start with ab and the newer one wins. The selection runs from the caret to
        // the end, 4 - 2 = 2 letters, so the next key typed replaces it.
        QTest::newRow("typed over the selection") << "ab" << 2 << int('b') << true << "abcd" << 2 << 2;
        // The newest entry abcd does not start with abx, so the search goes on to the older one.
        QTest::newRow("the older entry") << "abx" << 3 << int('x') << true << "abxy" << 3 << 1;
        // The whole text is replaced by the entry, including the letters already typed, so AB
        // turns into ab.
        QTest::newRow("the entry's letter case wins") << "AB" << 2 << int('B') << true << "abcd" << 2 << 2;
        // Nothing is left to select, but there is still a result, because the letter case changes.
        QTest::newRow("a whole entry in other case") << "ABCD" << 4 << int('D') << true << "abcd" << 4 << 0;
        QTest::newRow("after Backspace") << "a" << 1 << 8 << true << "" << 0 << 0;
        QTest::newRow("completion off") << "a" << 1 << int('a') << false << "" << 0 << 0;
        // An empty text is the beginning of any entry, yet it must not bring up the newest one.
        QTest::newRow("nothing typed") << "" << 0 << int('a') << true << "" << 0 << 0;
        QTest::newRow("no entry matches") << "z" << 1 << int('z') << true << "" << 0 << 0;
    }

    void completion()
    {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(int, lastKey);
        QFETCH(bool, autocomplete);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        SearchHistory history;
        // The last value of the list becomes the newest entry, so abcd is tried before abxy.
        history.add(QStringList{QStringLiteral("abxy"), QStringLiteral("abcd")});
        const auto completed = history.complete(typed, caret, lastKey, autocomplete);
        // An empty text column stands for no result, and in that case the start and length columns
        // are not compared.
        QCOMPARE(completed.has_value(), !text.isEmpty());
        if (!completed)
            return;
        QCOMPARE(completed->text, text);
        QCOMPARE(completed->selectionStart, start);
        QCOMPARE(completed->selectionLength, length);
    }

    void iconPlaces_data()
    {
        QTest::addColumn<QSizeF>("control");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("ready"); // the icon set gives pictures
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("clearShown");
        // The clear area from the placement before. It is passed in because the area can outlast
        // the button, as the last two rows show from both sides.
        QTest::addColumn<std::optional<QRectF>>("previousClear");
        QTest::addColumn<std::optional<QRectF>>("magnifierDrawn");
        QTest::addColumn<std::optional<QRectF>>("caretDrawn");
        QTest::addColumn<std::optional<QRectF>>("boundsMagnifier");
        QTest::addColumn<std::optional<QRectF>>("boundsClear");

        // The icon size for this height is 10, which puts the icon at (20 - 10) / 2 = 5 from the
        // top. The clear area from 26 to 34 reaches past the control's width of 30.
        const QSizeF small(30, 20);
        // The clear button keeps off the icon, even past the right edge.
        QTest::newRow("scale 1") << small << 1.0 << true << false << true << none() << box(8, 5, 10, 10) << none()
                                 << box(8, 5, 10, 10) << box(26, 5, 8, 10);
        // The magnifier picture is 20 pixels wide here; divided by the scale that is the same 10
        // points as in the first row.
        QTest::newRow("scale 2: twice the pixels, the same points")
            << small << 2.0 << true << false << true << none() << box(8, 5, 10, 10) << none() << box(8, 5, 10, 10)
            << box(26, 5, 8, 10);
        // The caret starts where the icon ends, 8 + 10 = 18. The press area adds half the caret's
        // width of 5, 10 + 2.5 = 12.5, and so ends at 20.5 while the caret goes on to 23.
        QTest::newRow("history: the area takes half the caret")
            << small << 1.0 << true << true << false << none() << box(8, 5, 10, 10) << box(18, 7.5, 5, 5)
            << box(8, 5, 12.5, 10) << none();
        QTest::newRow("history at scale 2") << small << 2.0 << true << true << false << none() << box(8, 5, 10, 10)
                                            << box(18, 7.5, 5, 5) << box(8, 5, 12.5, 10) << none();
        // The icon does not shrink to nothing: at size 1 it fills the height and starts at (1 - 1)
        // / 2 = 0.
        QTest::newRow("one point high: icon size 1")
            << QSizeF(30, 1) << 1.0 << true << false << false << none() << box(8, 0, 1, 1) << none()
            << box(8, 0, 1, 1) << none();
        // Without pictures even the previous clear area is dropped, although the button is wanted.
        QTest::newRow("icons not ready: no press areas")
            << small << 1.0 << false << true << true << box(26, 5, 8, 10) << none() << none() << none() << none();
        // With pictures at hand the previous clear area is carried over unchanged, although no
        // button is drawn. The clearButton() test shows the effect on a real field.
        QTest::newRow("clear button gone: its area stays")
            << small << 1.0 << true << false << false << box(26, 5, 8, 10) << box(8, 5, 10, 10) << none()
            << box(8, 5, 10, 10) << box(26, 5, 8, 10);
    }

    void iconPlaces()
    {
        QFETCH(QSizeF, control);
        QFETCH(qreal, scale);
        QFETCH(bool, ready);
        QFETCH(bool, history);
        QFETCH(bool, clearShown);
        QFETCH(std::optional<QRectF>, previousClear);
        QFETCH(std::optional<QRectF>, magnifierDrawn);
        QFETCH(std::optional<QRectF>, caretDrawn);
        QFETCH(std::optional<QRectF>, boundsMagnifier);
        QFETCH(std::optional<QRectF>, boundsClear);

        const qreal size = iconSize(control);
        Pictures pictures;
        pictures.clearShown = clearShown;
        // When the icon set is not ready, all three pictures stay unset, and that is how place()
        // learns of it.
        if (ready) {
            pictures.magnifier = truncated(magnifierPixels(size, scale));
            // No separate flag for the history goes to place(); here it is the presence of a caret
            // picture that tells it.
            if (history)
                pictures.caret = truncated(caretPixels(size, scale));
            if (clearShown)
                pictures.clear = truncated(clearPixels(size, scale));
        }
        // Guards the row itself: with size 10 the picture must be 20 by 20 pixels, or the scale 2
        // rows would not test the conversion back to points. The picture is read only when ready
        // is true, as it is unset otherwise.
        if (ready && scale == 2.0)
            QCOMPARE(*pictures.magnifier, QSize(qRound(2 * size), qRound(2 * size)));
        const Areas areas = place(control, scale, pictures, previousClear);
        QCOMPARE(areas.magnifierDrawn, magnifierDrawn);
        QCOMPARE(areas.caretDrawn, caretDrawn);
        QCOMPARE(areas.boundsMagnifier, boundsMagnifier);
        QCOMPARE(areas.boundsClear, boundsClear);
    }

    // The control's rectangle is in its parent's coordinates and so is the result: without icons
    // the line edit starts at 10 + 4 = 14 and is 300 - 8 = 292 wide.
    void fieldPlace_data()
    {
        QTest::addColumn<QRect>("control");
        QTest::addColumn<std::optional<QRectF>>("magnifier");
        QTest::addColumn<std::optional<QRectF>>("clear");
        QTest::addColumn<qreal>("lineHeight");
        QTest::addColumn<QRect>("expected");
        // The line is centred in the control, 20 + (30 - 16) / 2 = 27, and the line edit is 8
        // higher than the line, 16 + 8 = 24.
        QTest::newRow("between the two areas") << QRect(10, 20, 300, 30) << box(8, 5, 20.5, 10) << box(270, 9, 12, 12)
                                               << 16.0 << QRect(46, 27, 244, 24);
        QTest::newRow("no icon yet") << QRect(10, 20, 300, 30) << none() << none() << 16.0 << QRect(14, 27, 292, 24);
        // A line of 15 in a height of 10 gives 20 + (10 - 15) / 2 = 17.5, which comes out as 17,
        // above the control's top of 20.
        QTest::newRow("shorter than a line: above the top")
            << QRect(10, 20, 300, 10) << none() << none() << 15.0 << QRect(14, 17, 292, 23);
    }

    void fieldPlace()
    {
        QFETCH(QRect, control);
        QFETCH(std::optional<QRectF>, magnifier);
        QFETCH(std::optional<QRectF>, clear);
        QFETCH(qreal, lineHeight);
        QFETCH(QRect, expected);
        QCOMPARE(fieldGeometry(control, magnifier, clear, lineHeight), expected);
    }

    void pressAndPointer_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("hasHistory");
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("text");
        // Action and cursor travel as int, so PressAction needs no meta-type declaration; the test
        // casts the results in the same way.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("cursor");

        // A 30 x 20 field with history: left area (8, 5, 12.5, 10), caret up
        // to 23, clear button (26, 5, 8, 10).
        const int menu = int(PressAction::HistoryMenu), focus = int(PressAction::Focus), clear = int(PressAction::Clear);
        QTest::newRow("on the clock") << QPointF(12, 10) << true << true << true << menu << int(Qt::PointingHandCursor);
        // At x = 22 the pointer is over the drawn caret but past the area's end at 20.5, so the
        // press gives focus instead of opening the menu.
        QTest::newRow("right half of the caret") << QPointF(22, 10) << true << true << true << focus << int(Qt::IBeamCursor);
        QTest::newRow("history hidden, entries kept")
            << QPointF(12, 10) << false << true << true << focus << int(Qt::PointingHandCursor);
        // An empty history has nothing to offer, so the area behaves like the text beside it.
        QTest::newRow("empty history") << QPointF(12, 10) << true << false << true << focus << int(Qt::IBeamCursor);
        QTest::newRow("clear button") << QPointF(28, 10) << true << true << true << clear << int(Qt::PointingHandCursor);
        // pressAction() is not told whether there is text, so the remaining area still clears.
        // cursorAt() is told, and shows the text cursor.
        QTest::newRow("clear button's area after the text was typed away")
            << QPointF(28, 10) << true << true << false << clear << int(Qt::IBeamCursor);
    }

    void pressAndPointer()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, hasHistory);
        QFETCH(bool, entries);
        QFETCH(bool, text);
        QFETCH(int, action);
        QFETCH(int, cursor);
        const auto magnifier = box(8, 5, 12.5, 10), clear = box(26, 5, 8, 10);
        QCOMPARE(int(pressAction(at, magnifier, clear, hasHistory, entries)), action);
        QCOMPARE(int(cursorAt(at, magnifier, clear, entries, text)), cursor);
    }

    void colours()
    {
        // White has no room upwards and goes one step down, black in the next check goes one step
        // up. A colour that is not opaque is returned unchanged.
        QCOMPARE(nudged(ColorGroup(QColor(255, 255, 255))).current(), QColor(254, 254, 254));
        QCOMPARE(nudged(ColorGroup(QColor(0, 0, 0))).current(), QColor(1, 1, 1));
        const ColorGroup translucent(QColor(255, 255, 255, 128));
        QVERIFY(nudged(translucent) == translucent);

        // The values go in by position. The nullopt is the clear button's colour, which is why
        // clearColour() throws below while the other colours can be read.
        SearchFieldColours custom{true, false, ColorGroup(QColor(100, 100, 100)), ColorGroup(QColor(1, 2, 3)),
                                  std::nullopt, ColorGroup(QColor(4, 5, 6))};
        QCOMPARE(custom.backgroundColour(), KorvantiColors::Darken(QColor(100, 100, 100), 10));
        QCOMPARE(custom.iconColour(), QColor(1, 2, 3));
        QCOMPARE(custom.textColour(), QColor(4, 5, 6)); // disabled or not
        QVERIFY_THROWS_EXCEPTION(RuntimeException, custom.clearColour());

        KorvantiSearchField field;
        // Custom colours cannot be switched on while none have been set; the call throws.
        QVERIFY_THROWS_EXCEPTION(RuntimeException, field.setUseCustomColors(true));
        field.setBackgroundColor(ColorGroup(QColor(255, 255, 255)));
        // The setter stores the nudged colour, so reading it back gives 254 and not the 255 passed
        // in.
        QCOMPARE(field.BackgroundColor()->current(), QColor(254, 254, 254));
    }

    void typingReturnAndTab()
    {
        Window w;
        // Created before show(), because the signal comes during opening and would otherwise be
        // missed.
        QSignalSpy opened(w.search, &KorvantiSearchField::opened);
        w.search->setText(QStringLiteral("kept"));
        w.search->setAddSearchesToHistory(true);
        QVERIFY(w.show());
        QCOMPARE(opened.count(), 1);
        QVERIFY(w.edit());
        QVERIFY(w.edit()->isHidden()); // shown only while it has the focus
        QCOMPARE(w.edit()->text(), QStringLiteral("kept"));

        // These spies start after the opening, so the initial setText() and the first focus
        // changes are not in their counts.
        QSignalSpy changed(w.search, &KorvantiSearchField::TextChanged);
        QSignalSpy entered(w.search, &KorvantiSearchField::EnterPressed);
        QSignalSpy received(w.search, &KorvantiSearchField::FocusReceived);
        QSignalSpy lost(w.search, &KorvantiSearchField::FocusLost);

        // A press on the text gives the focus to the line edit, which shows.
        QTest::mouseClick(w.search, Qt::LeftButton, {}, QPoint(150, 15));
        QVERIFY(TestEnvironment::waitFor([&]() { return w.edit()->hasFocus(); }));
        QVERIFY(w.edit()->isVisible());
        // The exact number is left open; what matters is that the focus was reported at all.
        QVERIFY(received.count() >= 1);

        // With everything selected, the first key replaces the old text in a single change, so
        // three keys make exactly three changes.
        w.edit()->selectAll();
        QTest::keyClicks(w.edit(), QStringLiteral("abc"));
        QCOMPARE(w.search->Text(), QStringLiteral("abc"));
        QCOMPARE(changed.count(), 3);

        QTest::keyClick(w.edit(), Qt::Key_Return);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(w.search->Text(), QStringLiteral("abc")); // no line break
        QTest::keyClick(w.edit(), Qt::Key_Return);
        QCOMPARE(entered.count(), 2);
        // Return was pressed twice with the same text, so the second search must not add a second
        // entry.
        QCOMPARE(w.search->History(), QStringLiteral("abc")); // first, once

        // Without completion Tab moves on, and the line edit hides.
        QTest::keyClick(w.edit(), Qt::Key_Tab);
        QVERIFY(TestEnvironment::waitFor([&]() { return w.next->hasFocus(); }));
        QVERIFY(w.edit()->isHidden());
        QCOMPARE(lost.count(), 1);

        // With completion Tab accepts what was completed and keeps the focus.
        w.search->ClearHistory();
        // Same entries and order as in completion(), so abcd is the newest and is offered first.
        w.search->AddHistory(QStringList{QStringLiteral("abxy"), QStringLiteral("abcd")});
        w.search->setAutocomplete(true);
        w.search->setText(QString());
        w.search->setFocus(Qt::TabFocusReason);
        QVERIFY(TestEnvironment::waitFor([&]() { return w.edit()->hasFocus(); }));
        QTest::keyClick(w.edit(), Qt::Key_A);
        QCOMPARE(w.edit()->text(), QStringLiteral("abcd"));
        // The typed a stays outside the selection; the next key or Backspace therefore acts on the
        // completed part alone.
        QCOMPARE(w.edit()->selectedText(), QStringLiteral("bcd"));
        QTest::keyClick(w.edit(), Qt::Key_Backspace); // takes the completion away, completes nothing
        QCOMPARE(w.edit()->text(), QStringLiteral("a"));
        QTest::keyClick(w.edit(), Qt::Key_B);
        QCOMPARE(w.edit()->selectedText(), QStringLiteral("cd"));
        // With a completion selected, Tab keeps the text, drops the selection and moves the caret
        // to the end, 4. Without one it would move the focus, as shown above.
        QTest::keyClick(w.edit(), Qt::Key_Tab);
        QVERIFY(w.edit()->hasFocus());
        QCOMPARE(w.edit()->text(), QStringLiteral("abcd"));
        QCOMPARE(w.edit()->selectedText(), QString());
        QCOMPARE(w.edit()->cursorPosition(), 4);

        // Shift-Tab goes back past the field, not into it again.
        QTest::keyClick(w.edit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(TestEnvironment::waitFor([&]() { return !w.edit()->hasFocus(); }));
        // The outer field must not hold the focus either, since that would pass it straight back
        // to the line edit.
        QVERIFY(!w.search->hasFocus());
        QVERIFY(w.edit()->isHidden());
    }

    void historyMenu()
    {
        Window w;
        // The last value is the newest, so the menu begins with new. The entries named - and
        // Clear... look like the menu's own items and check that those are not recognised by their
        // text.
        w.search->AddHistory(QStringList{QStringLiteral("old"), QStringLiteral("-"), QStringLiteral("Clear..."),
                                         QStringLiteral("new")});
        QVERIFY(w.show());
        QSignalSpy cleared(w.search, &KorvantiSearchField::HistoryCleared);

        QList<QStringList> shown;
        // The responder reads this by reference, so each new value below is the answer to the next
        // click. The value -1 stands for a dismissed menu.
        int answer = -1;
        Dialogs::Responder responder;
        responder.menu = [&](const QList<Dialogs::MenuItem> &items) {
            QStringList texts;
            for (const auto &item : items)
                texts << item.text;
            shown << texts;
            return answer;
        };
        Dialogs::setResponder(responder);

        // Dismissed: nothing changes.
        QTest::mouseClick(w.search, Qt::LeftButton, {}, w.magnifierCentre());
        QCOMPARE(shown.size(), 1);
        // Four entries at 0 to 3, then the menu's own separator at 4 and its clear item at 5. The
        // later answers count on these positions.
        QCOMPARE(shown.at(0), QStringList({"new", "Clear...", "-", "old", "-", "Clear..."}));
        QCOMPARE(w.search->History(), QStringLiteral("new,Clear...,-,old"));

        // An entry: first in the history, wholly selected in the line edit.
        answer = 3;
        QTest::mouseClick(w.search, Qt::LeftButton, {}, w.magnifierCentre());
        // The chosen entry moves to the front instead of being added again: there are still four.
        QCOMPARE(w.search->History(), QStringLiteral("old,new,Clear...,-"));
        QCOMPARE(w.search->Text(), QStringLiteral("old"));
        QCOMPARE(w.edit()->selectedText(), QStringLiteral("old"));

        // An entry with the clear item's text is an entry.
        answer = 2;
        QTest::mouseClick(w.search, Qt::LeftButton, {}, w.magnifierCentre());
        // After the previous choice the menu reads old, new, Clear..., -, so position 2 is the
        // entry, and choosing it must not empty the history.
        QCOMPARE(w.search->History(), QStringLiteral("Clear...,old,new,-"));
        QCOMPARE(cleared.count(), 0);

        // A separator cannot be chosen: the menu counts as dismissed.
        answer = 4;
        QTest::mouseClick(w.search, Qt::LeftButton, {}, w.magnifierCentre());
        QCOMPARE(w.search->History(), QStringLiteral("Clear...,old,new,-"));

        // The clear item, known by its tag.
        answer = 5;
        QTest::mouseClick(w.search, Qt::LeftButton, {}, w.magnifierCentre());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(w.search->History(), QString());
    }

    void clearButton()
    {
        Window w;
        w.search->setText(QStringLiteral("abc"));
        QVERIFY(w.show());
        // The clear area comes from a paint with text in the field, so it has to be waited for
        // before its centre is read.
        QVERIFY(TestEnvironment::waitFor([&]() { return w.search->clearBounds().has_value(); }));
        QSignalSpy cleared(w.search, &KorvantiSearchField::TextCleared);
        QSignalSpy changed(w.search, &KorvantiSearchField::TextChanged);
        // Kept for the second press further down, when the button itself is no longer drawn.
        const QPoint button = w.search->clearBounds()->center().toPoint();

        QTest::mouseClick(w.search, Qt::LeftButton, {}, button);
        QCOMPARE(w.search->Text(), QString());
        // One press gives one change of text and one request to clear.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cleared.count(), 1);
        QVERIFY(TestEnvironment::waitFor([&]() { return w.edit()->hasFocus(); }));

        // Typed away, the button goes but its area stays pressable.
        QTest::keyClick(w.edit(), Qt::Key_X);
        QTest::keyClick(w.edit(), Qt::Key_Backspace);
        // Paints at once instead of at some later time, so the areas have been worked out for the
        // empty text before they are checked.
        w.search->repaint();
        QVERIFY(w.search->clearBounds().has_value());
        QTest::mouseClick(w.search, Qt::LeftButton, {}, button);
        // The press counts as clearing even though the text was empty already.
        QCOMPARE(cleared.count(), 2);
    }
};

// As the Q_OBJECT class is defined in this .cpp, the moc output is included after it; the test
// slots are found through that meta-object.
MARVOLIN_TEST_MAIN(TestKorvantiSearchField)
#include "tst_korvantisearchfield.moc"
