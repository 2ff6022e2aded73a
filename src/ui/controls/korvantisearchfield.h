#pragma once

#include "ui/controls/searchhistory.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvantiuicontrol.h"

#include <QPointer>
#include <QRectF>

#include <optional>

class QLineEdit;
class SearchFieldEdit;

// The suite's search box: a painted box with rounded corners, a magnifier at
// its left (a clock and a small caret while it keeps a search history), a
// clear button at its right while it holds text, and the text or a hint in
// between. Typing happens in a line edit that the control makes when it opens
// and shows only while that has the keyboard focus; otherwise the control
// paints the text itself. The history has a menu behind the left icon and can
// complete what is typed inline.
//
// Opening is raised to the host as opened(), once the line edit exists.
class KorvantiSearchField : public KorvantiUIControl
{
    Q_OBJECT

public:
    explicit KorvantiSearchField(QWidget *parent = nullptr);
    // Detaches the line edit's handlers, then raises Closing.
    ~KorvantiSearchField() override;

    // Whether Return puts the text first in the history.
    bool AddSearchesToHistory() const { return mAddSearchesToHistory; }
    void setAddSearchesToHistory(bool add) { mAddSearchesToHistory = add; }

    // Inline completion from the history; Tab then accepts a completion
    // instead of moving the focus.
    bool Autocomplete() const { return mAutocomplete; }
    void setAutocomplete(bool autocomplete) { mAutocomplete = autocomplete; }

    // Opaque white is kept as FEFEFE, opaque black as 010101. Raises
    // RuntimeException for none. Passed on to the line edit (and repainted)
    // while UseCustomColors is on.
    std::optional<ColorGroup> BackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const std::optional<ColorGroup> &colours);

    // The corner arcs' width and height (a diameter). Repaints.
    int BorderRadius() const { return mBorderRadius; }
    void setBorderRadius(int radius);

    std::optional<ColorGroup> ClearButtonColor() const { return mClearButtonColor; }
    void setClearButtonColor(const std::optional<ColorGroup> &colours);

    bool HasClearButton() const { return mHasClearButton; }
    void setHasClearButton(bool hasClearButton);

    // Whether the history shows (clock, caret and menu); no repaint.
    bool HasHistory() const { return mHasHistory; }
    void setHasHistory(bool hasHistory) { mHasHistory = hasHistory; }

    // Painted while the text is empty and the line edit hidden. Repaints.
    QString Hint() const { return mHint; }
    void setHint(const QString &hint);

    // The history menu's last item, which empties the history.
    QString HistoryClearText() const { return mHistoryClearText; }
    void setHistoryClearText(const QString &text) { mHistoryClearText = text; }

    // Assigning adds the text's entries to the history, as setHistory does.
    QString InitialHistory() const { return mInitialHistory; }
    void setInitialHistory(const QString &history);

    std::optional<ColorGroup> MagnifierColor() const { return mMagnifierColor; }
    void setMagnifierColor(const std::optional<ColorGroup> &colours);

    // The line edit's text once it exists, else the stored text. Assigning
    // sets both; no repaint.
    QString Text() const;
    void setText(const QString &text);

    // Nudged and passed on as BackgroundColor is.
    std::optional<ColorGroup> TextColor() const { return mTextColor; }
    void setTextColor(const std::optional<ColorGroup> &colours);

    // The font of the text the control paints itself and by which it sizes
    // the line edit: "System" is the system font, size 0 the default size.
    // Each setter repaints.
    QString TextFont() const { return mTextFont; }
    void setTextFont(const QString &name);
    int TextSize() const { return mTextSize; }
    void setTextSize(int size);
    bool TextBold() const { return mTextBold; }
    void setTextBold(bool bold);
    bool TextItalic() const { return mTextItalic; }
    void setTextItalic(bool italic);
    bool TextUnderline() const { return mTextUnderline; }
    void setTextUnderline(bool underline);

    // Paint with the colour properties instead of the system's. Turning it on
    // passes BackgroundColor and TextColor through their setters again, so
    // both must be set first; turning it off only repaints.
    bool UseCustomColors() const { return mUseCustomColors; }
    void setUseCustomColors(bool use);

    // The history, newest first. Adding puts each value first in turn; no
    // repaint, no event.
    void AddHistory(const QStringList &values);
    void AddHistory(const QString &value);
    // Removes every entry equal to `value` (ignoring letter case).
    void RemoveHistory(const QString &value);
    // Empties the history and repaints; raises nothing.
    void ClearHistory();
    // The entries joined with ",".
    QString History() const;
    // Adds the trimmed pieces of `text` split at ",", in text order, on top of
    // the entries there.
    void setHistory(const QString &text);

    // The line edit, once the control has opened.
    QLineEdit *textField() const;

    // The press areas of the last paint.
    std::optional<QRectF> magnifierBounds() const { return boundsMagnifier; }
    std::optional<QRectF> clearBounds() const { return boundsClear; }

Q_SIGNALS:
    void Closing();
    // Return was released in the line edit (after the history was updated).
    void EnterPressed();
    void FocusLost();
    void FocusReceived();
    // The history menu's clear item was chosen.
    void HistoryCleared();
    // The line edit's text changed, typed or assigned (after any completion).
    void TextChanged();
    // The clear button was pressed.
    void TextCleared();

protected:
    void Opening() override;
    void Paint(QPainter &g) override;
    bool PointerDown(QPointF pos) override;

    void focusInEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class SearchFieldEdit;

    void initializeField();
    void positionField();
    qreal lineHeight() const;
    QFont paintFont() const;
    void showHistoryMenu();

    // Handlers of the line edit's events.
    void onTextChanged();
    void onFocusReceived();
    void onFocusLost(Qt::FocusReason reason);
    bool onKeyDown(const QKeyEvent *event);
    void onKeyUp(const QKeyEvent *event);

    bool mAddSearchesToHistory = false;
    bool mAutocomplete = false;
    std::optional<ColorGroup> mBackgroundColor;
    int mBorderRadius = 8;
    std::optional<ColorGroup> mClearButtonColor;
    bool mHasClearButton = true;
    bool mHasHistory = true;
    QString mHint;
    QString mHistoryClearText = QStringLiteral("Clear...");
    QString mInitialHistory;
    std::optional<ColorGroup> mMagnifierColor;
    QString mText;
    bool mTextBold = false;
    std::optional<ColorGroup> mTextColor;
    QString mTextFont = QStringLiteral("System");
    bool mTextItalic = false;
    int mTextSize = 0;
    bool mTextUnderline = false;
    bool mUseCustomColors = false;

    QPointer<SearchFieldEdit> field;
    SearchHistory historyArray;
    std::optional<QRectF> boundsMagnifier;
    std::optional<QRectF> boundsClear;
    bool autocompleteActive = false;
    int lastKey = 0;
    // Set when the line edit gave the focus away backwards, so that the
    // control, which stands before it in the focus chain, passes it on.
    bool fieldLeftBackwards = false;
};
