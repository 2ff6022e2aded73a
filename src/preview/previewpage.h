#pragma once

#include <QString>

// The preview page: its text for a Markdown document, the page file it is
// written to, and the scripts the preview control runs in the live page. The
// libraries and the page's own scripts are loaded from the resources folder;
// the Markdown travels only as data (HTML-encoded in the payload element, or
// JSON-encoded in a script), never as markup or script source.
namespace PreviewPage {

// What a page is built for.
struct Setup
{
    // The folder that holds "web" (the libraries) and "preview" (page files).
    QString resourcesFolder;
    // The folder the document's relative links and images resolve against;
    // empty when the document has no file.
    QString documentFolder;
    // The random value that marks the page's own scripts as allowed to run.
    QString nonce;
};

// "&", "<", ">", '"' and "'" as entities, the ampersand first, so that the HTML
// parser gives back exactly `text`.
QString HTMLEncode(const QString &text);

// The whole page for `markdown`. Throws RuntimeException when the page
// template cannot be read.
QString buildDocument(const QString &markdown, const Setup &setup);

// A fresh random nonce for a page.
QString newNonce();

// Writes `page` to a new file named by a random UUID in the program's private
// temporary folder and returns its path. Throws RuntimeException when that fails.
QString writeCurrent(const QString &page);

// Scripts for the live page. Each passes its values in one JSON options object.
QString updateScript(const QString &markdown, const QString &documentFolder);
QString setBaseScript(const QString &documentFolder);
QString searchScript(const QString &keywords);
QString searchClearScript();
QString scrollToHitScript(int index);
QString scrollToAnchorScript(const QString &id);
QString toHtmlScript(const QString &id);

} // namespace PreviewPage
