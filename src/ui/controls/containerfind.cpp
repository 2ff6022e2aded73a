/*
 * Connects a search field to the signals of the find bar and colours both. Edits and Return arrive
 * as signals of the field; the handlers update the stepper, which decides the match to show, and
 * then signal the host. The host's counts come back through the header's setters, so the bar does
 * no searching itself.
 */
#include "ui/controls/containerfind.h"

#include "ui/controls/korvantisearchfield.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QMouseEvent>

namespace {

// Shared by Opening and field_Opening so that the strip and its field have the same background.
QColor barColour()
{
    return KorvantiColors::Desaturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 15);
}

} // namespace

// The field is created as a child of the bar, so Qt deletes it along with the bar.
containerFind::containerFind(QWidget *parent)
    : lsContainer(parent)
    , m_field(new KorvantiSearchField(this))
{
    resize(534, 40);
    // The bar passes the focus on and never holds it itself.
    setFocusPolicy(Qt::NoFocus);

    m_field->setObjectName(QStringLiteral("field"));
    m_field->setGeometry(0, 0, 534, 40);
    m_field->setAddSearchesToHistory(false);
    m_field->setAutocomplete(false);
    m_field->setBorderRadius(0);
    m_field->setHasClearButton(true);
    m_field->setHasHistory(false);
    m_field->setHint(QStringLiteral("Search..."));
    m_field->setHistoryClearText(QStringLiteral("Clear..."));
    setFocusProxy(m_field);

    connect(m_field, &KorvantiSearchField::TextCleared, this, &containerFind::field_TextCleared);
    connect(m_field, &KorvantiSearchField::TextChanged, this, &containerFind::field_TextChanged);
    connect(m_field, &KorvantiSearchField::EnterPressed, this, &containerFind::field_EnterPressed);
    connect(m_field, &KorvantiSearchField::opened, this, &containerFind::field_Opening);
}

void containerFind::Opening()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorGroup(barColour()).current());
    setPalette(palette);
    // A child widget does not fill itself from its palette by default; without this the Window
    // colour set above would not show.
    setAutoFillBackground(true);
}

void containerFind::resizeEvent(QResizeEvent *event)
{
    lsContainer::resizeEvent(event);
    // The field fills the bar and follows its size on every side.
    m_field->setGeometry(rect());
}

void containerFind::mousePressEvent(QMouseEvent *event)
{
    // A press on the bar is the bar's, not its host's.
    event->accept();
}

void containerFind::field_Opening()
{
    using namespace KorvantiColors;
    m_field->setBackgroundColor(ColorGroup(barColour()));
    m_field->setClearButtonColor(ColorGroup(Lighten(fromValue(DarkGrey), 20)));
    m_field->setMagnifierColor(ColorGroup(Darken(fromValue(NearWhite), 20)));
    m_field->setTextColor(ColorGroup(fromValue(NearWhite)));
    m_field->setUseCustomColors(true);
}

void containerFind::field_TextChanged()
{
    // The reset comes before Initiate because a directly connected host may report its count
    // during that signal; resetting afterwards would wipe the new count.
    m_stepper.textChanged();
    Q_EMIT Initiate(m_field->Text());
    Q_EMIT ScrollTo(0);
}

// Passes the press on without touching the stepper; its count changes through field_TextChanged
// and the host's setters.
void containerFind::field_TextCleared()
{
    Q_EMIT Clear();
}

void containerFind::field_EnterPressed()
{
    // With three matches and the first current, successive Returns request 1, 2 and then 0; with
    // no matches each requests 0.
    Q_EMIT ScrollTo(m_stepper.next());
}
