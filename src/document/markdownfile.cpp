#include "document/markdownfile.h"

#include "diff/diffviewer.h"
#include "document/documentquestions.h"
#include "document/documenttext.h"
#include "editor/editortext.h"
#include "document/gitbuttonlook.h"
#include "document/notesfile.h"
#include "document/panelayout.h"
#include "document/pinnedfiles.h"
#include "editor/korvantisyntaxeditor.h"
#include "git/filegit.h"
#include "git/windowcommitmessage.h"
#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/filereading.h"
#include "platform/filetypegroup1.h"
#include "platform/filewriting.h"
#include "platform/menuhandlers.h"
#include "platform/pagescheme.h"
#include "platform/paths.h"
#include "platform/runtimeexception.h"
#include "platform/settingsprovider.h"
#include "platform/shortcuts.h"
#include "platform/specialfolders.h"
#include "preview/frontmatter.h"
#include "preview/markdownviewer.h"
#include "svg/korvantifontawesome.h"
#include "ui/controls/containerfind.h"
#include "ui/controls/korvantisplitter.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/foundation/sectionheader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QShortcut>

namespace {

using Icons = KorvantiFontAwesome::IconTypes;

const int headerHeight = 30;
const int splitterThickness = 4;
const int findHeight = 30;

ColorGroup iconColour()
{
    return ColorGroup(KorvantiColors::fromValue(KorvantiColors::NearWhite));
}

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
    bindGit();
    resize(300, 300);
    buildControls();
    bindDocument();
}

MarkdownFile::~MarkdownFile()
{
    for (const QPointer<QWidget> &window : std::as_const(m_agentWindows)) {
        if (window)
            window->close();
    }
}

QImage MarkdownFile::icon(int style, const QString &name, int size) const
{
    return KorvantiFontAwesome::Render(Icons(style), name, iconColour(), size, size);
}

void MarkdownFile::buildControls()
{
    m_header = new SectionHeader(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(QString());
    m_header->setHasBottomBorder(true);
    m_header->setHasRightBorder(true);
    m_header->setHasSplitter(false);
    m_header->setSplitLeftMinimum(50);
    m_header->setSplitRightMinimum(50);
    m_header->setGeometry(2, 0, width(), headerHeight);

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
    m_buttonPrint = button("buttonPrint", QStringLiteral("Print / Export"), 206, icon(int(Icons::Solid), QStringLiteral("print")));
    m_buttonSearch = button("buttonSearch", QStringLiteral("Search"), 152, icon(int(Icons::Solid), QStringLiteral("magnifying-glass")));
    m_buttonPrettify = button("buttonPrettify", QStringLiteral("Prettify (%1 in Editor)").arg(Shortcuts::text(QStringLiteral("Shift+Cmd+F"))), 179,
                              icon(int(Icons::Solid), QStringLiteral("wand-magic")));
    m_buttonDiff = button("buttonDiff", QStringLiteral("Diff Unsaved Changes"), 125, icon(int(Icons::Solid), QStringLiteral("code-compare")));
    m_buttonGit = button("buttonGit", QStringLiteral("Git Status"), 272, icon(int(Icons::Brands), QStringLiteral("git-alt")));
    m_viewSegment = new ColoredSegmentButton(m_header);
    m_viewSegment->setObjectName(QStringLiteral("viewSegment"));
    m_viewSegment->setGeometry(4, 2, 119, 25);
    m_viewSegment->setToolTip(QStringLiteral("View Selector"));
    m_viewSegment->setFocusPolicy(Qt::TabFocus);
    m_buttonAI = button("buttonAI", QStringLiteral("Chat with AI Agent"), 245, icon(int(Icons::Solid), QStringLiteral("robot")));
    m_buttonAI->setEnabled(m_hostMakesAgentWindows);

    connect(m_buttonPrint, &ColoredButton::Pressed, this, &MarkdownFile::buttonPrint_Pressed);
    connect(m_buttonPrettify, &ColoredButton::Pressed, this, &MarkdownFile::Prettify);
    connect(m_buttonDiff, &ColoredButton::Pressed, this, &MarkdownFile::buttonDiff_Pressed);
    connect(m_buttonGit, &ColoredButton::Pressed, this, &MarkdownFile::buttonGit_Pressed);
    connect(m_buttonAI, &ColoredButton::Pressed, this, &MarkdownFile::buttonAI_Pressed);
    connect(m_viewSegment, &ColoredSegmentButton::Pressed, this,
            [this](int index, const ColoredSegmentButton::Item &) { viewSegment_Pressed(index); });

    // The notes button stays hidden, and the snippets button lies outside the
    // document's area: users reach neither, as in every build of the program.
    m_buttonNotes = new ColoredButton(this);
    m_buttonNotes->setObjectName(QStringLiteral("buttonNotes"));
    m_buttonNotes->setGeometry(-135, -270, 25, 25);
    m_buttonNotes->setFocusPolicy(Qt::NoFocus);
    m_buttonNotes->setBackgroundColor(ColorGroup(QColor(0x6F42C1)));
    QImage notePicture = icon(int(Icons::Solid), QStringLiteral("note-sticky"));
    {
        // The plus is cut out of the note.
        QPainter painter(&notePicture);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(2, 2, icon(int(Icons::Solid), QStringLiteral("plus"), 12));
    }
    m_buttonNotes->setIcon(notePicture);
    m_buttonNotes->hide();
    connect(m_buttonNotes, &ColoredButton::Pressed, this, &MarkdownFile::buttonNotes_Pressed);

    m_buttonSnippets = new ColoredButton(this);
    m_buttonSnippets->setObjectName(QStringLiteral("buttonSnippets"));
    m_buttonSnippets->setGeometry(-172, -270, 25, 25);
    m_buttonSnippets->setFocusPolicy(Qt::NoFocus);
    m_buttonSnippets->setToolTip(QStringLiteral("Insert Snippet"));
    m_buttonSnippets->setIcon(icon(int(Icons::Solid), QStringLiteral("wand-magic")));
    connect(m_buttonSnippets, &ColoredButton::Pressed, this, &MarkdownFile::Prettify);

    m_searchContainer = new containerFind(this);
    m_searchContainer->setObjectName(QStringLiteral("searchContainer"));
    m_searchContainer->setGeometry(0, headerHeight, 300, findHeight);
    m_searchContainer->hide();
    connect(m_searchContainer, &containerFind::Initiate, this, &MarkdownFile::searchContainer_Initiate);
    connect(m_searchContainer, &containerFind::Clear, this, [this]() { m_viewer->SearchClear(); });
    connect(m_searchContainer, &containerFind::ScrollTo, this, [this](int index) { m_viewer->ScrollTo(index); });
    connect(m_buttonSearch, &ColoredButton::Pressed, this, &MarkdownFile::buttonSearch_Pressed);
    // Ctrl+F from any pane of the document; the editor keeps Ctrl+Shift+F
    // for its formatter.
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &MarkdownFile::showFind);
    // Escape closes the bar from any pane, the pages included; only while the
    // bar shows, so that the panes have the key to themselves otherwise.
    m_findEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_findEscape->setContext(Qt::WidgetWithChildrenShortcut);
    m_findEscape->setEnabled(false);
    connect(m_findEscape, &QShortcut::activated, this, &MarkdownFile::hideFind);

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
    connect(m_viewer, &MarkdownViewer::SearchResultsCount, m_searchContainer, &containerFind::setResultsCount);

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

void MarkdownFile::initSegments()
{
    if (m_viewSegment->LastIndex() >= 0)
        return;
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
    for (int index = 0; index < 3; ++index) {
        auto item = std::make_shared<ColoredSegmentButtonItem>();
        item->setIcon(icon(int(segments[index].style), QLatin1String(segments[index].icon)));
        item->Tag = QLatin1String(segments[index].tag);
        if (index == 0)
            item->setState(true);
        item->HelpText = QLatin1String(segments[index].helpText);
        if (index > 0)
            item->setEnabled(m_isEditable);
        m_viewSegment->Add(item);
    }
}

int MarkdownFile::getViewIndex() const
{
    for (int index = 0; index <= m_viewSegment->LastIndex(); ++index) {
        if (m_viewSegment->SegmentAt(index)->State())
            return index;
    }
    return 0;
}

void MarkdownFile::viewSegment_Pressed(int index)
{
    for (int other = 0; other <= m_viewSegment->LastIndex(); ++other)
        m_viewSegment->SegmentAt(other)->setState(other == index);
    initView(index);
}

void MarkdownFile::initView(int viewIndex)
{
    initSegments();
    if (viewIndex == -1) {
        viewIndex = getViewIndex();
    } else if (m_isEditable) {
        for (int index = 0; index <= m_viewSegment->LastIndex(); ++index)
            m_viewSegment->SegmentAt(index)->setState(index == viewIndex);
    }
    // A document that cannot be edited has only the preview to show.
    if (!m_isEditable)
        viewIndex = 0;

    PaneLayout::Input input;
    input.width = width();
    input.height = height();
    input.headerTop = 0;
    input.headerHeight = headerHeight;
    input.editable = m_isEditable;
    input.findVisible = !m_searchContainer->isHidden();
    input.findHeight = findHeight;
    input.diffWanted = misDiffVisible;
    input.view = viewIndex;
    input.lastDiffHeight = lastDiffHeight;
    input.lastHorzPosition = lastHorzPosition;
    input.splitterThickness = splitterThickness;
    const PaneLayout::Output layout = PaneLayout::compute(input);
    lastDiffHeight = layout.lastDiffHeight;

    m_header->setGeometry(2, 0, width(), headerHeight);
    m_header->setVisible(layout.headerVisible);
    m_buttonGit->move(m_header->width() - 28, 2);
    m_buttonAI->move(m_header->width() - 55, 2);

    m_buttonSearch->setState(input.findVisible);
    m_findEscape->setEnabled(input.findVisible);
    if (input.findVisible)
        m_searchContainer->setGeometry(layout.find);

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
    m_buttonDiff->setState(misDiffVisible);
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

void MarkdownFile::buttonDiff_Pressed()
{
    setIsDiffVisible(!misDiffVisible);
}

void MarkdownFile::setIsDiffVisible(bool visible)
{
    misDiffVisible = visible;
    m_buttonDiff->setState(visible);
    initView(-1);
}

void MarkdownFile::buttonSearch_Pressed()
{
    // Shown, the bar takes the keys as after Ctrl+F, so that what the user
    // types next searches rather than edits; hiding it keeps its text and
    // the preview's marks.
    if (m_searchContainer->isHidden())
        showFind();
    else
        hideFind();
}

void MarkdownFile::showFind()
{
    if (m_searchContainer->isHidden()) {
        m_searchContainer->show();
        initView(-1);
    }
    m_searchContainer->setFocus();
}

void MarkdownFile::hideFind()
{
    // As the search button hides it: the text and the preview's marks stay.
    const bool hadFocus = m_searchContainer->isAncestorOf(QApplication::focusWidget());
    m_searchContainer->hide();
    initView(-1);
    if (hadFocus)
        SetFocus();
}

void MarkdownFile::searchContainer_Initiate(const QString &text)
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

// ---- Toolbar menus ----------------------------------------------------------------------

void MarkdownFile::buttonPrint_Pressed()
{
    const QList<QPair<QString, void (MarkdownFile::*)()>> routes{
        {QStringLiteral("Visual"), &MarkdownFile::PrintVisual},
        {QStringLiteral("Source"), static_cast<void (MarkdownFile::*)()>(&MarkdownFile::PrintSource)},
        {QStringLiteral("Diff"), &MarkdownFile::PrintDiff},
        {QStringLiteral("-"), nullptr},
        {QStringLiteral("Visual PDF"), &MarkdownFile::PrintVisualToPDF},
        {QStringLiteral("Source PDF"), &MarkdownFile::PrintSourceToPDF},
        {QStringLiteral("Diff PDF"), &MarkdownFile::PrintDiffToPDF},
        {QStringLiteral("-"), nullptr},
        {QStringLiteral("HTML File"), &MarkdownFile::ExportToHTML},
    };
    QList<Dialogs::MenuItem> items;
    for (const auto &route : routes)
        items << Dialogs::MenuItem{route.first, {}};
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    if (!chosen)
        return;
    for (const auto &route : routes) {
        if (route.second && route.first.compare(chosen->text, Qt::CaseInsensitive) == 0) {
            (this->*route.second)();
            return;
        }
    }
}

void MarkdownFile::bindGit()
{
    if (m_git)
        m_git->deleteLater();
    // Without a file the driver reports "No file specified" before it can be
    // listened to; the button learns it at the first status refresh.
    m_git = new FileGit(path(), this);
    connect(m_git, &FileGit::Updated, this, &MarkdownFile::onFileGitUpdated);
    connect(m_git, &FileGit::Failed, this, [this](FileGit::Operations operation, const QString &reason) {
        const GitButtonLook::FailureMessage shown = GitButtonLook::failureMessage(operation, QFileInfo(path()).fileName());
        m_questions->showFailure(shown.title, shown.message, reason);
    });
}

void MarkdownFile::onFileGitUpdated()
{
    m_buttonGit->setBackgroundColor(ColorGroup(GitButtonLook::colour(m_git->status(), m_git->commitDelta())));
    m_buttonGit->setToolTip(GitButtonLook::toolTip(m_git->statusText(), m_git->statusCode()));
    m_buttonGit->setEnabled(true);
}

void MarkdownFile::buttonGit_Pressed()
{
    if (path().isEmpty())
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
    try {
        switch (GitButtonLook::choice(chosen->text)) {
        case GitButtonLook::Choice::Add: m_git->Add(); break;
        case GitButtonLook::Choice::Commit: {
            windowCommitMessage dialog(m_git);
            dialog.ShowModal();
            break;
        }
        case GitButtonLook::Choice::Fetch: m_git->Fetch(); break;
        case GitButtonLook::Choice::Push: m_git->Push(); break;
        case GitButtonLook::Choice::Refresh: m_git->Status(); break;
        case GitButtonLook::Choice::None: onFileGitUpdated(); break;
        }
    } catch (const RuntimeException &refusal) {
        // A command started elsewhere still runs; its report enables the
        // button again.
        m_questions->showFailure(QStringLiteral("Git"), refusal.message(), QString());
    }
}

void MarkdownFile::buttonAI_Pressed()
{
    Q_EMIT AgentWindowRequested(this);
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

void MarkdownFile::buttonNotes_Pressed()
{
    QList<Dialogs::MenuItem> items{{QStringLiteral("Add..."), {}}};
    const QList<MarkdownNote> notes = Notes();
    if (!notes.isEmpty())
        items << Dialogs::MenuItem{QStringLiteral("-"), {}};
    for (qsizetype index = 0; index < notes.size(); ++index)
        items << Dialogs::MenuItem{notes.at(index).Title, QVariant::fromValue(index)};
    const std::optional<Dialogs::MenuItem> chosen = Dialogs::popUpMenu(items, this);
    if (!chosen)
        return;
    if (chosen->tag.isValid()) {
        m_questions->showNote(notes.at(chosen->tag.value<qsizetype>()));
        return;
    }
    AddNote(MarkdownNote(QStringLiteral("New Note"), QStringLiteral("Content")));
}
