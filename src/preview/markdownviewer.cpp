#include "preview/markdownviewer.h"

#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/pdfsaving.h"
#include "platform/specialfolders.h"
#include "preview/previewlinks.h"
#include "preview/previewpage.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineSettings>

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
    : HtmlViewer(parent)
{
    // Pictures of a document may live on the web. The page's content policy
    // lets it fetch pictures and media, and nothing else, from there.
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The host connects to Opening right after making the control.
    deferCall(this, 0, [this]() { Q_EMIT Opening(); });
}

MarkdownViewer::~MarkdownViewer() = default;

void MarkdownViewer::setPath(const QString &path)
{
    m_path = path;
    // A document saved elsewhere takes its links and pictures along.
    if (m_isLoaded)
        executeJavaScript(PreviewPage::setBaseScript(documentFolder()));
}

QString MarkdownViewer::documentFolder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

void MarkdownViewer::LoadContent(const QString &markdown)
{
    if (m_isLoaded) {
        updateContent(markdown);
        return;
    }
    PreviewPage::Setup setup;
    setup.resourcesFolder = SpecialFolders::resources();
    setup.documentFolder = documentFolder();
    setup.nonce = PreviewPage::newNonce();
    loadPage(PreviewPage::writeCurrent(PreviewPage::buildDocument(markdown, setup)));
}

void MarkdownViewer::updateContent(const QString &markdown)
{
    // The page renders, reports its headings and highlights in one go.
    executeJavaScript(PreviewPage::updateScript(markdown, documentFolder()));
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
    executeJavaScript(PreviewPage::scrollToAnchorScript(toSlug(anchor)));
}

void MarkdownViewer::ToHTML(const QString &id)
{
    if (m_path.isEmpty() || !m_isLoaded) {
        Q_EMIT HTMLReady(id, QString());
        return;
    }
    executeJavaScript(PreviewPage::toHtmlScript(id));
}

QString MarkdownViewer::toSlug(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression unwanted(QStringLiteral("[^\\p{L}\\p{N}\\p{M}_\\s-]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString slug = text;
    slug.remove(tags);
    slug = slug.toLower();
    slug.remove(unwanted);
    slug = slug.trimmed();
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
            finished(success ? QString() : error);
        });
        printPageToPdf(file);
    });
}

bool MarkdownViewer::cancelLoad(const QUrl &url, bool isMainFrame, bool userInitiated)
{
    if (!isMainFrame)
        return true;
    // Only the control's own page (and its fragments) ever loads here.
    if (!loadedPage().isEmpty() && url.adjusted(QUrl::RemoveFragment) == loadedPage().adjusted(QUrl::RemoveFragment))
        return false;
    // A link the page's click handling missed still goes where links go; a
    // navigation nobody asked for is just stopped.
    if (userInitiated) {
        const QString address = url.toString(QUrl::FullyEncoded);
        deferCall(this, 0, [this, address]() { handleURL(address, false, QString()); });
    }
    return true;
}

HtmlViewer *MarkdownViewer::newWindow(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    deferCall(this, 0, [this, address]() { handleURL(address, true, QString()); });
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
        Q_EMIT SearchResultsCount(parameters.first().toInt());
    } else if (is("linkPressed")) {
        const QString url = parameters.first().toString();
        const QString written = parameters.size() > 1 ? parameters.at(1).toString() : QString();
        // Dialogs and new windows wait until the page's message is handled.
        deferCall(this, 0, [this, url, written]() { handleURL(url, false, written); });
    } else if (is("headings")) {
        m_isLoaded = true;
        if (isSignalConnected(QMetaMethod::fromSignal(&MarkdownViewer::HeadingsAvailable)))
            Q_EMIT HeadingsAvailable(QJsonDocument::fromJson(parameters.first().toString().toUtf8()).array());
    } else if (is("html")) {
        Q_EMIT HTMLReady(parameters.first().toString(), parameters.value(1).toString());
    }
    return {};
}

void MarkdownViewer::handleURL(const QString &url, bool newWindow, const QString &written)
{
    switch (PreviewLinks::kindOf(url)) {
    case PreviewLinks::Kind::File:
        handleFileLink(url, newWindow, written);
        break;
    case PreviewLinks::Kind::Recent:
        Q_EMIT RecentLinkPressed(url, newWindow);
        break;
    case PreviewLinks::Kind::External:
        handleExternalLink(url);
        break;
    }
}

void MarkdownViewer::handleFileLink(const QString &url, bool newWindow, const QString &written)
{
    const QString folder = documentFolder();
    if (folder.isEmpty())
        return;
    const QString linkPath = written.isNull() ? PreviewLinks::linkPathFromUrl(url, folder)
                                              : PreviewLinks::linkPathFromWritten(written);
    const QString target = PreviewLinks::walk(folder, linkPath);
    if (!target.isEmpty())
        Q_EMIT DocumentLinkPressed(target, newWindow);
}

void MarkdownViewer::handleExternalLink(const QString &url)
{
    Dialogs::Message message;
    message.icon = Dialogs::Icon::Caution;
    message.title = QStringLiteral("External Link pressed");
    message.message = QStringLiteral("This is an external link to an unknown source. Do you wish to continue?");
    message.explanation = url;
    message.actionCaption = QStringLiteral("Yes");
    message.cancelCaption = QStringLiteral("No");
    message.cancelVisible = true;
    if (Dialogs::showMessage(message) == Dialogs::Button::Action)
        QDesktopServices::openUrl(QUrl(url));
}
