/*
 * Shows a document's bar of buttons with its view selector, menus and find bar, and turns what the
 * user picks into signals; printing, searching, switching views and git work are left to whoever
 * listens. State comes back through calls: selectView, showDiffWanted, the find counts, and the
 * FileGit handed to followGit, whose updates repaint the git button. Showing or hiding the find
 * bar changes its visibility first and then emits findBarToggled; layOut reads that visibility to
 * size the toolbar and to switch the search button and the Escape shortcut, so it has to run after
 * each such change.
 */
#include "document/documenttoolbar.h"

#include "git/filegit.h"
#include "platform/dialogs.h"
#include "platform/shortcuts.h"
#include "svg/korvantifontawesome.h"
#include "ui/controls/containerfind.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/sectionheader.h"

#include <QApplication>
#include <QPainter>
#include <QShortcut>

namespace {

using Icons = KorvantiFontAwesome::IconTypes;

// Renders a near-white glyph in a square of `size` pixels; the buttons and segments take the
// default 16.
QImage icon(Icons style, const QString &name, int size = 16)
{
    return KorvantiFontAwesome::Render(style, name, ColorGroup(KorvantiColors::fromValue(KorvantiColors::NearWhite)), size, size);
}

} // namespace

// The order of the build steps matters: buildFind connects the search button and fillViewSelector
// fills the segment control, and buildBar makes both.
DocumentToolbar::DocumentToolbar(QWidget *document, const Options &options)
    : QWidget(document)
    , m_editable(options.editable)
    , m_notes(options.notes)
{
    setObjectName(QStringLiteral("toolbar"));
    setGeometry(0, 0, document->width(), barHeight);
    buildBar(options);
    buildHiddenButtons();
    buildFind(document);
    fillViewSelector(options.editable);
}

void DocumentToolbar::buildBar(const Options &options)
{
    m_header = new SectionHeader(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(QString());
    m_header->setHasBottomBorder(true);
    m_header->setHasRightBorder(true);
    m_header->setHasSplitter(false);
    m_header->setSplitLeftMinimum(50);
    m_header->setSplitRightMinimum(50);
    m_header->setGeometry(2, 0, width(), barHeight);

    // The buttons are children of the header, so they hide with it and `left` counts from its
    // edge. They are 25 wide and mostly 27 apart: 125, 152, 179, 206. The selector ends at 4 + 119
    // = 123, just before the first of them.
    const auto button = [this](const char *name, const QString &toolTip, int left, QImage picture) {
        auto *made = new ColoredButton(m_header);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(left, 2, 25, 25);
        made->setToolTip(toolTip);
        made->setIcon(picture);
        // Reachable from the keyboard; a click leaves the focus where it was.
        made->setFocusPolicy(Qt::TabFocus);
        return made;
    };
    m_buttonPrint = button("buttonPrint", QStringLiteral("Print / Export"), 206, icon(Icons::Solid, QStringLiteral("print")));
    m_buttonSearch = button("buttonSearch", QStringLiteral("Search"), 152, icon(Icons::Solid, QStringLiteral("magnifying-glass")));
    m_buttonPrettify = button("buttonPrettify", QStringLiteral("Prettify (%1 in Editor)").arg(Shortcuts::text(QStringLiteral("Shift+Cmd+F"))), 179,
                              icon(Icons::Solid, QStringLiteral("wand-magic")));
    m_buttonDiff = button("buttonDiff", QStringLiteral("Diff Unsaved Changes"), 125, icon(Icons::Solid, QStringLiteral("code-compare")));
    // The left given here and for the agent's button is only a starting place; layOut moves both
    // to the header's right end.
    m_buttonGit = button("buttonGit", QStringLiteral("Git Status"), 272, icon(Icons::Brands, QStringLiteral("git-alt")));
    m_viewSegment = new ColoredSegmentButton(m_header);
    m_viewSegment->setObjectName(QStringLiteral("viewSegment"));
    m_viewSegment->setGeometry(4, 2, 119, 25);
    m_viewSegment->setToolTip(QStringLiteral("View Selector"));
    m_viewSegment->setFocusPolicy(Qt::TabFocus);
    m_buttonAI = button("buttonAI", QStringLiteral("Chat with AI Agent"), 245, icon(Icons::Solid, QStringLiteral("robot")));
    // Decided once from the options; nothing later in this code changes it.
    m_buttonAI->setEnabled(options.agentWindows);

    // Print and git go through a slot of their own because a menu comes before their signal;
    // prettify, diff and the agent are passed straight on.
    connect(m_buttonPrint, &ColoredButton::Pressed, this, &DocumentToolbar::buttonPrint_Pressed);
    connect(m_buttonPrettify, &ColoredButton::Pressed, this, &DocumentToolbar::prettifyWanted);
    connect(m_buttonDiff, &ColoredButton::Pressed, this, &DocumentToolbar::diffToggled);
    connect(m_buttonGit, &ColoredButton::Pressed, this, &DocumentToolbar::buttonGit_Pressed);
    connect(m_buttonAI, &ColoredButton::Pressed, this, &DocumentToolbar::agentWanted);
    connect(m_viewSegment, &ColoredSegmentButton::Pressed, this,
            [this](int index, const ColoredSegmentButton::Item &) { viewSegment_Pressed(index); });
}

void DocumentToolbar::buildHiddenButtons()
{
    // The notes button stays hidden, and the snippets button lies outside the
    // document's area: users reach neither, as in every build of the program.
    m_buttonNotes = new ColoredButton(this);
    m_buttonNotes->setObjectName(QStringLiteral("buttonNotes"));
    m_buttonNotes->setGeometry(-135, -270, 25, 25);
    m_buttonNotes->setFocusPolicy(Qt::NoFocus);
    m_buttonNotes->setBackgroundColor(ColorGroup(QColor(0x6F42C1)));
    QImage notePicture = icon(Icons::Solid, QStringLiteral("note-sticky"));
    {
        // The plus is cut out of the note.
        QPainter painter(&notePicture);
        // This mode erases the note wherever the plus is opaque, so the plus's colour does not
        // matter. Drawn at 2, a 12-pixel plus sits in the middle of 16 pixels: (16 - 12) / 2 = 2.
        // The inner block ends the painter before the picture is handed to the button.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(2, 2, icon(Icons::Solid, QStringLiteral("plus"), 12));
    }
    m_buttonNotes->setIcon(notePicture);
    m_buttonNotes->hide();
    connect(m_buttonNotes, &ColoredButton::Pressed, this, &DocumentToolbar::buttonNotes_Pressed);

    m_buttonSnippets = new ColoredButton(this);
    m_buttonSnippets->setObjectName(QStringLiteral("buttonSnippets"));
    m_buttonSnippets->setGeometry(-172, -270, 25, 25);
    m_buttonSnippets->setFocusPolicy(Qt::NoFocus);
    m_buttonSnippets->setToolTip(QStringLiteral("Insert Snippet"));
    m_buttonSnippets->setIcon(icon(Icons::Solid, QStringLiteral("wand-magic")));
    connect(m_buttonSnippets, &ColoredButton::Pressed, this, &DocumentToolbar::prettifyWanted);
}

void DocumentToolbar::buildFind(QWidget *document)
{
    m_searchContainer = new containerFind(this);
    m_searchContainer->setObjectName(QStringLiteral("searchContainer"));
    // A first place only; layOut sets the rectangle whenever the bar shows.
    m_searchContainer->setGeometry(0, barHeight, document->width(), findHeight);
    m_searchContainer->hide();
    connect(m_searchContainer, &containerFind::Initiate, this, &DocumentToolbar::findRequested);
    connect(m_searchContainer, &containerFind::Clear, this, &DocumentToolbar::findCleared);
    connect(m_searchContainer, &containerFind::ScrollTo, this, &DocumentToolbar::findResultChosen);
    connect(m_buttonSearch, &ColoredButton::Pressed, this, &DocumentToolbar::buttonSearch_Pressed);
    // Ctrl+F from any pane of the document; the editor keeps Ctrl+Shift+F
    // for its formatter.
    auto *find = new QShortcut(QKeySequence::Find, document);
    // The shortcut belongs to the document widget, not the toolbar, so it works while the focus is
    // in any of the document's children, and another document in the same window does not answer
    // to it.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DocumentToolbar::showFind);
    // Escape closes the bar from any pane, the pages included; only while the
    // bar shows, so that the panes have the key to themselves otherwise.
    m_findEscape = new QShortcut(QKeySequence(Qt::Key_Escape), document);
    m_findEscape->setContext(Qt::WidgetWithChildrenShortcut);
    // Off at first, as the bar is hidden; layOut turns it on and off with the bar.
    m_findEscape->setEnabled(false);
    connect(m_findEscape, &QShortcut::activated, this, &DocumentToolbar::hideFind);
}

// ---- The view selector --------------------------------------------------------------

void DocumentToolbar::fillViewSelector(bool editable)
{
    struct Segment
    {
        const char *tag;
        Icons style;
        const char *icon;
        const char *helpText;
    };
    const Segment segments[] = {
        {"view", Icons::Regular, "eye", "Viewer"},
        {"source", Icons::Solid, "code", "Editor"},
        {"split", Icons::Solid, "table-columns", "Viewer + Editor"},
    };
    // A segment's place is the view's index that viewIndex, selectView and viewChosen use: 0 the
    // viewer, 1 the editor, 2 both. A new view needs an entry in the table and a higher bound
    // here.
    for (int index = 0; index < 3; ++index) {
        auto item = std::make_shared<ColoredSegmentButtonItem>();
        item->setIcon(icon(segments[index].style, QLatin1String(segments[index].icon)));
        item->Tag = QLatin1String(segments[index].tag);
        if (index == 0)
            item->setState(true);
        item->HelpText = QLatin1String(segments[index].helpText);
        // A document that is not editable keeps only the viewer to choose.
        if (index > 0)
            item->setEnabled(editable);
        m_viewSegment->Add(item);
    }
}

// Returns the first segment that is on. LastIndex is itself a valid index, hence the inclusive
// bound; with no segment on, the answer is the viewer, 0.
int DocumentToolbar::viewIndex() const
{
    for (int index = 0; index <= m_viewSegment->LastIndex(); ++index) {
        if (m_viewSegment->SegmentAt(index)->State())
            return index;
    }
    return 0;
}

// Sets the view from outside, without emitting viewChosen. An index beyond the last segment would
// turn them all off, and viewIndex would then answer 0.
void DocumentToolbar::selectView(int index)
{
    if (!m_editable)
        return;
    for (int other = 0; other <= m_viewSegment->LastIndex(); ++other)
        m_viewSegment->SegmentAt(other)->setState(other == index);
}

void DocumentToolbar::viewSegment_Pressed(int index)
{
    // The segments are set before the signal, so that a listener asking viewIndex gets the new
    // view.
    for (int other = 0; other <= m_viewSegment->LastIndex(); ++other)
        m_viewSegment->SegmentAt(other)->setState(other == index);
    Q_EMIT viewChosen(index);
}

// ---- Layout ------------------------------------------------------------------------------

bool DocumentToolbar::isFindVisible() const
{
    // Asks isHidden, not isVisible: a child of a hidden parent is never visible, and layOut hides
    // the whole toolbar when no bar shows. With isVisible, a find bar opened in that state would
    // count as absent and layOut would keep the toolbar hidden.
    return !m_searchContainer->isHidden();
}

// Places everything for the given width. `find` is in the toolbar's own coordinates and counts
// only while the find bar shows.
void DocumentToolbar::layOut(int width, bool barVisible, const QRect &find)
{
    const bool findVisible = isFindVisible();
    // The toolbar covers the bars that show and nothing of the panes.
    const int height = qMax(barVisible ? barHeight : 0, findVisible ? find.bottom() + 1 : 0);
    // QRect::bottom is the last row inside the rectangle, hence the 1 added above: a find bar at
    // top 30 and 40 high has its bottom at 69 and needs a height of 70. With neither bar the
    // height is 0 and the toolbar hides.
    setGeometry(0, 0, width, height);
    setVisible(height > 0);
    m_header->setGeometry(2, 0, width, barHeight);
    m_header->setVisible(barVisible);
    // Reads the width the header was given just above, so it must come after it. At a width of 800
    // git lands at 772 and the agent at 745; the header starts at 2, so git's button ends at 799,
    // still inside the toolbar.
    m_buttonGit->move(m_header->width() - 28, 2);
    m_buttonAI->move(m_header->width() - 55, 2);

    m_buttonSearch->setState(findVisible);
    m_findEscape->setEnabled(findVisible);
    if (findVisible)
        m_searchContainer->setGeometry(find);
}

void DocumentToolbar::showDiffWanted(bool wanted)
{
    // A press on the button only emits diffToggled; whoever decides whether the diff shows sets
    // the button's state through here.
    m_buttonDiff->setState(wanted);
}

// ---- The find bar --------------------------------------------------------------------------

void DocumentToolbar::buttonSearch_Pressed()
{
    // Shown, the bar takes the keys as after Ctrl+F, so that what the user
    // types next searches rather than edits; hiding it keeps its text and
    // the preview's marks.
    if (m_searchContainer->isHidden())
        showFind();
    else
        hideFind();
}

void DocumentToolbar::showFind()
{
    // Only a bar that was hidden announces itself; Ctrl+F on a shown bar just brings the focus
    // back to it.
    if (m_searchContainer->isHidden()) {
        m_searchContainer->show();
        Q_EMIT findBarToggled(true);
    }
    // The focus comes after the signal, since a toolbar hidden for want of a bar is shown again
    // only by layOut.
    m_searchContainer->setFocus();
}

void DocumentToolbar::hideFind()
{
    // As the search button hides it: the text and the preview's marks stay.
    // The keys go back before the bar hides: a bar hidden with the focus
    // passes it on as the Tab key does, and the preview's page then takes it
    // at its first link, scrolled to the top.
    if (m_searchContainer->isAncestorOf(QApplication::focusWidget()))
        Q_EMIT keysReturned();
    // Hidden before the signal, so that a layOut run in answer finds the bar gone, gives its room
    // back and turns Escape off.
    m_searchContainer->hide();
    Q_EMIT findBarToggled(false);
}

void DocumentToolbar::showFindResults(int count)
{
    m_searchContainer->setResultsCount(count);
}

void DocumentToolbar::showFindRecount(int count)
{
    m_searchContainer->recountResults(count);
}

// ---- The menus -------------------------------------------------------------------------------

void DocumentToolbar::buttonPrint_Pressed()
{
    // The route travels in the item's tag as an int, so reading the choice back depends on neither
    // the item's text nor its place.
    const auto route = [](const char *text, PrintRoute route) {
        return Dialogs::MenuItem{QLatin1String(text), QVariant::fromValue(int(route))};
    };
    const Dialogs::MenuItem separator{QStringLiteral("-"), {}};
    const QList<Dialogs::MenuItem> items{
        route("Visual", PrintRoute::Visual),
        route("Source", PrintRoute::Source),
        route("Diff", PrintRoute::Diff),
        separator,
        route("Visual PDF", PrintRoute::VisualPDF),
        route("Source PDF", PrintRoute::SourcePDF),
        route("Diff PDF", PrintRoute::DiffPDF),
        separator,
        route("HTML File", PrintRoute::HTMLFile),
    };
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    // Separators carry no tag, so an item without one prints nothing.
    if (chosen && chosen->tag.isValid())
        Q_EMIT printChosen(PrintRoute(chosen->tag.toInt()));
}

void DocumentToolbar::followGit(FileGit *git)
{
    // Updates from the FileGit followed before must no longer repaint the button. The new one must
    // not be null, and the button keeps its look until that one's first Updated.
    if (m_git)
        disconnect(m_git, nullptr, this, nullptr);
    m_git = git;
    connect(git, &FileGit::Updated, this, &DocumentToolbar::showGitStatus);
}

// Paints the button from the followed FileGit, so m_git must be set. It also ends the busy state
// that buttonGit_Pressed begins.
void DocumentToolbar::showGitStatus()
{
    m_buttonGit->setBackgroundColor(ColorGroup(GitButtonLook::colour(m_git->status(), m_git->commitDelta())));
    m_buttonGit->setToolTip(GitButtonLook::toolTip(m_git->statusText(), m_git->statusCode()));
    m_buttonGit->setEnabled(true);
}

void DocumentToolbar::buttonGit_Pressed()
{
    // A document without a file has nothing for git to do.
    if (!m_git || m_git->path().isEmpty())
        return;
    QList<Dialogs::MenuItem> items;
    for (const QString &text : GitButtonLook::menuItems(m_git->status(), m_git->commitDelta()))
        items << Dialogs::MenuItem{text, {}};
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    if (!chosen)
        return;
    // Busy until the driver reports.
    m_buttonGit->setEnabled(false);
    m_buttonGit->setBackgroundColor(std::nullopt);
    // The git items have no tag, so the choice is read back from the item's text; menuItems and
    // choice must agree on the wording.
    const GitButtonLook::Choice choice = GitButtonLook::choice(chosen->text);
    // No work starts for None, so no update can be counted on to end the busy state; the last
    // known status is painted again at once.
    if (choice == GitButtonLook::Choice::None)
        showGitStatus();
    else
        Q_EMIT gitChosen(choice);
}

void DocumentToolbar::buttonNotes_Pressed()
{
    QList<Dialogs::MenuItem> items{{QStringLiteral("Add..."), {}}};
    // One copy of the list serves both the menu and the lookup after it, so an index stays right
    // even if the notes change while the menu is open. Without a source of notes the menu offers
    // only "Add...".
    const QList<MarkdownNote> notes = m_notes ? m_notes() : QList<MarkdownNote>();
    if (!notes.isEmpty())
        items << Dialogs::MenuItem{QStringLiteral("-"), {}};
    for (qsizetype index = 0; index < notes.size(); ++index)
        items << Dialogs::MenuItem{notes.at(index).Title, QVariant::fromValue(index)};
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    if (!chosen)
        return;
    // "Add..." has no tag, while a note's tag is its index. The first note's 0 counts as well,
    // because isValid asks whether a value is there, not whether it is nonzero.
    if (chosen->tag.isValid())
        Q_EMIT noteChosen(notes.at(chosen->tag.value<qsizetype>()));
    else
        Q_EMIT addNoteChosen();
}
