#pragma once

#include "document/gitbuttonlook.h"
#include "document/markdownnote.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class ColoredButton;
class ColoredSegmentButton;
class FileGit;
class QShortcut;
class SectionHeader;
class containerFind;

// The document's toolbar: the view selector, the diff, search, prettify,
// print, agent and git buttons on a bar across the top, the find bar under
// it while it shows (Ctrl+F from any pane of the document opens it, Escape
// closes it), and the print, git and notes menus. It decides nothing about
// the document: what the user asks for goes to the document as signals, and
// the document lays the bars out with its panes (layOut).
class DocumentToolbar : public QWidget
{
    Q_OBJECT

public:
    // The routes of the print menu, in its order.
    enum class PrintRoute { Visual, Source, Diff, VisualPDF, SourcePDF, DiffPDF, HTMLFile };

    struct Options
    {
        // A document that is not editable offers the preview view only.
        bool editable = true;
        // Whether the host makes agent windows; without it the agent button
        // is disabled.
        bool agentWindows = false;
        // The notes the notes menu lists, read when it opens.
        std::function<QList<MarkdownNote>()> notes;
    };

    // The height of the bar, and of the find bar under it.
    static constexpr int barHeight = 30;
    static constexpr int findHeight = 30;

    // Made in `document`, whose panes Ctrl+F and Escape reach it from.
    DocumentToolbar(QWidget *document, const Options &options);

    // --- The view selector -------------------------------------------------------
    // The selected view: 0 preview, 1 editor, 2 side by side (0 when none is
    // selected).
    int viewIndex() const;
    // Selects a view, on an editable document only.
    void selectView(int index);

    // --- Layout --------------------------------------------------------------------------
    // Whether the find bar shows.
    bool isFindVisible() const;
    // Puts the bar across the document's `width` (hidden unless
    // `barVisible`) and the find bar, while it shows, at `find` (in the
    // document).
    void layOut(int width, bool barVisible, const QRect &find);
    // The diff button shows whether the diff pane is wanted.
    void showDiffWanted(bool wanted);
    // The number of matches the search found, for the find bar to step through.
    void showFindResults(int count);
    // The same search counted again: the find bar stays at its match.
    void showFindRecount(int count);
    // The git button shows this driver's status from its next report on, and
    // its menu offers what the status allows.
    void followGit(FileGit *git);

    // --- The controls, for tests -------------------------------------------------
    SectionHeader *header() const { return m_header; }
    ColoredSegmentButton *viewSegment() const { return m_viewSegment; }
    ColoredButton *buttonDiff() const { return m_buttonDiff; }
    ColoredButton *buttonSearch() const { return m_buttonSearch; }
    ColoredButton *buttonPrettify() const { return m_buttonPrettify; }
    ColoredButton *buttonPrint() const { return m_buttonPrint; }
    ColoredButton *buttonAI() const { return m_buttonAI; }
    ColoredButton *buttonGit() const { return m_buttonGit; }
    ColoredButton *buttonNotes() const { return m_buttonNotes; }
    containerFind *searchContainer() const { return m_searchContainer; }

Q_SIGNALS:
    // A segment of the view selector was pressed.
    void viewChosen(int index);
    // The diff button was pressed: the diff pane is wanted, or no more.
    void diffToggled();
    // The find bar showed or hid: the panes make room for it or take it back.
    void findBarToggled(bool shown);
    // The find bar hid while it had the keys: they go back to the document.
    void keysReturned();
    // The find bar's text changed: every pane searches it.
    void findRequested(const QString &text);
    // The find bar's clear button was pressed.
    void findCleared();
    // The find bar steps to match `index` (from 0).
    void findResultChosen(int index);
    void prettifyWanted();
    void printChosen(DocumentToolbar::PrintRoute route);
    // An item of the git menu was chosen; the button is busy until the git
    // driver reports.
    void gitChosen(GitButtonLook::Choice choice);
    void agentWanted();
    // A note of the notes menu was chosen, or its "Add...".
    void noteChosen(const MarkdownNote &note);
    void addNoteChosen();

private:
    void buildBar(const Options &options);
    void buildHiddenButtons();
    void buildFind(QWidget *document);
    void fillViewSelector(bool editable);
    void viewSegment_Pressed(int index);
    void buttonSearch_Pressed();
    // Ctrl+F: shows the find bar when hidden and gives it the keys.
    void showFind();
    void hideFind();
    void buttonPrint_Pressed();
    void buttonGit_Pressed();
    void showGitStatus();
    void buttonNotes_Pressed();

    SectionHeader *m_header = nullptr;
    ColoredSegmentButton *m_viewSegment = nullptr;
    ColoredButton *m_buttonDiff = nullptr;
    ColoredButton *m_buttonSearch = nullptr;
    ColoredButton *m_buttonPrettify = nullptr;
    ColoredButton *m_buttonPrint = nullptr;
    ColoredButton *m_buttonAI = nullptr;
    ColoredButton *m_buttonGit = nullptr;
    ColoredButton *m_buttonNotes = nullptr;
    ColoredButton *m_buttonSnippets = nullptr;
    containerFind *m_searchContainer = nullptr;
    QShortcut *m_findEscape = nullptr;
    bool m_editable = true;
    std::function<QList<MarkdownNote>()> m_notes;
    QPointer<FileGit> m_git;
};
