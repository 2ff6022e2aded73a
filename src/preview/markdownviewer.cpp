#include "preview/markdownviewer.h"

#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/lineendings.h"
#include "platform/pagescheme.h"
#include "platform/pdfsaving.h"
#include "platform/specialfolders.h"
#include "preview/previewlinks.h"
#include "preview/previewpage.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonValue>
#include <QMetaMethod>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Sets a flag for as long as it lives, even when a handler throws.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

MarkdownViewer::MarkdownViewer(QWidget *parent)
    // A long document keeps its page busy for seconds at a time (selecting
    // all of it, laying out what comes into view): in a renderer process of
    // its own, the editor's typing never waits behind it.
    : HtmlViewer(parent, Renderer::Apart)
{
    // The host connects to Opening right after making the control.
    deferCall(this, 0, [this]() { Q_EMIT Opening(); });
    // The page asks for the appearance when it loads and hears of each
    // change after.
    KorvantiColors::MacOS::AppearanceListenerAdd([this]() {
        executeJavaScript(PreviewPage::appearanceScript(KorvantiColors::MacOS::IsDarkMode(false)));
    }, this);
}

MarkdownViewer::~MarkdownViewer() = default;

void MarkdownViewer::setPath(const QString &path)
{
    const QString before = documentFolder();
    m_path = path;
    // A document saved elsewhere takes its links and pictures along: the
    // page's site serves the new folder, and the page shows its blocks anew.
    if (documentFolder() == before)
        return;
    setDocumentFolder(documentFolder());
    if (m_isLoaded)
        executeJavaScript(PreviewPage::refreshScript());
}

QString MarkdownViewer::documentFolder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

void MarkdownViewer::LoadContent(const QString &markdown)
{
    const QString text = LineEndings::withLineFeeds(markdown);
    // Until the page reports on this text.
    m_wholeTree = false;
    if (m_isLoaded) {
        updateContent(text);
        return;
    }
    // The page asks for the text once it has loaded ("needText").
    Page page;
    page.html = PreviewPage::buildDocument(SpecialFolders::resources());
    page.policy = PreviewPage::policy();
    page.documentFolder = documentFolder();
    showPage(page);
    m_shownText = text;
    m_hasContent = true;
}

bool MarkdownViewer::EditContent(qsizetype start, qsizetype removed, const QString &inserted)
{
    if (!m_hasContent || start < 0 || removed < 0 || start > m_shownText.size() - removed)
        return false;
    // A page still loading, or holding another text, asks for the whole
    // text ("needText"), which holds the edit.
    m_wholeTree = false;
    executeJavaScript(PreviewPage::editScript(start, removed, m_shownText.size(), inserted));
    m_shownText.replace(start, removed, inserted);
    return true;
}

void MarkdownViewer::updateContent(const QString &text)
{
    // Only the change travels; the page renders what it changed, reports its
    // headings and highlights.
    executeJavaScript(PreviewPage::editScript(m_shownText, text));
    m_shownText = text;
}

void MarkdownViewer::Search(const QString &keywords)
{
    executeJavaScript(PreviewPage::searchScript(keywords));
}

void MarkdownViewer::SearchClear()
{
    executeJavaScript(PreviewPage::searchClearScript());
}

void MarkdownViewer::ScrollTo(int index)
{
    if (m_isUpdatingScroll)
        return;
    executeJavaScript(PreviewPage::scrollToHitScript(index));
}

void MarkdownViewer::ScrollTo(const QString &anchor)
{
    if (m_isUpdatingScroll)
        return;
    // The tree's id as it is: a heading's own id ("Setup") is no slug.
    executeJavaScript(PreviewPage::scrollToAnchorScript(anchor, toSlug(anchor)));
}

void MarkdownViewer::ToHTML(const QString &id)
{
    if (m_path.isEmpty() || !m_isLoaded) {
        Q_EMIT HTMLReady(id, QString());
        return;
    }
    executeJavaScript(PreviewPage::toHtmlScript(id));
}

namespace {

// The blanks of the page's scripts (JavaScript's "\s"), as a character class.
QString pageBlanks(const char *before = "", const char *after = "")
{
    return QLatin1String("[") + QLatin1String(before)
           + QLatin1String("\\x{09}-\\x{0d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
                           "\\x{3000}\\x{feff}")
           + QLatin1String(after) + QLatin1String("]");
}

bool isCased(QChar c)
{
    return c.isLower() || c.isUpper() || c.isTitleCase();
}

// What letter case looks through inside a word: marks, format characters,
// modifiers, apostrophes and the points within words.
bool isCaseIgnorable(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return QStringView(u"'.:\u00b7\u0387\u055f\u05f4\u2018\u2019\u2024\u2027\ufe13\ufe52\ufe55\uff07\uff0e\uff1a").contains(c);
    }
}

// `text` in lower case as the page's scripts make it: Qt lowers each letter
// alone, JavaScript lowers a capital sigma that ends a word to a final sigma.
QString lowered(QString text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) != QChar(0x03a3))
            continue;
        qsizetype before = at;
        while (before > 0 && isCaseIgnorable(text.at(before - 1)))
            --before;
        qsizetype after = at + 1;
        while (after < text.size() && isCaseIgnorable(text.at(after)))
            ++after;
        if (before > 0 && isCased(text.at(before - 1)) && !(after < text.size() && isCased(text.at(after))))
            text[at] = QChar(0x03c2);
    }
    return text.toLower();
}

} // namespace

QString MarkdownViewer::toSlug(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression unwanted(pageBlanks("^\\p{L}\\p{N}\\p{M}_", "-"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression ends(QLatin1Char('^') + pageBlanks() + QLatin1String("+|") + pageBlanks() + QLatin1String("+\\z"));
    static const QRegularExpression blanks(pageBlanks() + QLatin1Char('+'));
    QString slug = text;
    slug.remove(tags);
    slug = lowered(slug);
    slug.remove(unwanted);
    slug.remove(ends);
    slug.replace(blanks, QStringLiteral("-"));
    return slug;
}

void MarkdownViewer::PrintToPDF()
{
    PdfSaving::Request request;
    request.title = QStringLiteral("Save PDF");
    request.suggestedName = QStringLiteral("file.pdf");
    request.reveal = true;
    request.parent = this;
    PdfSaving::save(request, [this](const QString &file, const PdfSaving::Finished &finished) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(this, &HtmlViewer::printFinished, this, [connection, finished](bool success, const QString &error) {
            QObject::disconnect(*connection);
            // Cancelled: nothing written, nothing to say.
            if (success || !error.isEmpty())
                finished(success ? QString() : error);
        });
        printWhenReady([this, file]() { printPageToPdf(file); });
    });
}

void MarkdownViewer::printWhenReady(const std::function<void()> &print)
{
    showPrintProgress(QStringLiteral("Preparing the document for printing…"));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &HtmlViewer::printFinished, this, [this, connection]() {
        QObject::disconnect(*connection);
        if (m_printProgress)
            m_printProgress->deleteLater();
    });
    const auto printing = [this, print]() {
        showPrintProgress(QStringLiteral("Printing…"));
        print();
    };
    if (!m_isLoaded) {
        printing();
        return;
    }
    m_printsWaiting.insert(++m_lastPrint, printing);
    executeJavaScript(PreviewPage::preparePrintScript(m_lastPrint));
}

void MarkdownViewer::showPrintProgress(const QString &label)
{
    // A long document takes a while to lay out and print: past half a
    // second, a note says so, without holding the window; its Cancel (or
    // Escape, which rejects it without pressing Cancel) calls the print off.
    if (!m_printProgress) {
        m_printProgress = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, window());
        m_printProgress->setWindowTitle(QStringLiteral("Print"));
        m_printProgress->setWindowModality(Qt::NonModal);
        m_printProgress->setMinimumDuration(500);
        connect(m_printProgress, &QProgressDialog::canceled, this, &MarkdownViewer::cancelPrinting);
        connect(m_printProgress, &QProgressDialog::rejected, this, &MarkdownViewer::cancelPrinting);
    }
    m_printProgress->setLabelText(label);
}

void MarkdownViewer::cancelPrinting()
{
    if (!m_printsWaiting.isEmpty()) {
        m_printsWaiting.clear();
        executeJavaScript(PreviewPage::cancelPrintScript());
    }
    cancelPrint();
}

bool MarkdownViewer::cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated)
{
    if (!isMainFrame)
        return true;
    // Only the control's own page ever loads here, once, when the control
    // shows it.
    if (isShownPageLoading(url, isMainFrame, userInitiated))
        return false;
    // A link the page's own handling missed still goes where links go; a
    // navigation nobody asked for is just stopped.
    if (userInitiated) {
        const QString address = url.toString(QUrl::FullyEncoded);
        deferCall(this, 0, [this, address]() { handleURL(address, false); });
    }
    return true;
}

HtmlViewer *MarkdownViewer::newWindow(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    deferCall(this, 0, [this, address]() { handleURL(address, true); });
    return nullptr;
}

QString MarkdownViewer::javaScriptRequest(const QString &method, const QVariantList &parameters)
{
    if (parameters.isEmpty())
        return {};
    const auto is = [&method](const char *name) { return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("currentSection")) {
        // Links without an id (ordinary links in view) name no section.
        const QString id = parameters.first().toString();
        if (id.isEmpty())
            return {};
        FlagScope updating(m_isUpdatingScroll);
        Q_EMIT ScrollChanged(id);
    } else if (is("searchResults")) {
        if (parameters.value(1).toBool())
            Q_EMIT SearchResultsRecounted(parameters.first().toInt());
        else
            Q_EMIT SearchResultsCount(parameters.first().toInt());
    } else if (is("linkPressed")) {
        const QString url = parameters.first().toString();
        const bool newWindow = parameters.value(1).toBool();
        // Dialogs and new windows wait until the page's message is handled.
        deferCall(this, 0, [this, url, newWindow]() { handleURL(url, newWindow); });
    } else if (is("needText")) {
        // A page that has just loaded, or one that holds another text than
        // the one the last change was made to: it gets the whole text.
        m_sentText = m_shownText;
        executeJavaScript(PreviewPage::updateScript(m_sentText));
    } else if (is("moreText")) {
        // The next piece of a long text, of the one the page is being sent;
        // a page that asks for a piece of another text gets the whole text
        // anew.
        const qsizetype from = parameters.first().toLongLong();
        if (parameters.value(1).toLongLong() != m_sentText.size() || from <= 0 || from >= m_sentText.size()) {
            m_sentText = m_shownText;
            executeJavaScript(PreviewPage::updateScript(m_sentText));
        } else {
            executeJavaScript(PreviewPage::updateScript(m_sentText, from));
        }
    } else if (is("headings")) {
        // The tree, or an empty text: the tree the page sent last (a long
        // document's is a megabyte of JSON, and most edits keep it).
        m_isLoaded = true;
        m_wholeTree = parameters.value(1).toBool();
        const QJsonValue tree = parameters.value(0).toJsonValue();
        if (tree.isArray())
            m_headings = tree.toArray();
        if (isSignalConnected(QMetaMethod::fromSignal(&MarkdownViewer::HeadingsAvailable)))
            Q_EMIT HeadingsAvailable(m_headings);
    } else if (is("html")) {
        Q_EMIT HTMLReady(parameters.first().toString(), parameters.value(1).toString());
    } else if (is("printReady")) {
        const auto print = m_printsWaiting.take(parameters.first().toInt());
        if (print)
            deferCall(this, 0, print);
    } else if (is("copied")) {
        // The whole content the reader copied, once the page had it all,
        // unless something else was copied meanwhile: the clipboard then no
        // longer holds the mark the page left there. The mark reaches the
        // clipboard on a way of its own, and may come after the content (a
        // short document's comes at once): until the clipboard changes next,
        // the content waits for it.
        m_copied = Copied{QStringLiteral("content=\"%1\"").arg(parameters.value(2).toString()),
                          parameters.first().toString(), parameters.value(1).toString()};
        disconnect(m_copiedWait);
        if (!putCopied()) {
            m_copiedWait = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this]() {
                disconnect(m_copiedWait);
                putCopied();
                m_copied.reset();
            });
        }
    } else if (is("appearance")) {
        return PreviewPage::appearanceName(KorvantiColors::MacOS::IsDarkMode(false));
    }
    return {};
}

void MarkdownViewer::handleURL(const QString &url, bool newWindow)
{
    switch (PreviewLinks::kindOf(url)) {
    case PreviewLinks::Kind::Page:
        handlePageLink(QUrl(url), newWindow);
        break;
    case PreviewLinks::Kind::Recent:
        Q_EMIT RecentLinkPressed(url, newWindow);
        break;
    case PreviewLinks::Kind::External:
        handleExternalLink(url);
        break;
    case PreviewLinks::Kind::Refused:
        break;
    }
}

bool MarkdownViewer::putCopied()
{
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    if (!m_copied || now == nullptr || !now->html().contains(m_copied->mark))
        return false;
    auto *copied = new QMimeData;
    copied->setText(m_copied->text);
    copied->setHtml(m_copied->html);
    m_copied.reset();
    QGuiApplication::clipboard()->setMimeData(copied);
    return true;
}

void MarkdownViewer::handlePageLink(const QUrl &url, bool newWindow)
{
    const std::optional<QString> linkPath = site() ? site()->documentPath(url) : std::nullopt;
    if (!linkPath)
        return;
    // The page itself: a place in it, or nothing at all (an empty link, a
    // query).
    if (linkPath->isEmpty()) {
        if (url.hasFragment())
            executeJavaScript(PreviewPage::scrollToAnchorScript(url.fragment(QUrl::FullyDecoded)));
        return;
    }
    const QString target = PreviewLinks::walk(documentFolder(), *linkPath);
    if (!target.isEmpty())
        Q_EMIT DocumentLinkPressed(target, newWindow);
}

void MarkdownViewer::handleExternalLink(const QString &url)
{
    const Dialogs::Message question = Dialogs::message(
        Dialogs::Icon::Caution, QStringLiteral("External Link pressed"),
        QStringLiteral("This is an external link to an unknown source. Do you wish to continue?"), PreviewLinks::shownAddress(url),
        {.action = QStringLiteral("Yes"), .cancel = QStringLiteral("No")});
    if (Dialogs::showMessage(question) == Dialogs::Button::Action)
        QDesktopServices::openUrl(QUrl(url));
}
