/*
 * Builds the HTML for printing source text, as strings only, with no state kept between calls.
 * build() fills a template's two placeholders, standAlone() assembles a whole page that sets up a
 * read-only Ace editor and prints itself, and highlightedHtml() unpacks a JSON answer into markup.
 * Text from outside is encoded for the place it lands in: escapeText() for element content,
 * pageScriptString() for script values.
 */
#include "editor/sourceprintpage.h"

#include "editor/webui/korvantiwebuicontrol.h"
#include "editor/webui/pagetext.h"
#include "html/korvantihtmlexporter.h"
#include "platform/lineendings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A string literal for a script inside an HTML page: JSON, with "<" written as
// an escape so that no text can close the script element.
QString pageScriptString(const QString &text)
{
    return HtmlViewer::scriptString(text).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

} // namespace

QString SourcePrintPage::escapeText(const QString &text)
{
    // The ampersand has to go first: "<" becomes "&lt;", and a later pass over "&" would turn that
    // into "&amp;lt;". Quotes are left alone, so the result fits between tags but not inside an
    // attribute.
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

QString SourcePrintPage::build(const QString &printTemplate, const QString &title, const QString &text)
{
    // The content goes in first: once escaped it cannot hold the title's
    // placeholder, and the title (a file name) stays text, never markup.
    const QString page = PageText::replaceFirst(printTemplate, QStringLiteral("<!--MARKDOWN_CONTENT-->"), escapeText(text));
    return PageText::replaceFirst(page, QStringLiteral("<!--TITLE-->"), escapeText(title));
}

QString SourcePrintPage::standAlone(const StandAloneOptions &options)
{
    // With word wrap on, this width decides where lines break: 1123 pixels for landscape, 793 for
    // portrait.
    QString width;
    if (options.wordWrap)
        width = options.landscape ? QStringLiteral("1123") : QStringLiteral("793");
    const QString text = LineEndings::replaced(options.text, QStringLiteral("\n"));

    QStringList lines;
    lines << QStringLiteral("<html><head><meta charset='utf-8'><title>") + escapeText(options.title)
                 + QStringLiteral("</title>");
    lines << QStringLiteral("<style>body{padding:0;margin:0;height:auto;}#editor{min-height:100%;height:auto;width:")
                 + width + QStringLiteral("px;}.ace_gutter-cell.ace_breakpoint{\r    background: rgba(255, 0, 0, 0.35); \r}")
                 + QStringLiteral("</style>");
    // Inserted as raw markup, not escaped. It must define `ace` and `$` before the script below
    // the editor element uses them.
    lines << options.libraryMarkup;
    lines << QStringLiteral("</head><body><div id='editor'>") + KorvantiHTMLExporter::HTMLEntityEncode(text)
                 + QStringLiteral("\n</div>");
    // Ace takes the element's text as its document, so this script follows the div. It normally
    // draws only the rows in view; unlimited maxLines makes the editor as tall as its text, so
    // every line reaches the paper.
    lines << QStringLiteral("<script>window.editor = ace.edit('editor');")
                 + QStringLiteral("window.editor.$blockScrolling = Infinity;")
                 + QStringLiteral("window.editor.setTheme(") + pageScriptString(QStringLiteral("ace/theme/") + options.themeName)
                 + QStringLiteral(");")
                 + QStringLiteral("window.editor.getSession().setMode(")
                 + pageScriptString(QStringLiteral("ace/mode/") + options.modeName) + QStringLiteral(");")
                 + QStringLiteral("window.editor.setReadOnly(true);")
                 + QStringLiteral("window.editor.getSession().setUseWrapMode(") + boolean(options.wordWrap)
                 + QStringLiteral(");")
                 + QStringLiteral("window.editor.getSession().setTabSize(") + QString::number(options.tabSize)
                 + QStringLiteral(");")
                 + QStringLiteral("window.editor.getSession().setUseSoftTabs(") + boolean(options.useSoftTabs)
                 + QStringLiteral(");")
                 + QStringLiteral("window.editor.setOptions({maxLines: Infinity});")
                 + QStringLiteral("window.editor.setDisplayIndentGuides(") + boolean(options.displayIndentGuides)
                 + QStringLiteral(");")
                 + QStringLiteral("$('#editor').removeAttr('contenteditable').blur();</script>");
    // The handler is set before print() is called, since print() may block until the dialog closes
    // and the event could otherwise pass unheard.
    lines << QStringLiteral("<script>window.onafterprint = function() {window.close();};window.print();</script>");
    lines << QStringLiteral("</body></html>");
    return lines.join(QLatin1Char('\n'));
}

QString SourcePrintPage::highlightedHtml(const QString &answer, bool withStyle)
{
    if (answer.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // Broken JSON gives an empty string, even when the style is wanted. Valid JSON that is not an
    // object passes this check but yields an empty object, so its html is empty too.
    if (error.error != QJsonParseError::NoError)
        return {};
    const QJsonObject result = document.object();
    const QString html = result.value(QLatin1String("html")).toString();
    if (!withStyle)
        return html;
    // For css ".a{}" and html "<b>x</b>" the result is "<style>.a{}</style>", a line break, then
    // "<b>x</b>".
    return QStringLiteral("<style>") + result.value(QLatin1String("css")).toString() + QStringLiteral("</style>\n") + html;
}
