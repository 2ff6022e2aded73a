// The editor's commands: find and replace, the clipboard and the Edit menu,
// cursor and editing commands, annotations, breakpoints and folds, modes and
// themes, options, and printing.
#include "editor/korvantisyntaxeditor.h"

#include "editor/sourceprinter.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrinter>

using EditorScripts::Command;

// --- Find and replace ------------------------------------------------------------------

void KorvantiSyntaxEditor::Find(const QString &text, bool backwards, bool wrap, bool caseSensitive, bool wholeWord)
{
    // The flags are matched by position and all four are bool, so a swapped pair would still
    // compile and search the wrong way. Keep this order in step with the fields of the options
    // type that EditorScripts::find takes.
    sendWhenReady(EditorScripts::find(text, {backwards, wrap, caseSensitive, wholeWord}));
}

void KorvantiSyntaxEditor::FindAll(const QString &text)
{
    sendWhenReady(EditorScripts::findAll(text));
}

void KorvantiSyntaxEditor::FindNext()
{
    run(Command::FindNext);
}

void KorvantiSyntaxEditor::FindPrev()
{
    run(Command::FindPrev);
}

// `text` is what goes in, not what is looked for: the match to replace comes from the search the
// page already holds, so a search has to come first. The same goes for ReplaceAll.
void KorvantiSyntaxEditor::Replace(const QString &text)
{
    sendWhenReady(EditorScripts::replace(text));
}

void KorvantiSyntaxEditor::ReplaceAll(const QString &text)
{
    sendWhenReady(EditorScripts::replaceAll(text));
}

// --- Clipboard and edit menu ----------------------------------------------------------

void KorvantiSyntaxEditor::Copy()
{
    // The page puts what it holds selected on the clipboard ("forcopy"): the
    // copy waits for nothing, and is never of a selection reported before.
    if (focusOnSearch)
        run(Command::CopyFocusedElement);
    else
        sendWhenReady(EditorScripts::copySelection(++mClipboardAsks, false));
}

void KorvantiSyntaxEditor::Cut()
{
    // A cut in the search field leaves the editor's own text alone, so it returns before the
    // cached selection is touched.
    if (focusOnSearch) {
        run(Command::CutFocusedElement);
        return;
    }
    // The cached selection is dropped now rather than when the page answers, so that nothing here
    // goes on showing text that is about to be taken out.
    mSelText.clear();
    // As with Copy, the page puts its selection on the clipboard, then takes
    // it out; nothing here waits for the page (a long selection takes
    // seconds to hand over). Before the page is ready, nothing is cut.
    if (isReady())
        sendWhenReady(EditorScripts::copySelection(++mClipboardAsks, true));
    else
        QGuiApplication::clipboard()->setText(QString());
}

void KorvantiSyntaxEditor::Paste()
{
    // The clipboard is read once the page has handed over what Copy and Cut
    // asked of it before (pastewanted): a cut pasted at once pastes the text
    // it cut.
    sendWhenReady(EditorScripts::pasteAfterCopies(++mClipboardAsks));
}

// Deleting is replacing the selection with an empty text, so whatever setSelText does about
// readiness and cached state holds here too.
void KorvantiSyntaxEditor::Delete()
{
    setSelText(QString());
}

void KorvantiSyntaxEditor::SelectAll()
{
    sendWhenReady(EditorScripts::selectAll());
}

void KorvantiSyntaxEditor::DeselectAll()
{
    run(Command::DeselectAll);
}

// These handlers answer true even when the operation came to nothing, for instance because the
// page is not ready yet. The answer says that the editor took the command, not that the text
// changed.
bool KorvantiSyntaxEditor::EditCopy_Action() { Copy(); return true; }
bool KorvantiSyntaxEditor::EditCut_Action() { Cut(); return true; }
bool KorvantiSyntaxEditor::EditPaste_Action() { Paste(); return true; }
bool KorvantiSyntaxEditor::EditSelectAll_Action() { SelectAll(); return true; }
bool KorvantiSyntaxEditor::EditDelete_Action() { Delete(); return true; }
bool KorvantiSyntaxEditor::EditFind_Action() { ShowFind(); return true; }
bool KorvantiSyntaxEditor::EditGotoLine_Action() { ShowGotoLine(QStringLiteral("Enter line number: ")); return true; }
bool KorvantiSyntaxEditor::EditRedo_Action() { Redo(); return true; }
bool KorvantiSyntaxEditor::EditReplace_Action() { ShowReplace(); return true; }
bool KorvantiSyntaxEditor::EditUndo_Action() { Undo(); return true; }

// --- Cursor and selection commands ----------------------------------------------------

void KorvantiSyntaxEditor::CenterSelection() { run(Command::CenterSelection); }
void KorvantiSyntaxEditor::GotoLine(qint64 line) { sendWhenReady(EditorScripts::gotoLine(line)); }
void KorvantiSyntaxEditor::GotoPageDown() { run(Command::GotoPageDown); }
void KorvantiSyntaxEditor::GotoPageUp() { run(Command::GotoPageUp); }
void KorvantiSyntaxEditor::MatchingExpandTo() { run(Command::MatchingExpandTo); }
void KorvantiSyntaxEditor::MatchingJumpTo() { run(Command::MatchingJumpTo); }
// The four counted moves share one script builder and differ only in the direction. The count is
// passed on as given, with no range check here.
void KorvantiSyntaxEditor::NavigateDown(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Down, count));
}
void KorvantiSyntaxEditor::NavigateEnd() { run(Command::NavigateEnd); }
void KorvantiSyntaxEditor::NavigateLeft(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Left, count));
}
void KorvantiSyntaxEditor::NavigateLineEnd() { run(Command::NavigateLineEnd); }
void KorvantiSyntaxEditor::NavigateLineStart() { run(Command::NavigateLineStart); }
void KorvantiSyntaxEditor::NavigateRight(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Right, count));
}
void KorvantiSyntaxEditor::NavigateStart() { run(Command::NavigateStart); }
void KorvantiSyntaxEditor::NavigateTo(qint64 row, qint64 column) { sendWhenReady(EditorScripts::navigateTo(row, column)); }
void KorvantiSyntaxEditor::NavigateUp(qint64 count)
{
    sendWhenReady(EditorScripts::navigate(EditorScripts::Direction::Up, count));
}
void KorvantiSyntaxEditor::NavigateWordLeft() { run(Command::NavigateWordLeft); }
void KorvantiSyntaxEditor::NavigateWordRight() { run(Command::NavigateWordRight); }
void KorvantiSyntaxEditor::SelectDown() { run(Command::SelectDown); }
void KorvantiSyntaxEditor::SelectLine() { run(Command::SelectLine); }
void KorvantiSyntaxEditor::SelectPageDown() { run(Command::SelectPageDown); }
void KorvantiSyntaxEditor::SelectPageUp() { run(Command::SelectPageUp); }
void KorvantiSyntaxEditor::SelectToEnd() { run(Command::SelectToEnd); }
void KorvantiSyntaxEditor::SelectToStart() { run(Command::SelectToStart); }
void KorvantiSyntaxEditor::SelectUp() { run(Command::SelectUp); }
void KorvantiSyntaxEditor::SelectWord() { run(Command::SelectWord); }
void KorvantiSyntaxEditor::SelectWordLeft() { run(Command::SelectWordLeft); }
void KorvantiSyntaxEditor::SelectWordRight() { run(Command::SelectWordRight); }

// --- Editing commands and panels -----------------------------------------------------------

void KorvantiSyntaxEditor::CommentToggle() { run(Command::CommentToggle); }
void KorvantiSyntaxEditor::CommentBlockToggle() { run(Command::CommentBlockToggle); }
void KorvantiSyntaxEditor::Indent() { run(Command::Indent); }
void KorvantiSyntaxEditor::Outdent() { run(Command::Outdent); }
void KorvantiSyntaxEditor::SelectionCopyLinesDown() { run(Command::SelectionCopyLinesDown); }
void KorvantiSyntaxEditor::SelectionCopyLinesUp() { run(Command::SelectionCopyLinesUp); }
void KorvantiSyntaxEditor::SelectionDuplicate() { run(Command::SelectionDuplicate); }
void KorvantiSyntaxEditor::SelectionLowercase() { run(Command::SelectionLowercase); }
void KorvantiSyntaxEditor::SelectionUppercase() { run(Command::SelectionUppercase); }
// Goes straight to ExecuteJS because the script carries a number, which a plain Command cannot.
// ExecuteJS keeps the script until the page is ready, whereas sendWhenReady would drop it.
void KorvantiSyntaxEditor::SelectionModifyNumber(qint64 amount) { ExecuteJS(EditorScripts::modifyNumber(amount)); }
void KorvantiSyntaxEditor::SelectionMoveLines() { run(Command::SelectionMoveLinesDown); }
void KorvantiSyntaxEditor::SelectionMoveLinesUp() { run(Command::SelectionMoveLinesUp); }
void KorvantiSyntaxEditor::SelectionSplitLine() { run(Command::SelectionSplitLine); }
void KorvantiSyntaxEditor::SelectionTranspose() { run(Command::SelectionTranspose); }
void KorvantiSyntaxEditor::SelectionTransposeLetters() { run(Command::SelectionTransposeLetters); }

void KorvantiSyntaxEditor::ShowFind()
{
    sendWhenReady(EditorScripts::showFind());
}

void KorvantiSyntaxEditor::ShowReplace() { run(Command::ShowReplace); }
void KorvantiSyntaxEditor::ShowGotoLine(const QString &prompt) { sendWhenReady(EditorScripts::gotoLinePrompt(prompt)); }
void KorvantiSyntaxEditor::ShowSettingsMenu() { run(Command::ShowSettingsMenu); }
void KorvantiSyntaxEditor::ShowShortcutsMenu() { run(Command::ShowShortcutsMenu); }

// --- Annotations -------------------------------------------------------------------------

QString KorvantiSyntaxEditor::AnnotationTypeToString(AnnotationTypes type)
{
    switch (type) {
    case AnnotationTypes::Info:
        return QStringLiteral("info");
    case AnnotationTypes::Warning:
        return QStringLiteral("warning");
    case AnnotationTypes::Error:
        return QStringLiteral("error");
    }
    return {};
}

// Sends the whole list each time, because Ace's setAnnotations replaces the full set and has no
// call to add or remove a single one. The list kept here is therefore the master copy, and each
// change is made to it first.
void KorvantiSyntaxEditor::UpdateAnnotations()
{
    sendWhenReady(EditorScripts::setAnnotations(Annotations));
}

// Rows are not checked for duplicates, so a row can carry several annotations. After adding "a"
// and then "b" to row 4, RemoveAnnotation(4) takes out "a", and a second call takes out "b".
void KorvantiSyntaxEditor::AddAnnotation(qint64 row, const QString &text, AnnotationTypes type)
{
    Annotations.append(EditorScripts::Annotation{row, text, AnnotationTypeToString(type)});
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::RemoveAnnotation(qint64 row)
{
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        if (Annotations.at(i).row == row) {
            Annotations.removeAt(i);
            // Stops at the first match, which keeps later annotations of the same row. Going on
            // would also skip an entry, as removeAt moves the following ones down by one.
            break;
        }
    }
    // Sent even when no annotation matched; the page then simply gets the same list again.
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::ClearAnnotations()
{
    // The kept list has to be emptied along with the page, or the next AddAnnotation would send
    // the old entries back.
    Annotations.clear();
    run(Command::ClearAnnotations);
}

// --- Breakpoints and folds -------------------------------------------------------------------

void KorvantiSyntaxEditor::AddBreakpoint(qint64 row)
{
    // Leaves before both steps, so that the page and the kept list stay alike. Without this check
    // ExecuteJS would hold the script for later. RemoveBreakpoint and ClearBreakpoints follow the
    // same pattern.
    if (!isReady())
        return;
    ExecuteJS(EditorScripts::setBreakpoint(row));
    InternalAddBreakpoint(row);
}

void KorvantiSyntaxEditor::RemoveBreakpoint(qint64 row)
{
    if (!isReady())
        return;
    ExecuteJS(EditorScripts::clearBreakpoint(row));
    InternalRemoveBreakpoint(row);
}

void KorvantiSyntaxEditor::ClearBreakpoints()
{
    if (!isReady())
        return;
    run(Command::ClearBreakpoints);
    InternalClearBreakpoints();
}

bool KorvantiSyntaxEditor::IsBreakpoint(qint64 row) const
{
    // Answers from the kept list, which is unordered and searched from the front, so the cost
    // grows with the number of breakpoints.
    return Breakpoints.contains(row);
}

// Keeps at most one entry for a row, however often it is added. InternalRemoveBreakpoint relies on
// this: it removes a single entry, and a leftover duplicate would keep IsBreakpoint true.
void KorvantiSyntaxEditor::InternalAddBreakpoint(qint64 row)
{
    if (!IsBreakpoint(row))
        Breakpoints.append(row);
}

void KorvantiSyntaxEditor::InternalRemoveBreakpoint(qint64 row)
{
    // Does nothing when the row has no breakpoint.
    Breakpoints.removeOne(row);
}

void KorvantiSyntaxEditor::InternalClearBreakpoints()
{
    Breakpoints.clear();
}

void KorvantiSyntaxEditor::Fold() { run(Command::Fold); }
void KorvantiSyntaxEditor::Unfold() { run(Command::Unfold); }
void KorvantiSyntaxEditor::FoldAll() { run(Command::FoldAll); }
void KorvantiSyntaxEditor::UnfoldAll() { run(Command::UnfoldAll); }

QList<KorvantiSyntaxEditor::FoldRange> KorvantiSyntaxEditor::GetFolds()
{
    // The page answers with JSON in a string. When readPage refuses or gets no answer, the string
    // is empty, it parses to no array, and the loop below has nothing to do, so the result is an
    // empty list.
    const QJsonArray array = QJsonDocument::fromJson(readPage(EditorScripts::readFolds()).toString().toUtf8()).array();
    QList<FoldRange> folds;
    for (const QJsonValue &element : array) {
        const auto rows = EditorScripts::foldRows(element);
        // One element that cannot be read discards the whole answer, so a caller gets either all
        // the folds or none, not a partial list that looks complete.
        if (!rows)
            return {};
        // The page's last row belongs to the fold, while FoldRange::end is the row after it. A
        // fold over rows 3 to 7 becomes {3, 8}.
        folds.append(FoldRange{rows->first, rows->last + 1});
    }
    return folds;
}

bool KorvantiSyntaxEditor::IsRowFolded(qint64 row)
{
    // Selection reports the query makes the page send mean nothing to the host.
    isCheckingFold = true;
    const QVariant answer = readPage(EditorScripts::readRowFolded(row));
    // The flag has to cover the whole wait inside readPage, as the reports arrive during it, and
    // has to be cleared straight after, or later real selection changes would be taken for side
    // effects of the query.
    isCheckingFold = false;
    // Any answer but "1" counts as not folded, including the empty one that readPage gives when
    // the page cannot be read.
    return answer.toString() == QLatin1String("1");
}

// --- Modes and themes -----------------------------------------------------------------------

void KorvantiSyntaxEditor::setMode(Modes mode)
{
    // Kept even when no script is sent below, since updateCustomMode acts only while this is
    // Custom. For a custom mode, choose Custom first; setModeName or AddMode then puts the named
    // mode into effect.
    mMode = mode;
    // Custom (and any value outside the table) has no Ace name: the mode in
    // effect stays, as asking the page for a nameless mode would. Before the
    // handshake the set-up chooses the mode kept here.
    const QString name = ModeToString(mode);
    if (!name.isEmpty())
        sendWhenReady(EditorScripts::setMode(name));
}

void KorvantiSyntaxEditor::setModeName(const QString &name)
{
    mModeName = name;
    updateCustomMode();
}

// Works as setMode does: Custom is only noted here, and the named theme is asked for by
// setThemeName or AddTheme.
void KorvantiSyntaxEditor::setTheme(Themes theme)
{
    mTheme = theme;
    const QString name = ThemeToString(theme);
    if (!name.isEmpty())
        sendWhenReady(EditorScripts::setTheme(name));
}

void KorvantiSyntaxEditor::setThemeName(const QString &name)
{
    mThemeName = name;
    updateCustomTheme();
}

namespace {

// Finds a script by its exact, case-sensitive name, or returns null. The pointer leads into the
// list itself, so it must not be kept across a change of the list. The loop has to take each entry
// by reference, as the address of a copy would dangle.
const QString *findScript(const QList<QPair<QString, QString>> &scripts, const QString &name)
{
    for (const auto &entry : scripts)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

} // namespace

void KorvantiSyntaxEditor::AddMode(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(modeCustomScripts, name))
        return;
    // Must come before updateCustomMode below, which looks the script up in this list.
    modeCustomScripts.append({name, script});
    sendWhenReady(script);
    // The host may have named the mode before its script was added. That earlier request found no
    // script and did nothing, so it is tried again now.
    if (!mModeName.isEmpty() && mMode == Modes::Custom)
        updateCustomMode();
}

void KorvantiSyntaxEditor::AddTheme(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(themeCustomScripts, name))
        return;
    themeCustomScripts.append({name, script});
    sendWhenReady(script);
    if (!mThemeName.isEmpty() && mTheme == Themes::Custom)
        updateCustomTheme();
}

void KorvantiSyntaxEditor::updateCustomMode()
{
    if (mModeName.isEmpty() || mMode != Modes::Custom)
        return;
    const QString *script = findScript(modeCustomScripts, mModeName);
    if (!script)
        return;
    // The definition goes ahead of the choice in one script, so the module exists when it is
    // selected, even if AddMode ran before the page was ready and its own send was dropped. The
    // line break keeps a script that ends in a line comment from swallowing the choice.
    ExecuteJS(*script + QLatin1Char('\n') + EditorScripts::setMode(mModeName));
}

void KorvantiSyntaxEditor::updateCustomTheme()
{
    // Only the name is sent, so a theme without a registered script is not asked for at all.
    if (mThemeName.isEmpty() || mTheme != Themes::Custom || !findScript(themeCustomScripts, mThemeName))
        return;
    ExecuteJS(EditorScripts::setTheme(mThemeName));
}

// --- Options -------------------------------------------------------------------------------------

template <typename T>
void KorvantiSyntaxEditor::setOption(T EditorScripts::Options::*member, const T &value)
{
    // Stored first, because the script below takes its value from mOptions and not from `value`.
    // There is no check for an unchanged value: setting the same one again sends it again.
    mOptions.*member = value;
    // Before the handshake the value waits here: the set-up applies it.
    sendWhenReady(EditorScripts::apply(EditorScripts::option(member), mOptions));
}

// In these setters T is deduced from both the member and the value, so the two types must agree
// exactly. A plain int passed to setOption for a qint64 option would not compile.
void KorvantiSyntaxEditor::setAutocomplete(bool value) { setOption(&EditorScripts::Options::autocomplete, value); }
void KorvantiSyntaxEditor::setAutoMatching(bool value) { setOption(&EditorScripts::Options::autoMatching, value); }
void KorvantiSyntaxEditor::setDisplayIndentGuides(bool value) { setOption(&EditorScripts::Options::displayIndentGuides, value); }
void KorvantiSyntaxEditor::setEnabled(bool value) { setOption(&EditorScripts::Options::enabled, value); }
void KorvantiSyntaxEditor::setFadeFoldWidgets(bool value) { setOption(&EditorScripts::Options::fadeFoldWidgets, value); }
void KorvantiSyntaxEditor::setFileDropAllowed(bool value) { setOption(&EditorScripts::Options::fileDropAllowed, value); }
void KorvantiSyntaxEditor::setFileDropCaption(const QString &value)
{
    setOption(&EditorScripts::Options::fileDropCaption, value);
}
void KorvantiSyntaxEditor::setFileDropCaptionWorking(const QString &value)
{
    setOption(&EditorScripts::Options::fileDropCaptionWorking, value);
}
void KorvantiSyntaxEditor::setFontFamily(const QString &value) { setOption(&EditorScripts::Options::fontFamily, value); }
void KorvantiSyntaxEditor::setFontSize(qint64 value) { setOption(&EditorScripts::Options::fontSize, value); }
void KorvantiSyntaxEditor::setPrintMarginColumn(qint64 value) { setOption(&EditorScripts::Options::printMarginColumn, value); }
void KorvantiSyntaxEditor::setShowFoldWidgets(bool value) { setOption(&EditorScripts::Options::showFoldWidgets, value); }
void KorvantiSyntaxEditor::setShowGutter(bool value) { setOption(&EditorScripts::Options::showGutter, value); }
void KorvantiSyntaxEditor::setShowInvisibles(bool value) { setOption(&EditorScripts::Options::showInvisibles, value); }
void KorvantiSyntaxEditor::setShowPrintMargin(bool value) { setOption(&EditorScripts::Options::showPrintMargin, value); }
void KorvantiSyntaxEditor::setTabSize(qint64 value) { setOption(&EditorScripts::Options::tabSize, value); }
void KorvantiSyntaxEditor::setUseSoftTabs(bool value) { setOption(&EditorScripts::Options::useSoftTabs, value); }
void KorvantiSyntaxEditor::setWordWrap(bool value) { setOption(&EditorScripts::Options::wordWrap, value); }

// --- Printing and export ----------------------------------------------------------------------------

bool KorvantiSyntaxEditor::choosePrinter(QPrinter &printer)
{
    // The dialog writes the user's choices into the caller's printer. exec() returns only once the
    // dialog is closed, while other events go on being handled.
    QPrintDialog dialog(&printer, window());
    return dialog.exec() == QDialog::Accepted;
}

void KorvantiSyntaxEditor::PrintDocument(const QString &title)
{
    // Hands over the text as it stands at this call, so later edits do not show in the print. Keys
    // the page has not reported yet are missing from it; call SettleEdits first if they matter.
    // PrintToPDF behaves the same.
    mPrinter->print(Text(), title);
}

void KorvantiSyntaxEditor::PrintToPDF(const QString &title)
{
    mPrinter->printToPdf(Text(), title);
}

QString KorvantiSyntaxEditor::PrintDocument1(const QString &title, Themes theme, bool wordWrap, bool landscape)
{
    // The theme is the caller's choice, while the mode and the tab settings are the editor's own.
    // A Custom theme or mode has no name in the tables, so it is passed as an empty name.
    return SourcePrinter::openStandAlone({.title = title,
                                          .text = Text(),
                                          .themeName = ThemeToString(theme),
                                          .modeName = ModeToString(mMode),
                                          .wordWrap = wordWrap,
                                          .landscape = landscape,
                                          .tabSize = mOptions.tabSize,
                                          .useSoftTabs = mOptions.useSoftTabs,
                                          .displayIndentGuides = mOptions.displayIndentGuides});
}

QString KorvantiSyntaxEditor::toHTML(bool withStyle)
{
    // The page does the highlighting, so this waits for its answer; whether the style sheet goes
    // in front is settled here, after the read.
    return SourcePrintPage::highlightedHtml(readPage(EditorScripts::readHighlightedHtml()).toString(), withStyle);
}
