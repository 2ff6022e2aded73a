/*
 * Makes and places the widgets of one document: the preview and the splitters in the constructor,
 * the editor and the diff pane in buildEditor() and buildDiff() on first use. layOut() turns a
 * PaneLayout result into geometry and visibility. A dragged splitter works the other way: its
 * Moving handler stores the new place in a member and emits splitterMoved(), and the next layOut()
 * feeds that member back into the calculation. Commands pass over an editor that is not made yet,
 * and a format asked for early waits for editor_UIReady(), which runs the formatter script in the
 * page first.
 */
#include "document/documentpanes.h"

#include "diff/diffviewer.h"
#include "document/headingsource.h"
#include "editor/korvantisyntaxeditor.h"
#include "platform/menuhandlers.h"
#include "platform/pagescheme.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "ui/controls/korvantisplitter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

// The page script that gives the editor its Markdown formatter, read once.
QString formatterScript()
{
    // Filled by the first call and kept from then on. When the lambda throws, the static stays
    // unset, so the next call tries the file again.
    static const QString script = []() {
        const QString resources = SpecialFolders::resources();
        QFile file(QDir(resources).filePath(QStringLiteral("document/format-markdown.js")));
        if (!file.open(QIODevice::ReadOnly))
            throw RuntimeException(QStringLiteral("The resource \"%1\" is missing.").arg(file.fileName()));
        // Addresses on the page's own site, as every script of a page has.
        const QJsonObject libraries{{QStringLiteral("standalone"), PageScheme::resource(QStringLiteral("web/prettier/standalone.js"))},
                                    {QStringLiteral("markdown"), PageScheme::resource(QStringLiteral("web/prettier/plugins/markdown.js"))}};
        // The line break before the call keeps a `//` comment at the end of the file from
        // swallowing it. Compact JSON is also a valid JavaScript object literal, so the two
        // addresses can be pasted in as the call's argument.
        return QString::fromUtf8(file.readAll()) + QStringLiteral("\nwindow.marvolinSetUpFormatter(")
               + QString::fromUtf8(QJsonDocument(libraries).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
    }();
    return script;
}

} // namespace

DocumentPanes::DocumentPanes(QWidget *document, bool darkEditor)
    : QObject(document)
    , m_document(document)
    , m_darkEditor(darkEditor)
{
    m_canvas = new QWidget(document);
    m_canvas->setObjectName(QStringLiteral("canvasBackdropTop"));
    // A provisional place, like those of the splitters below, until the first layOut() sets the
    // real one.
    m_canvas->setGeometry(0, 60, 300, 142);

    m_viewer = new MarkdownViewer(m_canvas);
    m_viewer->setObjectName(QStringLiteral("viewer"));
    m_viewer->setSiteName(QString());
    // The Edit menu acts on the preview's selection while it has the focus,
    // as its keys do.
    m_viewer->handleEditMenu();
    MenuHandlers::AddMenuHandler(m_viewer, QStringLiteral("EditClear"), [viewer = m_viewer]() {
        viewer->executeJavaScript(QStringLiteral("document.execCommand('delete');"));
        return true;
    });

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
    // The splitters have moved themselves; the layout puts everything else
    // around their new places and keeps them for later layouts.
    m_splitterHorz = splitter(m_canvas, "splitterHorz", QRect(163, 60, splitterThickness, 142));
    // Only the left neighbour exists at this point; buildEditor() sets the right one once there is
    // an editor.
    m_splitterHorz->setRctLeft(m_viewer);
    connect(m_splitterHorz, &KorvantiSplitter::Moving, this, [this]() {
        // Stored before the signal, because a slot that lays the panes out at once makes layOut()
        // read this member.
        m_lastHorzPosition = m_splitterHorz->x();
        Q_EMIT splitterMoved();
    });
    m_splitterVert = splitter(document, "splitterVert", QRect(0, 214, 300, splitterThickness));
    connect(m_splitterVert, &KorvantiSplitter::Moving, this, [this]() {
        // The height left below the splitter: in a document 300 high, a splitter at 214 that is 4
        // thick leaves 300 - 218 = 82. A splitter pushed past the bottom edge gives 0, not a
        // negative height.
        m_lastDiffHeight = qMax(0, m_document->height() - (m_splitterVert->y() + m_splitterVert->height()));
        Q_EMIT splitterMoved();
    });
}

// ---- The panes made when first needed ---------------------------------------------

KorvantiSyntaxEditor *DocumentPanes::editor()
{
    // buildEditor() sets m_editor before it emits editorMade(), so a slot that calls editor() gets
    // the new editor and does not start a second one.
    if (!m_editor)
        buildEditor();
    return m_editor;
}

DiffViewer *DocumentPanes::diff()
{
    if (!m_diff)
        buildDiff();
    return m_diff;
}

void DocumentPanes::buildEditor()
{
    m_editor = new KorvantiSyntaxEditor(m_canvas);
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setMode(KorvantiSyntaxEditor::Modes::Markdown);
    m_editor->setTheme(m_darkEditor ? KorvantiSyntaxEditor::Themes::TomorrowNightEighties : KorvantiSyntaxEditor::Themes::Chrome);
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
    connect(m_editor, &KorvantiWebUIControl::UIReady, this, &DocumentPanes::editor_UIReady);

    m_splitterHorz->setRctRight(m_editor);
    // Hidden until the layout shows it: a pane made while the document is on
    // screen would show at once, wherever it lies.
    m_editor->hide();
    Q_EMIT editorMade(m_editor);
}

void DocumentPanes::buildDiff()
{
    // A child of the document, not of the canvas: layOut() places it in the document's
    // coordinates, along with splitterVert.
    m_diff = new DiffViewer(m_document);
    m_diff->setObjectName(QStringLiteral("diff"));
    m_diff->setGeometry(0, 222, 300, 78);
    m_diff->setChangeContextLines(0);
    m_diff->hide();
    Q_EMIT diffMade(m_diff);
}

// ---- Layout ------------------------------------------------------------------------------

PaneLayout::Output DocumentPanes::layOut(PaneLayout::Input input)
{
    // These three fields are overwritten whatever the caller put in them; the remembered places
    // live here only.
    input.lastDiffHeight = m_lastDiffHeight;
    input.lastHorzPosition = m_lastHorzPosition;
    input.splitterThickness = splitterThickness;
    const PaneLayout::Output layout = PaneLayout::compute(input);
    // The calculation may change the diff height, so its result is kept. The horizontal position
    // is not written back: only a drag changes it.
    m_lastDiffHeight = layout.lastDiffHeight;

    // The viewer, splitterHorz and the editor are children of the canvas, so their rectangles
    // count from its corner, while those of the canvas, the diff pane and splitterVert count from
    // the document's.
    m_canvas->setGeometry(layout.paneArea);
    m_viewer->setGeometry(layout.viewer);
    m_viewer->setVisible(layout.viewerVisible);
    m_splitterHorz->setGeometry(layout.splitterHorz);
    m_splitterHorz->setVisible(layout.splitterHorzVisible);
    if (layout.editorVisible && !m_editor)
        buildEditor();
    // Also reached when the layout hides the editor: one that was made stays alive with its text
    // and is only made invisible.
    if (m_editor) {
        m_editor->setGeometry(layout.editor);
        m_editor->setVisible(layout.editorVisible);
    }

    if (layout.diffVisible && !m_diff)
        buildDiff();
    if (m_diff)
        m_diff->setVisible(layout.diffVisible);
    m_splitterVert->setVisible(layout.diffVisible);
    // m_diff cannot be null here, as buildDiff() ran above if it was missing. A hidden diff pane
    // keeps its last rectangle.
    if (layout.diffVisible) {
        m_diff->setGeometry(layout.diff);
        m_splitterVert->setGeometry(layout.splitterVert);
    }
    return layout;
}

// ---- Commands to every pane ------------------------------------------------------------

void DocumentPanes::find(const QString &text)
{
    m_viewer->Search(text);
    if (m_editor)
        m_editor->Find(text, false, false, false, false);
}

void DocumentPanes::focus(int view)
{
    if (view == 0 || !m_editor)
        m_viewer->setFocus();
    else
        m_editor->SetFocus();
}

void DocumentPanes::scrollTo(const QJsonObject &heading, const QString &body)
{
    const QString id = heading.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        return;
    m_viewer->ScrollTo(id);
    // The preview has scrolled by now; without both the text and the level there is no source line
    // to search for, so the editor stays where it is.
    if (!m_editor || !heading.contains(QLatin1String("text")) || !heading.contains(QLatin1String("level")))
        return;
    // Going through QVariant also accepts a level given as a string such as "2", which
    // QJsonValue::toInt() would turn into 0. Level 2 with the text "Setup" then searches for "##
    // Setup".
    const int level = heading.value(QLatin1String("level")).toVariant().toInt();
    const QString search = QString(qMax(0, level), QLatin1Char('#')) + QLatin1Char(' ')
                           + heading.value(QLatin1String("text")).toVariant().toString();
    // The editor finds the heading from the start of its own line: from its
    // cursor on, it would find the next heading of that text, which need not
    // be the one asked for when the text repeats.
    const QString text = m_editor->Text();
    // An offset into `body`, moved by what precedes the body in the editor: with 120 characters of
    // text, 100 of body and a line at 30, the cursor goes to 50. If the text no longer ends with
    // `body`, because it was edited since the preview rendered it, the offset would be wrong, so
    // the search starts from the present cursor.
    const qsizetype line = HeadingSource::lineOf(body, m_viewer->headings(), heading);
    if (line >= 0 && text.endsWith(body)) {
        m_editor->setSelStart(text.size() - body.size() + line);
        m_editor->setSelLength(0);
    }
    m_editor->Find(search, false, true, false, false);
}

void DocumentPanes::prettify()
{
    if (!m_editor || !m_editor->isReady())
        return;
    m_editor->executeJavaScript(QStringLiteral("window.editor.execCommand('formatMarkdownWithPrettier');"));
}

void DocumentPanes::editor_UIReady()
{
    m_editor->executeJavaScript(formatterScript());
    if (m_prettifyWhenReady) {
        // Cleared before the call, so that one request formats the text once even if the page
        // reports ready again.
        m_prettifyWhenReady = false;
        prettify();
    }
}
