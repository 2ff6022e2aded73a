#pragma once

#include "document/documentinterface.h"
#include "document/documentpanes.h"
#include "document/documentquestions.h"
#include "document/documenttoolbar.h"
#include "document/markdowndocument.h"
#include "document/markdownnote.h"
#include "document/openablefile.h"
#include "document/textfollower.h"
#include "ui/foundation/lscontainer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class DiffViewer;
class FileGit;
class MessageBar;
class KorvantiSplitter;
class KorvantiSyntaxEditor;
class MarkdownViewer;

// One open Markdown document: a toolbar (DocumentToolbar: view selector,
// diff, search, prettify, print, agent and git buttons) over the panes
// (DocumentPanes): the rendered preview and the source editor, shown alone or
// side by side, with the diff pane of the unsaved edits below them in the
// editing views. The text, its file and its changed state live in one model
// (MarkdownDocument): the editor is bound to its buffer and edits the text
// there, and the preview, the diff pane and the git status follow the
// buffer's edits (TextFollower) a second after the last one, or at once when
// a command reads what they make. Every question about the file (saving,
// reloading, exporting, notes) is DocumentQuestions' to ask. The document
// wires these together, prints and exports through its panes, pins its file
// and keeps notes in a side file beside it.
//
// A host embeds it, gives it its size and listens to Changed, Saved,
// HeadingsAvailable and AgentWindowRequested. Nothing happens in the document
// until it opens (is first shown): then it lays out the view it was made for
// (Options::defaultView) and reads its file. The editor and the diff pane are
// made only when a view first shows them or a command needs them, so a
// document that is only read costs one page.
class MarkdownFile : public lsContainer, public DocumentInterface
{
    Q_OBJECT

public:
    // What a document takes from the program around it when it is made.
    struct Options
    {
        // Whether the diff pane is wanted from the start (the setting
        // "showDiffs" as read at start-up).
        bool showDiffs = false;
        // The view the document opens in (the setting "defaultView" as the
        // host reads it when it makes the document): 0 the preview, 1 the
        // editor, 2 both side by side; anything else opens in the preview.
        int defaultView = 0;
        // Whether the host answers AgentWindowRequested; without it the agent
        // button is disabled.
        bool agentWindows = false;
        // The open document, other than `asking`, that holds the file a path
        // leads to (in any window), or null. A first save or a Save As never
        // takes a file another document holds; without this none is known.
        std::function<MarkdownFile *(const QString &nativePath, const MarkdownFile *asking)> documentHolding;
    };

    // `path` is the native path of the document's file, "" for a new,
    // untitled document; a document that is not `editable` (the Home
    // document) has no toolbar, shows the preview only and is never saved.
    MarkdownFile(const QString &path, bool editable, QWidget *parent = nullptr);
    MarkdownFile(const QString &path, bool editable, QWidget *parent, const Options &options);
    // Closes every agent window of the document.
    ~MarkdownFile() override;

    // --- Changed state -----------------------------------------------------
    // Whether the document holds what its file does not: an edit (its text
    // compared exactly with the text last read or saved), or a file that
    // disappeared. Asks no page.
    bool IsChanged() override { return m_document->isModified(); }
    // The keys on their way reach the model, and what follows the text
    // (preview, diff pane, git status) takes them at once: for the commands
    // that read the text or what is made from it.
    void SettleEdits() override;

    // Whether the diff pane is wanted; it shows in the editing views only.
    bool isDiffVisible() const { return misDiffVisible; }
    void setIsDiffVisible(bool visible);

    // --- The document ----------------------------------------------------------
    QString path() const override { return m_document->path(); }
    bool IsEditable() const override { return m_isEditable; }
    // True while SaveChanges runs (its save dialog included).
    bool IsWriting() const { return m_questions->isWriting(); }
    FileGit *git() override { return m_git; }
    // The text last read from the file or saved to it, in the editor's form
    // (one kind of line ending, no byte-order mark).
    QString savedContent() const { return m_document->savedText(); }
    // The front matter pairs of the text, in the block's order.
    FrontMatter::Pairs Metadata() const { return m_document->frontMatter().metadata; }
    // The document itself: its text, its file and its changed state, which
    // the panes follow.
    MarkdownDocument *model() const { return m_document; }

    // The agent conversation of the document, shared by all of its agent
    // windows; null until one of them hands one over. Kept in memory only.
    std::shared_ptr<QJsonArray> AgentHistory() const { return m_agentHistory; }
    void setAgentHistory(std::shared_ptr<QJsonArray> history) { m_agentHistory = std::move(history); }
    // Shows an agent window made for the document (the answer to
    // AgentWindowRequested); it closes when the document goes.
    void showAgentWindow(QWidget *window);

    // Whether the document's file is pinned (the setting "pinnedFiles"); a
    // document without a file never is, and pinning it changes nothing.
    bool IsPinned() const;
    void setIsPinned(bool pinned);

    // --- Loading and saving ----------------------------------------------------
    // Reads the file into the editor, the preview and the diff pane and clears
    // the changed state, under the rules of opening: a file that has become a
    // named pipe, a device, a folder, binary or too large is not read, and the
    // user is told so (and warned of text that is not UTF-8), through `tell`
    // when given, else in a dialog. A document without a file, or whose file
    // is missing, keeps everything as it is; a file that holds the text as
    // it stands leaves the panes alone.
    void Reload(const std::function<void(const Dialogs::Message &)> &tell = {});
    // Writes the editor's text, exactly as it stands (behind the byte-order
    // mark the file had), replacing the file in one step; asks for a file
    // first ("Save Markdown File", in the document's folder with its name)
    // when the document has none or `saveAs`. A document nobody changed is
    // not written again. Before writing over its own file it asks when
    // another program changed the file since it was read or saved (overwrite,
    // reload theirs, or cancel) and when the path has become a link or leads
    // elsewhere. A file that another open document holds is refused with a
    // message naming that document. A failed write is shown with the file's
    // name and leaves the document changed. Returns whether the document was
    // saved; false too when a dialog was cancelled or the document is not
    // editable.
    bool SaveChanges(bool saveAs) override;
    // Hands the document what opening its file read already, before it is
    // embedded: its panes show that once they open, and the file is not read
    // again.
    void setOpenedFile(const OpenableFile::Result &examined);
    // Before the document closes: the keys on their way settle, and an
    // editable document with edits (or whose file went) asks "Save Changes"
    // (Yes, No, Cancel). True when the caller may close it: nothing to save,
    // a save that succeeded, or No.
    bool MayClose();
    // Puts a question or a note about the document's file under the toolbar,
    // above the panes, until it is answered or withdrawn (deleted); the panes
    // make room for it once it appears. The document takes it over.
    void showMessageBar(MessageBar *bar);

    // The whole text, front matter included, as it stands.
    QString SourceCode() const;
    // Replaces the whole text (as an edit the user can undo) and routes it
    // like an edit.
    void setSourceCode(const QString &text);

    // --- Commands ------------------------------------------------------------------
    // Scrolls the preview to a heading node of the heading tree (by its "id")
    // and the editor to its line; a node without an id does nothing.
    void ScrollTo(const QJsonObject &heading);
    // Focuses the preview in the preview view, else the editor.
    void SetFocus();
    // Asks the preview for its rendered HTML; the answer comes as HTMLReady.
    void RequestHTML(const QString &id);
    // Saves the rendered HTML in a file the user chooses ("Save HTML").
    void ExportToHTML() override;
    // Reformats the editor's text with Prettier; nothing before the editor's
    // page is ready.
    void Prettify();

    void PrintVisual() override;
    void PrintVisualToPDF() override;
    // The source with the file's name as its title ("Untitled Document" for
    // a document without a file).
    void PrintSource();
    void PrintSource(const QString &title) override;
    void PrintSourceToPDF() override;
    void PrintDiff() override;
    void PrintDiffToPDF() override;

    // --- Notes ---------------------------------------------------------------------
    // The notes of the side file, in order; none without a file.
    QList<MarkdownNote> Notes() const;
    // Appends, replaces (moving it to the end) or removes a note in the side
    // file; a failure is shown to the user. Without a file nothing happens;
    // UpdateNote and RemoveNote create no side file.
    void AddNote(const MarkdownNote &note);
    void UpdateNote(const MarkdownNote &note);
    void RemoveNote(const MarkdownNote &note);

    // --- Views -----------------------------------------------------------------------
    // The selected view: 0 preview, 1 editor, 2 side by side (0 when none is
    // selected).
    int getViewIndex() const;

    // The controls, for the host and for tests.
    DocumentToolbar *toolbar() const { return m_toolbar; }
    QWidget *canvasBackdropTop() const { return m_panes->canvas(); }
    MarkdownViewer *viewer() const { return m_panes->viewer(); }
    KorvantiSplitter *splitterHorz() const { return m_panes->splitterHorz(); }
    KorvantiSplitter *splitterVert() const { return m_panes->splitterVert(); }
    // The source editor and the diff pane are made the first time they are
    // shown or needed: a document read in the preview only has neither, and
    // the model holds its text. These two make them when they are not there
    // yet.
    KorvantiSyntaxEditor *editor();
    DiffViewer *diff();
    bool hasEditor() const { return m_panes->madeEditor() != nullptr; }
    bool hasDiff() const { return m_panes->madeDiff() != nullptr; }

Q_SIGNALS:
    // After every assignment of the changed state, and once more after a save.
    void Changed();
    // After a save has written the file.
    void Saved();
    // The preview's heading tree, after every rendering.
    void HeadingsAvailable(const QJsonArray &tree);
    // The preview's answer to RequestHTML.
    void HTMLReady(const QString &id, const QString &html);
    // The preview scrolled the section with this heading id into view.
    void ScrollChanged(const QString &id);
    // The agent button was pressed: whoever makes agent windows makes one for
    // the document and hands it to showAgentWindow.
    void AgentWindowRequested(MarkdownFile *document);

protected:
    void Opening() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();

    // Lays the toolbar and the panes out for a view (-1: the one selected).
    void initView(int viewIndex);

    // The changed state (the model's) was assigned: lays the view out again
    // and raises Changed, every time, also when the state stays what it was.
    void changedStateAssigned();

    // Routing of the text: the editor reports to the model, and the panes
    // follow the model.
    void bindDocument();
    // A new editor (its page starts loading at once) starts with the
    // model's text, and a new diff pane with the text first read and the
    // text now.
    void panes_EditorMade(KorvantiSyntaxEditor *editor);
    void panes_DiffMade(DiffViewer *diff);
    // What follows the text takes `change`: the changed state, the preview
    // (the change alone where it lies in the body), the diff pane and the git
    // status.
    void followText(const TextFollower::Change &change);
    // The text read from the file, in every pane.
    void document_Loaded();
    // The file was found to hold the text as it stands: the panes keep it,
    // the changed state and the git status follow.
    void document_FileMatched();
    void document_PathChanged();
    // After a save: the git status, the changed state and the host follow.
    void questions_Saved(bool wroteOwnFile);
    // Shows the model's text in the preview; the Home document's preview
    // waits until the document is shown.
    void showInPreview();
    void loadOwedPreviewSoon();
    void refreshGitStatus();

    // The toolbar's commands.
    void print(DocumentToolbar::PrintRoute route);
    void runGit(GitButtonLook::Choice choice);
    // A git driver for the document's file, which the git button follows.
    void bindGit();

    QString sourceTitle() const;
    // Calls `print` with the diff pane (made now if need be) once its rows
    // hold the texts as they stand.
    void whenDiffBuilt(const std::function<void(DiffViewer *)> &print);

    // Controls.
    DocumentToolbar *m_toolbar = nullptr;
    DocumentPanes *m_panes = nullptr;
    QPointer<MessageBar> m_messageBar;

    // The document.
    MarkdownDocument *m_document = nullptr;
    // Every question the document asks the user, and the work it starts.
    DocumentQuestions *m_questions = nullptr;
    // What follows the text follows its edits through this.
    TextFollower *m_follower = nullptr;
    bool m_isEditable = true;
    bool misDiffVisible = false;
    bool m_hostMakesAgentWindows = false;
    // The view laid out when the document opens.
    int m_openingView = 0;
    FileGit *m_git = nullptr;
    std::shared_ptr<QJsonArray> m_agentHistory;
    QList<QPointer<QWidget>> m_agentWindows;
    // The text first read, which the diff pane compares with.
    QString m_diffBase;
    // The Home document was read while hidden: its preview loads when shown.
    bool m_previewOwed = false;

    // Whether the container has opened, and its panes with it.
    bool m_panesOpen = false;
};
