#pragma once

#include "platform/htmlviewer.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QProgressDialog;

// The Markdown preview: shows a Markdown text rendered (marked, sanitised by
// DOMPurify, code highlighted by highlight.js, styled by Bootstrap) in a page
// of its own, served from the program's URL scheme with the document's
// folder, keeps it current in place as the text changes (sending the page
// only what changed), and reports the page's heading tree, the section in
// view, search hits and the rendered HTML to its host. The page never
// navigates: every link the reader follows, however it is followed, comes to
// handleURL(); a link to a document or a recent file is handed to the host,
// which opens it, a place in the page is scrolled to, a web or mail address
// opens with the system once the reader agrees, and anything else does
// nothing.
class MarkdownViewer : public HtmlViewer
{
    Q_OBJECT

public:
    explicit MarkdownViewer(QWidget *parent = nullptr);
    ~MarkdownViewer() override;

    // The native path of the shown document's file, or "" for none. Relative
    // links and pictures resolve against its folder; ToHTML answers only when
    // it is set.
    QString path() const { return m_path; }
    void setPath(const QString &path);

    // The name for a welcome text. The preview shows no welcome page: it
    // stays empty until the first LoadContent.
    QString SiteName() const { return m_siteName; }
    void setSiteName(const QString &name) { m_siteName = name; }

    // Shows `markdown` (the body, without front matter). The first time, and
    // until a page has reported its headings, a new page is built and shown;
    // after that the live page is updated in place. Either way a new
    // HeadingsAvailable follows (for a long document a first one with the
    // headings of its first screen, then the whole tree). A document that
    // cannot be rendered within a time limit is shown as plain text, with an
    // empty heading tree. Throws RuntimeException when the page template
    // cannot be read.
    void LoadContent(const QString &markdown);
    // Changes the text shown (with line feeds only) as an edit does:
    // `removed` units at `start` give way to `inserted`, and only that goes
    // to the page. False, changing nothing, before a first LoadContent or
    // when the span lies outside the text shown: the caller loads the whole
    // text then.
    bool EditContent(qsizetype start, qsizetype removed, const QString &inserted);
    // Whether the last heading tree the page sent was the whole text's, not
    // the first screen's of a long text still on its way.
    bool hasWholeTree() const { return m_wholeTree; }
    // The heading tree the page sent last.
    const QJsonArray &headings() const { return m_headings; }

    // Asks for a PDF file ("Save PDF"), prints the page to it, and reveals the
    // file once it has been written; a failed write is shown to the reader.
    void PrintToPDF();
    // Shows every block of the page with its code highlighted, then calls
    // `print`, which prints the page (printPage() or printPageToPdf()). Until
    // the print has finished, a note over the window says that it is under
    // way; the window answers meanwhile, and the note's Cancel calls the
    // print off (printFinished(false, "")).
    void printWhenReady(const std::function<void()> &print);

    // Scrolls the search hit numbered `index` (from 0) into view, if any.
    // Does nothing while ScrollChanged is being raised.
    void ScrollTo(int index);
    // Scrolls the element with the id `anchor` (as the heading tree gives it)
    // into view, or when there is none, the heading with the id
    // toSlug(`anchor`), if any.
    // Does nothing while ScrollChanged is being raised.
    void ScrollTo(const QString &anchor);

    // Highlights every occurrence of the words (separated by ",", each one a
    // phrase, blanks kept), numbers the hits, scrolls to the first, and about
    // 100 ms later raises SearchResultsCount.
    void Search(const QString &keywords);
    // Removes every highlight about 100 ms later; raises nothing.
    void SearchClear();

    // Raises HTMLReady(id, html) with the rendered content's HTML; at once and
    // with "" when there is no document file or no loaded page.
    void ToHTML(const QString &id);

    // The anchor id of a heading text, by the rule of the page's scripts
    // (protocol.js): tags removed, lower case, letters, digits, marks, "_",
    // blanks and "-" kept, trimmed, each run of blanks one "-". A heading id
    // comes back unchanged.
    static QString toSlug(const QString &text);

Q_SIGNALS:
    // The page's heading tree: an array of {level, id, text, children}.
    void HeadingsAvailable(const QJsonArray &tree);
    // The answer to ToHTML(id).
    void HTMLReady(const QString &id, const QString &html);
    // The preview is ready for its first LoadContent.
    void Opening();
    // The reader scrolled the section with this id into view.
    void ScrollChanged(const QString &id);
    // The number of hits of the last Search.
    void SearchResultsCount(int count);
    // The hits of the last Search, counted again once code they lay in was
    // highlighted (a hit across two of its highlighted parts is none): the
    // numbers of the hits before that code stay.
    void SearchResultsRecounted(int count);
    // The reader followed a link to a file or folder beside the document:
    // `nativePath` is what the link reaches; `newWindow` asks for a new main
    // window.
    void DocumentLinkPressed(const QString &nativePath, bool newWindow);
    // The reader followed a recent-file link of the Home document
    // ("recent://" plus a saved-info string). Only the shell knows its list:
    // it opens the link's file when the list still holds it.
    void RecentLinkPressed(const QString &url, bool newWindow);

protected:
    bool cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated) override;
    HtmlViewer *newWindow(const QUrl &url) override;
    QString javaScriptRequest(const QString &method, const QVariantList &parameters) override;

private:
    void updateContent(const QString &markdown);
    QString documentFolder() const;
    // Acts on a followed link: `url` is the address it resolved to.
    void handleURL(const QString &url, bool newWindow);
    void handlePageLink(const QUrl &url, bool newWindow);
    void handleExternalLink(const QString &url);
    void showPrintProgress(const QString &label);
    void cancelPrinting();

    QString m_path;
    QString m_siteName;
    // The text the page shows (with line feeds only), which the next update
    // is a change of.
    QString m_shownText;
    // The text the page was last sent whole, piece by piece when it is long.
    QString m_sentText;
    // A page was shown for a text: edits of it go to that page.
    bool m_hasContent = false;
    // The heading tree the page sent last.
    QJsonArray m_headings;
    bool m_isLoaded = false;
    bool m_wholeTree = false;
    bool m_isUpdatingScroll = false;
    // Prints waiting for the page to show every block, by their number.
    QHash<int, std::function<void()>> m_printsWaiting;
    // The whole content the reader copied, come from the page before the
    // page's mark of that copy reached the clipboard: it takes the mark's
    // place once the mark is there.
    struct Copied
    {
        QString mark;
        QString text;
        QString html;
    };
    std::optional<Copied> m_copied;
    QMetaObject::Connection m_copiedWait;
    // Puts `m_copied` on the clipboard when the clipboard holds its mark.
    bool putCopied();
    int m_lastPrint = 0;
    QPointer<QProgressDialog> m_printProgress;
};
