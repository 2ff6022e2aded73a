#include "document/markdownfile.h"

#include "diff/diffviewer.h"
#include "document/pinnedfiles.h"
#include "editor/editortext.h"
#include "editor/korvantisyntaxeditor.h"
#include "git/filegit.h"
#include "git/windowcommitmessage.h"
#include "platform/deferredcall.h"
#include "platform/messagebar.h"
#include "platform/runtimeexception.h"
#include "preview/frontmatter.h"
#include "preview/markdownviewer.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QFileInfo>
#include <QHash>
#include <QPrintDialog>
#include <QPrinter>

// ---- Construction ----------------------------------------------------------------

MarkdownFile::MarkdownFile(const QString &path, bool editable, QWidget *parent)
    : MarkdownFile(path, editable, parent, Options())
{
}

MarkdownFile::MarkdownFile(const QString &path, bool editable, QWidget *parent, const Options &options)
    : lsContainer(parent)
    , m_document(new MarkdownDocument(path, this))
    , m_isEditable(editable)
    , misDiffVisible(options.showDiffs)
    , m_hostMakesAgentWindows(options.agentWindows)
    , m_openingView(options.defaultView >= 0 && options.defaultView <= 2 ? options.defaultView : 0)
{
    DocumentQuestions::Context context;
    context.editable = editable;
    context.window = [this]() { return window(); };
    context.settleEdits = [this]() { SettleEdits(); };
    context.showBar = [this](MessageBar *bar) { showMessageBar(bar); };
    if (options.documentHolding) {
        context.documentHolding = [this, holding = options.documentHolding](const QString &target) {
            MarkdownFile *holder = holding(target, this);
            return holder ? std::optional(DocumentQuestions::Holder{holder->path(), holder->IsChanged(), holder->window() == window()})
                          : std::nullopt;
        };
    }
    m_questions = new DocumentQuestions(m_document, context, this);
    // The editor's page pauses as long before it reports a change.
    m_follower = new TextFollower(m_document->buffer(), 1000, this);
    resize(300, 300);
    buildControls();
    bindGit();
    bindDocument();
}

MarkdownFile::~MarkdownFile()
{
    // The bar goes with the document; the document does not lay itself out
    // for it while it goes.
    if (m_messageBar)
        m_messageBar->disconnect(this);
    for (const QPointer<QWidget> &window : std::as_const(m_agentWindows)) {
        if (window)
            window->close();
    }
}

void MarkdownFile::buildControls()
{
    DocumentToolbar::Options bar;
    bar.editable = m_isEditable;
    bar.agentWindows = m_hostMakesAgentWindows;
    bar.notes = [this]() { return Notes(); };
    m_toolbar = new DocumentToolbar(this, bar);
    connect(m_toolbar, &DocumentToolbar::viewChosen, this, &MarkdownFile::initView);
    connect(m_toolbar, &DocumentToolbar::diffToggled, this, [this]() { setIsDiffVisible(!misDiffVisible); });
    connect(m_toolbar, &DocumentToolbar::findBarToggled, this, [this]() { initView(-1); });
    connect(m_toolbar, &DocumentToolbar::keysReturned, this, &MarkdownFile::SetFocus);
    connect(m_toolbar, &DocumentToolbar::prettifyWanted, this, &MarkdownFile::Prettify);
    connect(m_toolbar, &DocumentToolbar::printChosen, this, &MarkdownFile::print);
    connect(m_toolbar, &DocumentToolbar::gitChosen, this, &MarkdownFile::runGit);
    connect(m_toolbar, &DocumentToolbar::agentWanted, this, [this]() { Q_EMIT AgentWindowRequested(this); });
    connect(m_toolbar, &DocumentToolbar::noteChosen, m_questions, &DocumentQuestions::showNote);
    connect(m_toolbar, &DocumentToolbar::addNoteChosen, this,
            [this]() { AddNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content"))); });

    m_panes = new DocumentPanes(this, KorvantiColors::MacOS::IsDarkMode(false));
    connect(m_panes, &DocumentPanes::editorMade, this, &MarkdownFile::panes_EditorMade);
    connect(m_panes, &DocumentPanes::diffMade, this, &MarkdownFile::panes_DiffMade);
    connect(m_panes, &DocumentPanes::splitterMoved, this, [this]() { initView(-1); });
    connect(m_toolbar, &DocumentToolbar::findRequested, m_panes, &DocumentPanes::find);

    MarkdownViewer *preview = m_panes->viewer();
    connect(preview, &MarkdownViewer::HeadingsAvailable, this, &MarkdownFile::HeadingsAvailable);
    connect(preview, &MarkdownViewer::ScrollChanged, this, &MarkdownFile::ScrollChanged);
    // The host hears every answer first; the export takes its own.
    connect(preview, &MarkdownViewer::HTMLReady, this, &MarkdownFile::HTMLReady);
    connect(preview, &MarkdownViewer::HTMLReady, m_questions, &DocumentQuestions::htmlReady);
    connect(m_questions, &DocumentQuestions::htmlWanted, this, &MarkdownFile::RequestHTML);
    connect(preview, &MarkdownViewer::SearchResultsCount, m_toolbar, &DocumentToolbar::showFindResults);
    connect(preview, &MarkdownViewer::SearchResultsRecounted, m_toolbar, &DocumentToolbar::showFindRecount);
    connect(m_toolbar, &DocumentToolbar::findCleared, preview, &MarkdownViewer::SearchClear);
    connect(m_toolbar, &DocumentToolbar::findResultChosen, preview, qOverload<int>(&MarkdownViewer::ScrollTo));
}

// ---- The panes made when first needed ---------------------------------------------

KorvantiSyntaxEditor *MarkdownFile::editor()
{
    if (!hasEditor()) {
        m_panes->editor();
        if (m_panesOpen)
            initView(-1);
    }
    return m_panes->madeEditor();
}

DiffViewer *MarkdownFile::diff()
{
    if (!hasDiff()) {
        m_panes->diff();
        if (m_panesOpen)
            initView(-1);
    }
    return m_panes->madeDiff();
}

void MarkdownFile::panes_EditorMade(KorvantiSyntaxEditor *editor)
{
    // The editor shows the document's text and edits it there; what follows
    // the text follows the buffer.
    editor->setBuffer(m_document->buffer());
}

void MarkdownFile::panes_DiffMade(DiffViewer *diff)
{
    if (!m_diffBase.isEmpty())
        diff->setBaseText(m_diffBase);
    if (m_panesOpen)
        diff->setCompareText(m_document->text());
}

void MarkdownFile::Opening()
{
    lsContainer::Opening();
    m_panesOpen = true;
    initView(m_openingView);
    // A document opened by the main window was read already.
    if (m_document->hasBeenRead())
        document_Loaded();
    else
        Reload();
}

void MarkdownFile::resizeEvent(QResizeEvent *event)
{
    lsContainer::resizeEvent(event);
    initView(-1);
}

// ---- Views and layout ------------------------------------------------------------

int MarkdownFile::getViewIndex() const
{
    return m_toolbar->viewIndex();
}

void MarkdownFile::initView(int viewIndex)
{
    if (viewIndex == -1)
        viewIndex = getViewIndex();
    else
        m_toolbar->selectView(viewIndex);
    // A document that cannot be edited has only the preview to show.
    if (!m_isEditable)
        viewIndex = 0;

    PaneLayout::Input input;
    input.width = width();
    input.height = height();
    input.headerTop = 0;
    input.headerHeight = DocumentToolbar::barHeight;
    input.editable = m_isEditable;
    input.findVisible = m_toolbar->isFindVisible();
    input.findHeight = DocumentToolbar::findHeight;
    if (m_messageBar && !m_messageBar->isHidden())
        input.messageHeight = m_messageBar->heightFor(width());
    input.diffWanted = misDiffVisible;
    input.view = viewIndex;
    const PaneLayout::Output layout = m_panes->layOut(input);
    m_toolbar->layOut(width(), layout.headerVisible, layout.find);
    m_toolbar->showDiffWanted(misDiffVisible);
    if (m_messageBar && !layout.message.isEmpty()) {
        m_messageBar->setGeometry(layout.message);
        m_messageBar->raise();
    }
}

void MarkdownFile::showMessageBar(MessageBar *bar)
{
    if (!bar)
        return;
    if (m_messageBar)
        m_messageBar->deleteLater();
    m_messageBar = bar;
    bar->setParent(this);
    connect(bar, &MessageBar::appeared, this, [this]() { initView(-1); });
    // Gone, answered or withdrawn: the panes take the room back.
    connect(bar, &QObject::destroyed, this, [this]() { initView(-1); });
}

void MarkdownFile::setIsDiffVisible(bool visible)
{
    misDiffVisible = visible;
    m_toolbar->showDiffWanted(visible);
    initView(-1);
}

void MarkdownFile::SetFocus()
{
    m_panes->focus(getViewIndex());
}

// ---- Changed state and routing ---------------------------------------------------

void MarkdownFile::changedStateAssigned()
{
    initView(-1);
    Q_EMIT Changed();
}

void MarkdownFile::bindDocument()
{
    connect(m_document, &MarkdownDocument::loaded, this, &MarkdownFile::document_Loaded);
    connect(m_document, &MarkdownDocument::fileMatched, this, &MarkdownFile::document_FileMatched);
    connect(m_document, &MarkdownDocument::pathChanged, this, &MarkdownFile::document_PathChanged);
    // An edit, or a file that went: the row shows the state as it turns,
    // without waiting for the editor's pause.
    connect(m_document, &MarkdownDocument::modifiedChanged, this, &MarkdownFile::changedStateAssigned);
    connect(m_follower, &TextFollower::follow, this, &MarkdownFile::followText);
    connect(m_questions, &DocumentQuestions::saved, this, &MarkdownFile::questions_Saved);
}

void MarkdownFile::SettleEdits()
{
    if (KorvantiSyntaxEditor *editor = m_panes->madeEditor())
        editor->SettleEdits();
    m_follower->flush();
}

void MarkdownFile::followText(const TextFollower::Change &change)
{
    changedStateAssigned();
    // A change after the front matter is a change of the body the preview
    // shows, at the same place less the block; any other, the preview works
    // out from the whole body.
    const std::optional<qsizetype> body = change.lineFeedsOnly ? FrontMatter::bodyStart(m_document->text(), change.start)
                                                               : std::nullopt;
    if (!body || !viewer()->EditContent(change.start - *body, change.removed, change.inserted))
        viewer()->LoadContent(m_document->frontMatter().content);
    if (DiffViewer *diff = m_panes->madeDiff())
        diff->setCompareText(m_document->text());
    refreshGitStatus();
}

void MarkdownFile::document_Loaded()
{
    // The text read is no edit to follow: the panes take it whole, once they
    // have opened (opening shows the text read before).
    m_follower->caughtUp();
    if (!m_panesOpen)
        return;
    // The editor shows the text read already: it is the buffer's.
    const QString text = m_document->text();
    viewer()->setPath(path());
    showInPreview();
    // The diff pane compares with the text first read.
    if (m_diffBase.isEmpty())
        m_diffBase = text;
    if (DiffViewer *diff = m_panes->madeDiff()) {
        if (diff->BaseText().isEmpty())
            diff->setBaseText(m_diffBase);
        diff->setCompareText(text);
    }
    changedStateAssigned();
    refreshGitStatus();
}

void MarkdownFile::document_FileMatched()
{
    if (!m_panesOpen)
        return;
    // A document opened empty compares with the first text its file holds.
    if (m_diffBase.isEmpty()) {
        m_diffBase = m_document->text();
        if (DiffViewer *diff = m_panes->madeDiff())
            diff->setBaseText(m_diffBase);
    }
    changedStateAssigned();
    refreshGitStatus();
}

void MarkdownFile::document_PathChanged()
{
    viewer()->setPath(path());
    // The git button follows the file the document now is.
    bindGit();
}

void MarkdownFile::showInPreview()
{
    // An editable document renders while hidden, for its outline. Nothing
    // listens to the Home document's headings: behind the documents it costs
    // no page until it is shown.
    if (m_isEditable) {
        viewer()->LoadContent(m_document->frontMatter().content);
        return;
    }
    m_previewOwed = true;
    if (isVisible())
        loadOwedPreviewSoon();
}

void MarkdownFile::loadOwedPreviewSoon()
{
    // A window shows the Home document first and then, in the same turn, the
    // files it was asked to open (which rewrites Home's list of recent files
    // too): Home loads only if it is still shown after that.
    deferCall(this, 0, [this]() {
        if (!m_previewOwed || !isVisible())
            return;
        m_previewOwed = false;
        viewer()->LoadContent(m_document->frontMatter().content);
    });
}

void MarkdownFile::showEvent(QShowEvent *event)
{
    lsContainer::showEvent(event);
    if (m_previewOwed)
        loadOwedPreviewSoon();
}

void MarkdownFile::refreshGitStatus()
{
    // Asked while a command runs, the refresh follows it: that command may
    // have read the file before this change.
    m_git->RefreshStatus();
}

QString MarkdownFile::SourceCode() const
{
    return m_document->text();
}

void MarkdownFile::setSourceCode(const QString &text)
{
    const QString held = EditorText::editorForm(text);
    const bool same = m_document->buffer()->holds(held);
    // As the user's edit: one step of the editor's history, which Undo takes
    // back with the caret where it stood. Without an editor there is no
    // history yet: the editor starts from the document's text when it is made.
    if (KorvantiSyntaxEditor *editor = m_panes->madeEditor())
        editor->ReplaceText(held);
    else
        m_document->setText(held);
    // The same text again changes no pane; the state is assigned all the same.
    if (same)
        changedStateAssigned();
    else
        m_follower->flush();
}

// ---- Loading and saving ------------------------------------------------------------

void MarkdownFile::setOpenedFile(const OpenableFile::Result &examined)
{
    m_document->load(examined);
}

void MarkdownFile::Reload(const std::function<void(const Dialogs::Message &)> &tell)
{
    m_questions->reload(tell);
}

bool MarkdownFile::SaveChanges(bool saveAs)
{
    return m_questions->save(saveAs);
}

void MarkdownFile::questions_Saved(bool wroteOwnFile)
{
    // The file git knows is the one just written (a new path binds a new
    // git, which asks for itself).
    if (wroteOwnFile)
        refreshGitStatus();
    changedStateAssigned();
    Q_EMIT Changed();
    Q_EMIT Saved();
}

bool MarkdownFile::MayClose()
{
    return m_questions->mayClose();
}

// ---- Pinning ----------------------------------------------------------------------------

bool MarkdownFile::IsPinned() const
{
    return PinnedFiles::isPinned(path());
}

void MarkdownFile::setIsPinned(bool pinned)
{
    PinnedFiles::setPinned(path(), pinned);
}

// ---- Commands ------------------------------------------------------------------------------

void MarkdownFile::ScrollTo(const QJsonObject &heading)
{
    m_panes->scrollTo(heading, m_document->frontMatter().content);
}

void MarkdownFile::RequestHTML(const QString &id)
{
    viewer()->ToHTML(id);
}

void MarkdownFile::ExportToHTML()
{
    m_questions->settleEdits();
    m_questions->exportToHTML();
}

void MarkdownFile::Prettify()
{
    // The formatter lives in the editor's page: a document shown in the
    // preview only makes its editor for it, and formats once the page is
    // ready.
    if (!hasEditor() && m_isEditable && m_panesOpen) {
        m_panes->prettifyOnceReady();
        editor();
        return;
    }
    m_panes->prettify();
}

void MarkdownFile::PrintVisual()
{
    m_questions->settleEdits();
    auto *printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, window());
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(viewer(), &HtmlViewer::printFinished, this,
                          [this, printer, connection](bool success, const QString &error) {
        QObject::disconnect(*connection);
        delete printer;
        // (Not written and no reason: the reader called it off.)
        if (!success && !error.isEmpty())
            m_questions->showFailure(QStringLiteral("Print"), QStringLiteral("The document could not be printed."), error);
    });
    MarkdownViewer *preview = viewer();
    preview->printWhenReady([preview, printer]() { preview->printPage(printer); });
}

void MarkdownFile::PrintVisualToPDF()
{
    m_questions->settleEdits();
    viewer()->PrintToPDF();
}

QString MarkdownFile::sourceTitle() const
{
    return path().isEmpty() ? QStringLiteral("Untitled Document") : QFileInfo(path()).fileName();
}

void MarkdownFile::PrintSource()
{
    PrintSource(sourceTitle());
}

void MarkdownFile::PrintSource(const QString &title)
{
    m_questions->settleEdits();
    editor()->PrintDocument(title);
}

void MarkdownFile::PrintSourceToPDF()
{
    m_questions->settleEdits();
    editor()->PrintToPDF(QString());
}

void MarkdownFile::PrintDiff()
{
    m_questions->settleEdits();
    whenDiffBuilt([](DiffViewer *pane) { pane->Print(); });
}

void MarkdownFile::PrintDiffToPDF()
{
    m_questions->settleEdits();
    whenDiffBuilt([](DiffViewer *pane) { pane->PrintToPDF(); });
}

void MarkdownFile::whenDiffBuilt(const std::function<void(DiffViewer *)> &print)
{
    DiffViewer *pane = diff();
    if (!pane->isLoading()) {
        print(pane);
        return;
    }
    // The rows are built on a worker thread from the texts just set: the
    // print waits for them, and the window answers meanwhile.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(pane, &DiffViewer::buildFinished, this, [pane, print, connection]() {
        if (pane->isLoading())
            return;
        QObject::disconnect(*connection);
        print(pane);
    });
}

// ---- Toolbar commands ------------------------------------------------------------------

void MarkdownFile::print(DocumentToolbar::PrintRoute route)
{
    using Route = DocumentToolbar::PrintRoute;
    static const QHash<Route, void (MarkdownFile::*)()> routes{
        {Route::Visual, &MarkdownFile::PrintVisual},
        {Route::Source, static_cast<void (MarkdownFile::*)()>(&MarkdownFile::PrintSource)},
        {Route::Diff, &MarkdownFile::PrintDiff},
        {Route::VisualPDF, &MarkdownFile::PrintVisualToPDF},
        {Route::SourcePDF, &MarkdownFile::PrintSourceToPDF},
        {Route::DiffPDF, &MarkdownFile::PrintDiffToPDF},
        {Route::HTMLFile, &MarkdownFile::ExportToHTML},
    };
    (this->*routes.value(route))();
}

void MarkdownFile::bindGit()
{
    if (m_git)
        m_git->deleteLater();
    // Without a file the driver reports "No file specified" before it can be
    // listened to; the button learns it at the first status refresh.
    m_git = new FileGit(path(), this);
    m_git->setDiscardQuestion([this](const QString &fileName, const QString &upstream) {
        return m_questions->askToReplaceWithUpstream(fileName, upstream);
    });
    m_toolbar->followGit(m_git);
    connect(m_git, &FileGit::Failed, this, [this](FileGit::Operations operation, const QString &reason) {
        const GitButtonLook::FailureMessage shown = GitButtonLook::failureMessage(operation, QFileInfo(path()).fileName());
        m_questions->showFailure(shown.title, shown.message, reason);
    });
}

void MarkdownFile::runGit(GitButtonLook::Choice choice)
{
    try {
        switch (choice) {
        case GitButtonLook::Choice::Add: m_git->Add(); break;
        case GitButtonLook::Choice::Commit: {
            windowCommitMessage dialog(m_git);
            dialog.ShowModal();
            break;
        }
        case GitButtonLook::Choice::Fetch: m_git->Fetch(); break;
        case GitButtonLook::Choice::Push: m_git->Push(); break;
        case GitButtonLook::Choice::Refresh: m_git->Status(); break;
        case GitButtonLook::Choice::None: break;
        }
    } catch (const RuntimeException &refusal) {
        // A command started elsewhere still runs; its report enables the
        // button again.
        m_questions->showFailure(QStringLiteral("Git"), refusal.message(), QString());
    }
}

void MarkdownFile::showAgentWindow(QWidget *window)
{
    if (!window)
        return;
    m_agentWindows.removeAll(nullptr);
    m_agentWindows << window;
    window->show();
}

// ---- Notes ---------------------------------------------------------------------------------

QList<MarkdownNote> MarkdownFile::Notes() const
{
    return m_questions->notes();
}

void MarkdownFile::AddNote(const MarkdownNote &note)
{
    m_questions->addNote(note);
}

void MarkdownFile::UpdateNote(const MarkdownNote &note)
{
    m_questions->updateNote(note);
}

void MarkdownFile::RemoveNote(const MarkdownNote &note)
{
    m_questions->removeNote(note);
}
