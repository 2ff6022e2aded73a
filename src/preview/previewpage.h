#pragma once

#include <QString>

// The preview page: its text, its content policy, and the scripts the preview
// control runs in the live page. The page loads the libraries and its own
// scripts from the program's resources under the program's URL scheme; the
// Markdown reaches it only after it has loaded, as data (JSON-encoded in a
// script), never as markup or script source. The page holds no local path and
// no nonce.
namespace PreviewPage {

// "&", "<", ">", '"' and "'" as entities, the ampersand first, so that the HTML
// parser gives back exactly `text`.
QString HTMLEncode(const QString &text);

// The whole page, its template read from `resourcesFolder`; it holds no
// Markdown and asks the host for it ("needText") once it has loaded. Throws
// RuntimeException when the template cannot be read.
QString buildDocument(const QString &resourcesFolder);

// The page's content policy. Nothing the document brings may run, submit a
// form, embed a frame or plug-in, or fetch anything from the web but
// pictures and media; its styles, pictures and fonts come from the page's
// site (the program's resources and the document's folder).
QString policy();

// Scripts for the live page. Each passes its values in one JSON options object.
// The whole Markdown (with line feeds only). A long one goes in pieces: this
// is the piece that starts at `from` (the page asks for each next one with
// "moreText", giving where it starts and the whole text's length).
QString updateScript(const QString &markdown, qsizetype from = 0);
// The change from `before` to `after` (both with line feeds only): the part
// between their common start and end, replaced.
QString editScript(const QString &before, const QString &after);
// The change of a text of `length` units: `removed` units at `start` give way
// to `inserted`.
QString editScript(qsizetype start, qsizetype removed, qsizetype length, const QString &inserted);
QString refreshScript();
QString searchScript(const QString &keywords);
QString searchClearScript();
QString scrollToHitScript(int index);
// Scrolls the element with the id `id` into view, or when there is none, the
// one with the id `slug` (a heading named by its text).
QString scrollToAnchorScript(const QString &id, const QString &slug = QString());
QString toHtmlScript(const QString &id);
QString preparePrintScript(int id);
// The prints the page is being prepared for are called off.
QString cancelPrintScript();

// The page's colours follow the program's appearance, which it asks for as
// "appearance" when it loads and is told of by this script when it changes.
QString appearanceScript(bool dark);
// The page's name of an appearance: "dark" or "light".
QString appearanceName(bool dark);

} // namespace PreviewPage
