#pragma once

#include "document/panelayout.h"

#include <QJsonObject>
#include <QObject>

class DiffViewer;
class KorvantiSplitter;
class KorvantiSyntaxEditor;
class MarkdownViewer;
class QWidget;

// The panes of a document under its toolbar: the rendered preview, the
// source editor beside it or in its place, and along the bottom the diff
// pane of the unsaved edits, with the splitters between them. They lie in
// the document's widget and go where PaneLayout puts them for a view; the
// places the user dragged the splitters to are kept for every later layout.
//
// The editor and the diff pane are made when a layout first shows them or a
// command first needs them (editorMade and diffMade come first, so that the
// document gives them its text), so a document that is only read costs one
// page. What the panes show is the document's to route; they own where they
// are, how they are set up, and the commands that go to all of them.
class DocumentPanes : public QObject
{
    Q_OBJECT

public:
    static constexpr int splitterThickness = 4;

    // Made in `document`; `darkEditor` chooses the editor's theme for the
    // document's life, whenever the editor is made.
    DocumentPanes(QWidget *document, bool darkEditor);

    // The area under the toolbar that holds the preview and the editor.
    QWidget *canvas() const { return m_canvas; }
    MarkdownViewer *viewer() const { return m_viewer; }
    KorvantiSplitter *splitterHorz() const { return m_splitterHorz; }
    KorvantiSplitter *splitterVert() const { return m_splitterVert; }
    // The editor and the diff pane, made now when they are not there yet.
    KorvantiSyntaxEditor *editor();
    DiffViewer *diff();
    // The same, or null while they are not made.
    KorvantiSyntaxEditor *madeEditor() const { return m_editor; }
    DiffViewer *madeDiff() const { return m_diff; }

    // Lays the panes out as PaneLayout does for `input`, with the splitters'
    // kept places, making a pane that shows for the first time; returns the
    // layout, the toolbar's part included.
    PaneLayout::Output layOut(PaneLayout::Input input);

    // The find bar's text: the preview marks every comma-separated word, the
    // editor selects the whole text's next match from its cursor on.
    void find(const QString &text);
    // Gives the keys to the preview in view 0 or while there is no editor,
    // else to the editor.
    void focus(int view);
    // Scrolls the preview to a heading node of the heading tree (by its
    // "id") and the editor to its line in `body`, the text the preview
    // rendered (the editor's without its front matter); a node without an id
    // does nothing, and an editor not made yet starts at the top.
    void scrollTo(const QJsonObject &heading, const QString &body);
    // Reformats the editor's text with Prettier, whose formatter lives in
    // the editor's page: nothing before the page is ready, unless the
    // editor is being made for it (prettifyOnceReady).
    void prettify();
    void prettifyOnceReady() { m_prettifyWhenReady = true; }

Q_SIGNALS:
    // The editor or the diff pane was just made, hidden, before anything
    // else is done with it.
    void editorMade(KorvantiSyntaxEditor *editor);
    void diffMade(DiffViewer *diff);
    // A splitter was dragged: the document lays itself out again.
    void splitterMoved();

private:
    void buildEditor();
    void buildDiff();
    void editor_UIReady();

    QWidget *m_document;
    QWidget *m_canvas = nullptr;
    MarkdownViewer *m_viewer = nullptr;
    KorvantiSplitter *m_splitterHorz = nullptr;
    KorvantiSyntaxEditor *m_editor = nullptr;
    KorvantiSplitter *m_splitterVert = nullptr;
    DiffViewer *m_diff = nullptr;
    bool m_darkEditor = false;
    // Prettify was asked before the editor's page was ready.
    bool m_prettifyWhenReady = false;
    // Layout memory.
    int m_lastDiffHeight = -1;
    int m_lastHorzPosition = -1;
};
