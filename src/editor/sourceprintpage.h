#pragma once

#include <QString>

// The pages the source editor prints from. Building them is plain text work,
// kept apart from the web views that load and print them.
class SourcePrintPage
{
public:
    SourcePrintPage() = delete;

    // Escapes "&", "<" and ">" so that an element's text gives back `text` exactly.
    static QString escapeText(const QString &text);

    // The coloured source page: `printTemplate` with its content placeholder
    // holding the text (escaped) and its title placeholder the title (escaped).
    static QString build(const QString &printTemplate, const QString &title, const QString &text);

    // What the stand-alone page shows and how.
    struct StandAloneOptions
    {
        QString title;
        QString text;
        QString themeName;
        QString modeName;
        bool wordWrap = false;
        bool landscape = false;
        qint64 tabSize = 4;
        bool useSoftTabs = true;
        bool displayIndentGuides = true;
        // Markup that loads jQuery and Ace (script elements).
        QString libraryMarkup;
    };

    // A page that shows the text in a read-only Ace editor and prints itself
    // once shown, closing its window afterwards. Lines end in line feeds.
    static QString standAlone(const StandAloneOptions &options);

    // The HTML of Ace's static highlighting from the page's answer (the JSON
    // of {"css", "html"}), its style sheet in front when `withStyle`; "" for
    // an answer that is empty or not JSON. A missing member counts as empty.
    static QString highlightedHtml(const QString &answer, bool withStyle);
};
