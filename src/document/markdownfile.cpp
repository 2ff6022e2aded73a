#include "document/markdownfile.h"

#include "diff/diffviewer.h"
#include "document/panelayout.h"
#include "document/pinnedfiles.h"
#include "editor/editortext.h"
#include "editor/korvantisyntaxeditor.h"
#include "git/filegit.h"
#include "git/windowcommitmessage.h"
#include "platform/deferredcall.h"
#include "platform/menuhandlers.h"
#include "platform/pagescheme.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"
#include "preview/frontmatter.h"
#include "preview/markdownviewer.h"
#include "ui/controls/korvantisplitter.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>

namespace {

const int splitterThickness = 4;

// The page script that gives the editor its Markdown formatter, read once.
QString formatterScript()
{
    static const QString script = []() {
        const QString resources = SpecialFolders::resources();
        QFile file(QDir(resources).filePath(QStringLiteral("document/format-markdown.js")));
        if (!file.open(QIODevice::ReadOnly))
            throw RuntimeException(QStringLiteral("The resource \"%1\" is missing.").arg(file.fileName()));
        // Addresses on the page's own site, as every script of a page has.
        const QJsonObject libraries{{QStringLiteral("standalone"), PageScheme::resource(QStringLiteral("web/prettier/standalone.js"))},
                                    {QStringLiteral("markdown"), PageScheme::resource(QStringLiteral("web/prettier/plugins/markdown.js"))}};
        return QString::fromUtf8(file.readAll()) + QStringLiteral("\nwindow.marvolinSetUpFormatter(")
               + QString::fromUtf8(QJsonDocument(libraries).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
    }();
    return script;
}

} // namespace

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
    , m_darkEditor(KorvantiColors::MacOS::IsDarkMode(false))
{
    DocumentQuestions::Context context;
    context.editable = editable;
    context.window = [this]() { return window(); };
    context.settleEdits = [this]() { SettleEdits(); };
    if (options.documentHolding) {
        context.documentHolding = [this, holding = options.documentHolding](const QString &target) {
            MarkdownFile *holder = holding(target, this);
            return holder ? std::optional(DocumentQuestions::Holder{holder->path(), holder->IsChanged(), holder->window() == window()})
                          : std::nullopt;
        };
    }
    m_questions = new DocumentQuestions(m_document, context, this);
    resize(300, 300);
    buildControls();
    bindGit();
    bindDocument();
}

MarkdownFile::~MarkdownFile()
{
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
    connect(m_toolbar, &DocumentToolbar::findRequested, this, &MarkdownFile::find);
    connect(m_toolbar, &DocumentToolbar::prettifyWanted, this, &MarkdownFile::Prettify);
    connect(m_toolbar, &DocumentToolbar::printChosen, this, &MarkdownFile::print);
    connect(m_toolbar, &DocumentToolbar::gitChosen, this, &MarkdownFile::runGit);
    connect(m_toolbar, &DocumentToolbar::agentWanted, this, [this]() { Q_EMIT AgentWindowRequested(this); });
    connect(m_toolbar, &DocumentToolbar::noteChosen, m_questions, &DocumentQuestions::showNote);
    connect(m_toolbar, &DocumentToolbar::addNoteChosen, this,
            [this]() { AddNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content"))); });

    m_canvasBackdropTop = new QWidget(this);
    m_canvasBackdropTop->setObjectName(QStringLiteral("canvasBackdropTop"));
    m_canvasBackdropTop->setGeometry(0, 60, 300, 142);

    m_viewer = new MarkdownViewer(m_canvasBackdropTop);
    m_viewer->setObjectName(QStringLiteral("viewer"));
    m_viewer->setSiteName(QString());
    // The Edit menu acts on the preview's selection while it has the focus,
    // as its keys do.
    m_viewer->handleEditMenu();
    MenuHandlers::AddMenuHandler(m_viewer, QStringLiteral("EditClear"), [viewer = m_viewer]() {
        viewer->executeJavaScript(QStringLiteral("document.execCommand('delete');"));
        return true;
    });
    connect(m_viewer, &MarkdownViewer::HeadingsAvailable, this, &MarkdownFile::HeadingsAvailable);
    connect(m_viewer, &MarkdownViewer::ScrollChanged, this, &MarkdownFile::ScrollChanged);
    // The host hears every answer first; the export takes its own.
    connect(m_viewer, &MarkdownViewer::HTMLReady, this, &MarkdownFile::HTMLReady);
    connect(m_viewer, &MarkdownViewer::HTMLReady, m_questions, &DocumentQuestions::htmlReady);
    connect(m_questions, &DocumentQuestions::htmlWanted, this, &MarkdownFile::RequestHTML);
    connect(m_viewer, &MarkdownViewer::SearchResultsCount, m_toolbar, &DocumentToolbar::showFindResults);
    connect(m_toolbar, &DocumentToolbar::findCleared, m_viewer, &MarkdownViewer::SearchClear);
    connect(m_toolbar, &DocumentToolbar::findResultChosen, m_viewer, qOverload<int>(&MarkdownViewer::ScrollTo));

    const auto splitter = [](QWidget *parent, const char *name, QRect geometry) {
        auto *made = new KorvantiSplitter(parent);
        made->setObjectName(QLatin1String(name));
        // The size first: the minimums are floored against the thickness.
        made->setGeometry(geometry);
        made->setMinimumLeftTop(50);
        made->setMinimumRightBottom(50);
        made->setStyle(KorvantiSplitter::Styles::Linux);
        made->setFocusPolicy(Qt::NoFocus);
        return made;
    };
    m_splitterHorz = splitter(m_canvasBackdropTop, "splitterHorz", QRect(163, 60, splitterThickness, 142));
    m_splitterHorz->setRctLeft(m_viewer);
    connect(m_splitterHorz, &KorvantiSplitter::Moving, this, &MarkdownFile::splitterHorz_Moving);

    m_splitterVert = splitter(this, "splitterVert", QRect(0, 214, 300, splitterThickness));
    connect(m_splitterVert, &KorvantiSplitter::Moving, this, &MarkdownFile::splitterVert_Moving);
}

// ---- The panes made when first needed ---------------------------------------------

KorvantiSyntaxEditor *MarkdownFile::editor()
{
    if (!m_editor) {
        buildEditor();
        if (m_panesOpen)
            initView(-1);
    }
    return m_editor;
}

DiffViewer *MarkdownFile::diff()
{
    if (!m_diff) {
        buildDiff();
        if (m_panesOpen)
            initView(-1);
    }
    return m_diff;
}

void MarkdownFile::buildEditor()
{
    m_editor = new KorvantiSyntaxEditor(m_canvasBackdropTop);
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setMode(KorvantiSyntaxEditor::Modes::Markdown);
    m_editor->setTheme(m_darkEditor ? KorvantiSyntaxEditor::Themes::TomorrowNightEighties
                                                                : KorvantiSyntaxEditor::Themes::Chrome);
    m_editor->setFontFamily(QStringLiteral("Monospace"));
    m_editor->setFontSize(12);
    m_editor->setTabSize(4);
    m_editor->setUseSoftTabs(true);
    m_editor->setWordWrap(false);
    m_editor->setAutocomplete(true);
    m_editor->setAutoMatching(true);
    m_editor->setDisplayIndentGuides(true);
    m_editor->setShowFoldWidgets(true);
    m_editor->setFadeFoldWidgets(false);
    m_editor->setShowGutter(true);
    m_editor->setShowInvisibles(false);
    m_editor->setShowPrintMargin(true);
    m_editor->setPrintMarginColumn(80);
    m_editor->setShowLoaderOnEvents(false);
    m_editor->setFileDropAllowed(true);
    m_editor->setFileDropCaption(QStringLiteral("Drop file to load"));
    m_editor->setFileDropCaptionWorking(QStringLiteral("Loading file..."));
    connect(m_editor, &KorvantiSyntaxEditor::Edited, this, &MarkdownFile::editor_Edited);
    connect(m_editor, &KorvantiSyntaxEditor::Change, this, &MarkdownFile::editor_Change);
    connect(m_editor, &KorvantiWebUIControl::UIReady, this, &MarkdownFile::editor_UIReady);

    m_splitterHorz->setRctRight(m_editor);
    // Hidden until the layout shows it: a pane made while the document is on
    // screen would show at once, wherever it lies.
    m_editor->hide();
    // The text the document holds now is the editor's starting text.
    if (m_document->hasBeenRead() || !m_document->text().isEmpty())
        showInEditor();
}

void MarkdownFile::buildDiff()
{
    m_diff = new DiffViewer(this);
    m_diff->setObjectName(QStringLiteral("diff"));
    m_diff->setGeometry(0, 222, 300, 78);
    m_diff->setChangeContextLines(0);
    m_diff->hide();
    if (!m_diffBase.isEmpty())
        m_diff->setBaseText(m_diffBase);
    if (m_panesOpen)
        m_diff->setCompareText(m_document->text());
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
    input.diffWanted = misDiffVisible;
    input.view = viewIndex;
    input.lastDiffHeight = lastDiffHeight;
    input.lastHorzPosition = lastHorzPosition;
    input.splitterThickness = splitterThickness;
    const PaneLayout::Output layout = PaneLayout::compute(input);
    lastDiffHeight = layout.lastDiffHeight;

    m_toolbar->layOut(width(), layout.headerVisible, layout.find);
    m_canvasBackdropTop->setGeometry(layout.paneArea);
    m_viewer->setGeometry(layout.viewer);
    m_viewer->setVisible(layout.viewerVisible);
    m_splitterHorz->setGeometry(layout.splitterHorz);
    m_splitterHorz->setVisible(layout.splitterHorzVisible);
    if (layout.editorVisible && !m_editor)
        buildEditor();
    if (m_editor) {
        m_editor->setGeometry(layout.editor);
        m_editor->setVisible(layout.editorVisible);
    }

    if (layout.diffVisible && !m_diff)
        buildDiff();
    if (m_diff)
        m_diff->setVisible(layout.diffVisible);
    m_splitterVert->setVisible(layout.diffVisible);
    if (layout.diffVisible) {
        m_diff->setGeometry(layout.diff);
        m_splitterVert->setGeometry(layout.splitterVert);
    }
    m_toolbar->showDiffWanted(misDiffVisible);
}

// The splitters have moved themselves; the layout puts everything else
// around their new places and keeps them for later layouts.
void MarkdownFile::splitterHorz_Moving()
{
    lastHorzPosition = m_splitterHorz->x();
    initView(-1);
}

void MarkdownFile::splitterVert_Moving()
{
    lastDiffHeight = qMax(0, height() - (m_splitterVert->y() + m_splitterVert->height()));
    initView(-1);
}

void MarkdownFile::setIsDiffVisible(bool visible)
{
    misDiffVisible = visible;
    m_toolbar->showDiffWanted(visible);
    initView(-1);
}

void MarkdownFile::find(const QString &text)
{
    m_viewer->Search(text);
    if (m_editor)
        m_editor->Find(text, false, false, false, false);
}

void MarkdownFile::SetFocus()
{
    if (getViewIndex() == 0 || !m_editor)
        m_viewer->setFocus();
    else
        m_editor->SetFocus();
}

// ---- Changed state and routing ---------------------------------------------------

void MarkdownFile::changedStateAssigned()
{
    initView(-1);
    Q_EMIT Changed();
}

void MarkdownFile::bindDocument()
{
    connect(m_document, &MarkdownDocument::textChanged, this, &MarkdownFile::document_TextChanged);
    connect(m_document, &MarkdownDocument::loaded, this, &MarkdownFile::document_Loaded);
    connect(m_document, &MarkdownDocument::pathChanged, this, &MarkdownFile::document_PathChanged);
    // An edit, or a file that went: the row shows the state as it turns,
    // without waiting for the editor's pause.
    connect(m_document, &MarkdownDocument::modifiedChanged, this, &MarkdownFile::changedStateAssigned);
    connect(m_questions, &DocumentQuestions::saved, this, &MarkdownFile::questions_Saved);
}

void MarkdownFile::editor_Edited(const QList<EditorText::Edit> &edits)
{
    const QScopedValueRollback<bool> taking(m_takingEditorEdits, true);
    // The model and the editor began from the same text; edits that do not
    // fit mean they parted, and the editor's text is the one the user sees.
    if (!m_document->applyEdits(edits) || m_document->text().size() != m_editor->Text().size()) {
        qWarning("The document's text and its editor's disagree; the document takes the editor's.");
        m_document->setText(m_editor->Text());
    }
}

void MarkdownFile::SettleEdits()
{
    if (m_editor)
        m_editor->SettleEdits();
}

void MarkdownFile::editor_Change()
{
    followText();
}

void MarkdownFile::document_TextChanged()
{
    if (!m_takingEditorEdits)
        followText();
}

void MarkdownFile::followText()
{
    changedStateAssigned();
    m_viewer->LoadContent(m_document->frontMatter().content);
    if (m_diff)
        m_diff->setCompareText(m_document->text());
    refreshGitStatus();
}

void MarkdownFile::document_Loaded()
{
    // The panes take a text once they have opened; opening shows the text
    // read before.
    if (!m_panesOpen)
        return;
    const QString text = m_document->text();
    m_viewer->setPath(path());
    showInPreview();
    if (m_editor) {
        const KorvantiSyntaxEditor::Selection selection = m_editor->ReadSelection();
        showInEditor();
        m_editor->setSelStart(selection.start);
        m_editor->setSelLength(selection.length);
    }
    // The diff pane compares with the text first read.
    if (m_diffBase.isEmpty())
        m_diffBase = text;
    if (m_diff) {
        if (m_diff->BaseText().isEmpty())
            m_diff->setBaseText(m_diffBase);
        m_diff->setCompareText(text);
    }
    changedStateAssigned();
    refreshGitStatus();
}

void MarkdownFile::document_PathChanged()
{
    m_viewer->setPath(path());
    // The git button follows the file the document now is.
    bindGit();
}

void MarkdownFile::showInPreview()
{
    // An editable document renders while hidden, for its outline. Nothing
    // listens to the Home document's headings: behind the documents it costs
    // no page until it is shown.
    if (m_isEditable) {
        m_viewer->LoadContent(m_document->frontMatter().content);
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
        m_viewer->LoadContent(m_document->frontMatter().content);
    });
}

void MarkdownFile::showEvent(QShowEvent *event)
{
    lsContainer::showEvent(event);
    if (m_previewOwed)
        loadOwedPreviewSoon();
}

void MarkdownFile::showInEditor()
{
    m_editor->setText(m_document->text());
}

void MarkdownFile::refreshGitStatus()
{
    // Asked while a command runs, the refresh follows it: that command may
    // have read the file before this change.
    m_git->RefreshStatus();
}

void MarkdownFile::editor_UIReady()
{
    m_editor->executeJavaScript(formatterScript());
    if (m_prettifyWhenReady) {
        m_prettifyWhenReady = false;
        Prettify();
    }
}

QString MarkdownFile::SourceCode() const
{
    return m_document->text();
}

void MarkdownFile::setSourceCode(const QString &text)
{
    const QString held = EditorText::editorForm(text);
    const bool same = held == m_document->text();
    // As the user's edit: one step of the editor's history, which Undo takes
    // back with the caret where it stood. Without an editor there is no
    // history yet: the editor starts from the model's text when it is made.
    if (m_editor)
        m_editor->ReplaceText(held);
    m_document->setText(held);
    // The same text again changes no pane; the state is assigned all the same.
    if (same)
        changedStateAssigned();
}

// ---- Loading and saving ------------------------------------------------------------

void MarkdownFile::setOpenedFile(const OpenableFile::Result &examined)
{
    m_document->load(examined);
}

void MarkdownFile::Reload()
{
    m_questions->reload();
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

bool MarkdownFile::AskToSave()
{
    return m_questions->askToSave();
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
    const QString id = heading.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        return;
    m_viewer->ScrollTo(id);
    // An editor not made yet starts at the top.
    if (m_editor)
        editorScrollToHeader(heading);
}

void MarkdownFile::editorScrollToHeader(const QJsonObject &heading)
{
    if (!heading.contains(QLatin1String("text")) || !heading.contains(QLatin1String("level")))
        return;
    const int level = heading.value(QLatin1String("level")).toVariant().toInt();
    const QString search = QString(qMax(0, level), QLatin1Char('#')) + QLatin1Char(' ')
                           + heading.value(QLatin1String("text")).toVariant().toString();
    m_editor->Find(search, false, true, false, false);
}

void MarkdownFile::RequestHTML(const QString &id)
{
    m_viewer->ToHTML(id);
}

void MarkdownFile::ExportToHTML()
{
    m_questions->exportToHTML();
}

void MarkdownFile::Prettify()
{
    // The formatter lives in the editor's page: a document shown in the
    // preview only makes its editor for it, and formats once the page is
    // ready.
    if (!m_editor && m_isEditable && m_panesOpen) {
        m_prettifyWhenReady = true;
        editor();
        return;
    }
    if (!m_editor || !m_editor->isReady())
        return;
    m_editor->executeJavaScript(QStringLiteral("window.editor.execCommand('formatMarkdownWithPrettier');"));
}

void MarkdownFile::PrintVisual()
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, window());
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_viewer, &HtmlViewer::printFinished, this,
                          [this, printer, connection](bool success, const QString &error) {
        QObject::disconnect(*connection);
        delete printer;
        if (!success)
            m_questions->showFailure(QStringLiteral("Print"), QStringLiteral("The document could not be printed."), error);
    });
    m_viewer->printPage(printer);
}

void MarkdownFile::PrintVisualToPDF()
{
    m_viewer->PrintToPDF();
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
    editor()->PrintDocument(title);
}

void MarkdownFile::PrintSourceToPDF()
{
    editor()->PrintToPDF(QString());
}

void MarkdownFile::PrintDiff()
{
    diff()->Print();
}

void MarkdownFile::PrintDiffToPDF()
{
    diff()->PrintToPDF();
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
