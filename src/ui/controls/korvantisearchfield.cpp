#include "ui/controls/korvantisearchfield.h"

#include "platform/dialogs.h"
#include "platform/runtimeexception.h"
#include "svg/korvantifontawesome.h"
#include "svg/korvantisvg.h"
#include "ui/controls/controlfont.h"
#include "ui/controls/searchfieldlayout.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

// The line edit inside the search field. It hands its keys and focus changes
// to the field first; detach() cuts it off when the field goes.
class SearchFieldEdit : public QLineEdit
{
public:
    explicit SearchFieldEdit(KorvantiSearchField *owner)
        : QLineEdit(owner)
        , m_owner(owner)
    {
    }

    void detach() { m_owner = nullptr; }

protected:
    bool event(QEvent *event) override
    {
        if (m_owner && event->type() == QEvent::KeyPress && m_owner->onKeyDown(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        const bool result = QLineEdit::event(event);
        if (m_owner && event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            m_owner->onKeyUp(static_cast<QKeyEvent *>(event));
        return result;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (m_owner)
            m_owner->onFocusReceived();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (m_owner)
            m_owner->onFocusLost(event->reason());
    }

private:
    KorvantiSearchField *m_owner;
};

namespace {

QImage solidIcon(const QString &name, QSizeF pixels, const QColor &colour)
{
    return KorvantiFontAwesome::Render(KorvantiFontAwesome::IconTypes::Solid, name, ColorGroup(colour),
                                       pixels.width(), pixels.height());
}

std::optional<QSize> sizeOf(const QImage &picture)
{
    return picture.isNull() ? std::nullopt : std::optional<QSize>(picture.size());
}

void setFieldColour(QLineEdit *edit, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = edit->palette();
    palette.setColor(role, colour);
    edit->setPalette(palette);
}

} // namespace

KorvantiSearchField::KorvantiSearchField(QWidget *parent)
    : KorvantiUIControl(parent)
{
    // Moves without a button set the pointer shape.
    setMouseTracking(true);
}

KorvantiSearchField::~KorvantiSearchField()
{
    if (field) {
        field->detach();
        disconnect(field, nullptr, this, nullptr);
    }
    Q_EMIT Closing();
}

void KorvantiSearchField::setBackgroundColor(const std::optional<ColorGroup> &colours)
{
    if (!colours)
        throw RuntimeException(QStringLiteral("BackgroundColor needs a colour group."));
    mBackgroundColor = SearchFieldLayout::nudged(*colours);
    if (mUseCustomColors && field) {
        setFieldColour(field, QPalette::Base, mBackgroundColor->current());
        update();
    }
}

void KorvantiSearchField::setTextColor(const std::optional<ColorGroup> &colours)
{
    if (!colours)
        throw RuntimeException(QStringLiteral("TextColor needs a colour group."));
    mTextColor = SearchFieldLayout::nudged(*colours);
    if (mUseCustomColors && field) {
        setFieldColour(field, QPalette::Text, mTextColor->current());
        update();
    }
}

void KorvantiSearchField::setUseCustomColors(bool use)
{
    mUseCustomColors = use;
    if (!use) {
        // The colours already given to the line edit stay.
        update();
        return;
    }
    setBackgroundColor(mBackgroundColor);
    setTextColor(mTextColor);
}

void KorvantiSearchField::setBorderRadius(int radius)
{
    mBorderRadius = radius;
    update();
}

void KorvantiSearchField::setClearButtonColor(const std::optional<ColorGroup> &colours)
{
    mClearButtonColor = colours;
    update();
}

void KorvantiSearchField::setHasClearButton(bool hasClearButton)
{
    mHasClearButton = hasClearButton;
    update();
}

void KorvantiSearchField::setHint(const QString &hint)
{
    mHint = hint;
    update();
}

void KorvantiSearchField::setInitialHistory(const QString &history)
{
    mInitialHistory = history;
    setHistory(history);
}

void KorvantiSearchField::setMagnifierColor(const std::optional<ColorGroup> &colours)
{
    mMagnifierColor = colours;
    update();
}

QString KorvantiSearchField::Text() const
{
    return field ? field->text() : mText;
}

void KorvantiSearchField::setText(const QString &text)
{
    if (field)
        field->setText(text);
    mText = text;
}

void KorvantiSearchField::setTextFont(const QString &name)
{
    mTextFont = name;
    update();
}

void KorvantiSearchField::setTextSize(int size)
{
    mTextSize = size;
    update();
}

void KorvantiSearchField::setTextBold(bool bold)
{
    mTextBold = bold;
    update();
}

void KorvantiSearchField::setTextItalic(bool italic)
{
    mTextItalic = italic;
    update();
}

void KorvantiSearchField::setTextUnderline(bool underline)
{
    mTextUnderline = underline;
    update();
}

void KorvantiSearchField::AddHistory(const QStringList &values)
{
    historyArray.add(values);
}

void KorvantiSearchField::AddHistory(const QString &value)
{
    historyArray.add(value);
}

void KorvantiSearchField::RemoveHistory(const QString &value)
{
    historyArray.remove(value);
}

void KorvantiSearchField::ClearHistory()
{
    historyArray.clear();
    update();
}

QString KorvantiSearchField::History() const
{
    return historyArray.text();
}

void KorvantiSearchField::setHistory(const QString &text)
{
    historyArray.addText(text);
}

QLineEdit *KorvantiSearchField::textField() const
{
    return field;
}

void KorvantiSearchField::Opening()
{
    // Tab reaches it; a click gives the focus only where the press handling
    // says so.
    setFocusPolicy(Qt::TabFocus);
    const QPointer<KorvantiSearchField> self(this);
    KorvantiSVG::Initialize([self]() {
        if (self)
            self->update();
    });
    initializeField();
}

void KorvantiSearchField::initializeField()
{
    field = new SearchFieldEdit(this);
    if (mUseCustomColors) {
        setBackgroundColor(mBackgroundColor);
        setTextColor(mTextColor);
    } else {
        // The painted box shows through; the text keeps the platform's colour.
        setFieldColour(field, QPalette::Base, Qt::transparent);
    }
    field->setText(mText);
    field->hide();
    // Made last, it would also come last in the focus chain; Tab goes from
    // the control into it and from it on to what follows the control.
    QWidget::setTabOrder(this, field);
    // The box is the control's; the line edit's text sits where the control
    // paints its own, at the top of the taller field.
    field->setFrame(false);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(field, &QLineEdit::textChanged, this, &KorvantiSearchField::onTextChanged);
    Q_EMIT opened();
}

qreal KorvantiSearchField::lineHeight() const
{
    return QFontMetricsF(paintFont()).height();
}

QFont KorvantiSearchField::paintFont() const
{
    return controlFont(font(), mTextFont, mTextSize, mTextBold, mTextItalic, mTextUnderline);
}

void KorvantiSearchField::positionField()
{
    if (!field)
        return;
    const QRect wanted = SearchFieldLayout::fieldGeometry(geometry(), boundsMagnifier, boundsClear, lineHeight())
                             .translated(-pos());
    // Every paint places it: only a real change moves it.
    if (field->geometry() != wanted)
        field->setGeometry(wanted);
}

void KorvantiSearchField::Paint(QPainter &g)
{
    using namespace SearchFieldLayout;
    const QSizeF box(width(), height());
    const qreal scale = devicePixelRatioF();
    const SearchFieldColours colours{mUseCustomColors, isEnabled(), mBackgroundColor, mMagnifierColor,
                                     mClearButtonColor, mTextColor};

    g.setPen(Qt::NoPen);
    g.setBrush(colours.backgroundColour());
    g.drawRoundedRect(QRectF(QPointF(0, 0), box), mBorderRadius / 2.0, mBorderRadius / 2.0);

    // Icons are rendered afresh at every paint in device pixels, and drawn
    // back at their size in points.
    const QColor iconColour = colours.iconColour();
    const qreal size = iconSize(box);
    const bool historyShown = mHasHistory && !historyArray.isEmpty();
    const QImage magnifier = solidIcon(historyShown ? QStringLiteral("clock-rotate-left")
                                                    : QStringLiteral("magnifying-glass"),
                                       magnifierPixels(size, scale), iconColour);
    const QImage caret = historyShown ? solidIcon(QStringLiteral("caret-down"), caretPixels(size, scale), iconColour)
                                      : QImage();
    Pictures pictures{sizeOf(magnifier), sizeOf(caret), mHasClearButton && !Text().isEmpty(), std::nullopt};
    QImage clear;
    if (pictures.clearShown) {
        clear = solidIcon(QStringLiteral("xmark"), clearPixels(size, scale), colours.clearColour());
        pictures.clear = sizeOf(clear);
    }
    const Areas areas = place(box, scale, pictures, boundsClear);
    boundsMagnifier = areas.boundsMagnifier;
    boundsClear = areas.boundsClear;
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    if (areas.magnifierDrawn)
        g.drawImage(*areas.magnifierDrawn, magnifier);
    if (areas.caretDrawn)
        g.drawImage(*areas.caretDrawn, caret);
    if (areas.clearDrawn)
        g.drawImage(*areas.clearDrawn, clear);

    positionField();

    // The control shows the text (or the hint) only while the line edit is
    // hidden.
    if (!field || !field->isHidden())
        return;
    const QString shown = field->text().isEmpty() ? mHint : field->text();
    if (shown.isEmpty())
        return;
    const QFont font = paintFont();
    const QFontMetricsF metrics(font);
    const qreal available = field->width(), lineHeight = metrics.height();
    if (available <= 0 || lineHeight <= 0)
        return;
    g.setFont(font);
    g.setPen(colours.textColour());
    g.drawText(QPointF(field->x() + 2, metrics.ascent() + (box.height() - lineHeight) / 2),
               metrics.elidedText(shown, Qt::ElideRight, available));
}

bool KorvantiSearchField::PointerDown(QPointF pos)
{
    using SearchFieldLayout::PressAction;
    switch (SearchFieldLayout::pressAction(pos, boundsMagnifier, boundsClear, mHasHistory, !historyArray.isEmpty())) {
    case PressAction::Clear:
        if (field)
            field->setText(QString());
        setFocus(Qt::MouseFocusReason);
        update();
        Q_EMIT TextCleared();
        break;
    case PressAction::HistoryMenu:
        showHistoryMenu();
        break;
    case PressAction::Focus:
        setFocus(Qt::MouseFocusReason);
        break;
    }
    // The base goes on tracking the press; nothing more is done with it.
    return false;
}

void KorvantiSearchField::showHistoryMenu()
{
    QList<Dialogs::MenuItem> items;
    for (const QString &entry : historyArray.entries())
        items << Dialogs::MenuItem{entry, {}};
    items << Dialogs::MenuItem{QStringLiteral("-"), {}} << Dialogs::MenuItem{mHistoryClearText, true};
    const auto chosen = Dialogs::popUpMenu(items, this);
    if (!chosen)
        return;
    // Known by its tag: an entry with the clear item's text is an entry.
    if (chosen->tag.toBool()) {
        ClearHistory();
        Q_EMIT HistoryCleared();
        return;
    }
    RemoveHistory(chosen->text);
    AddHistory(chosen->text);
    if (field) {
        field->setText(chosen->text);
        field->setSelection(0, int(chosen->text.size()));
    }
}

void KorvantiSearchField::focusInEvent(QFocusEvent *event)
{
    if (!isEnabled())
        return;
    // Shift-Tab out of the line edit lands here, just before it in the focus
    // chain: pass it on, or the focus would bounce back into the line edit.
    if (event->reason() == Qt::BacktabFocusReason && fieldLeftBackwards) {
        fieldLeftBackwards = false;
        focusPreviousChild();
        return;
    }
    if (!field)
        return;
    onFocusReceived();
    field->setFocus(event->reason());
}

void KorvantiSearchField::mouseMoveEvent(QMouseEvent *event)
{
    KorvantiUIControl::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    const Qt::CursorShape wanted = SearchFieldLayout::cursorAt(event->position(), boundsMagnifier, boundsClear,
                                                               !historyArray.isEmpty(), !Text().isEmpty());
    if (cursor().shape() != wanted)
        setCursor(wanted);
}

void KorvantiSearchField::onTextChanged()
{
    const auto completion = historyArray.complete(field->text(), field->cursorPosition(), lastKey, mAutocomplete);
    if (completion) {
        autocompleteActive = true;
        // Putting the completion in is part of this change, not another one.
        const QSignalBlocker quiet(field);
        field->setText(completion->text);
        field->setSelection(completion->selectionStart, completion->selectionLength);
    }
    update();
    Q_EMIT TextChanged();
}

void KorvantiSearchField::onFocusReceived()
{
    field->show();
    update();
    Q_EMIT FocusReceived();
}

void KorvantiSearchField::onFocusLost(Qt::FocusReason reason)
{
    // A menu popping up or another window coming to the front takes the focus
    // only for a while; the line edit gets it back and stays shown.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    fieldLeftBackwards = reason == Qt::BacktabFocusReason;
    field->hide();
    update();
    Q_EMIT FocusLost();
}

bool KorvantiSearchField::onKeyDown(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        // A modifier alone is no key press of its own.
        return false;
    default:
        break;
    }
    lastKey = KeyCode(event);
    if (lastKey == 13)
        return true; // Return never reaches the line edit
    return lastKey == 9 && mAutocomplete;
}

void KorvantiSearchField::onKeyUp(const QKeyEvent *event)
{
    const int code = KeyCode(event);
    if (code == 13) {
        const QString text = field->text();
        if (mAddSearchesToHistory && !text.isEmpty()) {
            RemoveHistory(text);
            AddHistory(text);
        }
        Q_EMIT EnterPressed();
    } else if (code == 9) {
        const int selected = int(field->selectedText().size());
        if (autocompleteActive && mAutocomplete && selected >= 1) {
            // Accepts the completion: the caret goes behind it.
            field->setCursorPosition(field->selectionStart() + selected);
            autocompleteActive = false;
        }
    }
    update();
}
