#include "platform/sentryclient.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/specialfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

namespace {

const QString envelopeSuffix = QStringLiteral(".envelope");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// `text` with the user's home folder written as "~": a report says where in
// the program something failed, never whose files were involved.
QString withoutHome(QString text)
{
    for (const QString &home : {QDir::homePath(), QDir(QDir::homePath()).canonicalPath()}) {
        // The whole folder name only: "/home/al" is not in "/home/alice".
        if (home.size() > 1)
            text.replace(QRegularExpression(QRegularExpression::escape(home) + QStringLiteral("(?![^/\\s\"'):;,])")),
                         QStringLiteral("~"));
    }
    return text;
}

// The error's stack as the service reads it: frames oldest first.
QJsonObject stacktrace(const QStringList &stack)
{
    QJsonArray frames;
    for (auto line = stack.crbegin(); line != stack.crend(); ++line)
        frames << QJsonObject{{QStringLiteral("function"), withoutHome(*line)}};
    return QJsonObject{{QStringLiteral("frames"), frames}};
}

} // namespace

SentryClient::SentryClient(const QString &dsn, const QString &storageFolder, QObject *parent)
    : QObject(parent)
    , m_storageFolder(storageFolder)
    , m_sessionId(newId())
    , m_started(QDateTime::currentDateTimeUtc())
    , m_network(new QNetworkAccessManager(this))
{
    // "scheme://publickey[:secret]@host[:port]/[path/]project"
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    QString path = url.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = slash >= 0 ? path.mid(slash + 1) : QString();
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.userName().isEmpty() && !url.host().isEmpty() && !project.isEmpty()) {
        m_publicKey = url.userName().toUtf8();
        QUrl endpoint;
        endpoint.setScheme(url.scheme());
        endpoint.setHost(url.host());
        endpoint.setPort(url.port());
        endpoint.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
        m_endpoint = endpoint;
    }
    m_network->setTransferTimeout(10000);
}

SentryClient::~SentryClient() = default;

SentryClient *SentryClient::GetInstance(const QString &dsn)
{
    static QHash<QString, QPointer<SentryClient>> clients;
    QPointer<SentryClient> &client = clients[dsn];
    if (!client) {
        const QString folder = QDir(SpecialFolders::applicationData())
                                   .filePath(Identity::bundleIdentifier() + QStringLiteral("/crash-reports"));
        client = new SentryClient(dsn, folder, QCoreApplication::instance());
    }
    return client;
}

SentryClient *SentryClient::forProgram(const QString &dsn, const QDateTime &buildDate)
{
    if (dsn.trimmed().isEmpty() || dsn.trimmed().compare(QLatin1String("<<YOUR DSN>>"), Qt::CaseInsensitive) == 0)
        return nullptr;
    SentryClient *client = GetInstance(dsn);
    client->setRelease(QStringLiteral("marvolin@%1+%2").arg(Identity::version()).arg(Identity::buildNumber()));
    client->setAppContext(Identity::version(), QString::number(Identity::buildNumber()), buildDate);
    client->SendOfflineExceptions();
    Options &options = client->options();
    options.include_StackFrame_address = false;
    options.max_breadcrumbs = 100;
    options.sample_rate = 1.0;
    options.save_before_sending = false;
    options.app_name = QStringLiteral("Sentry_Desktop");
    options.traces_sample_rate = 0.1;
    return client;
}

void SentryClient::setAppContext(const QString &version, const QString &build, const QDateTime &buildDate)
{
    m_appContext = QJsonObject{{QStringLiteral("app_version"), version},
                               {QStringLiteral("app_build"), build},
                               {QStringLiteral("build_type"), QStringLiteral("release")},
                               {QStringLiteral("app_start_time"), isoTime(m_started)},
                               {QStringLiteral("build_date"), isoTime(buildDate)}};
}

void SentryClient::addBreadcrumb(const QString &message)
{
    m_breadcrumbs << message;
    while (m_breadcrumbs.size() > qMax(0, m_options.max_breadcrumbs))
        m_breadcrumbs.removeFirst();
}

QByteArray SentryClient::envelope(const QString &id, const QByteArray &itemType, const QByteArray &payload) const
{
    const QJsonObject header{{QStringLiteral("event_id"), id}, {QStringLiteral("sent_at"), isoTime(QDateTime::currentDateTimeUtc())}};
    const QJsonObject itemHeader{{QStringLiteral("type"), QString::fromLatin1(itemType)},
                                 {QStringLiteral("length"), payload.size()}};
    return compact(header) + '\n' + compact(itemHeader) + '\n' + payload + '\n';
}

QString SentryClient::SubmitException(const QString &type, const QString &message, const QString &note, const QString &level,
                                      const QStringList &stack)
{
    if (!isValid())
        return {};
    ++m_errors;
    if (QRandomGenerator::global()->generateDouble() >= m_options.sample_rate)
        return {};
    const QString id = newId();
    QJsonObject app = m_appContext;
    app.insert(QStringLiteral("app_name"), m_options.app_name);
    QJsonArray breadcrumbs;
    for (const QString &crumb : std::as_const(m_breadcrumbs))
        breadcrumbs << QJsonObject{{QStringLiteral("message"), withoutHome(crumb)}};
    QJsonObject exception{{QStringLiteral("type"), withoutHome(type)}, {QStringLiteral("value"), withoutHome(message)}};
    if (!stack.isEmpty())
        exception.insert(QStringLiteral("stacktrace"), stacktrace(stack));
    QJsonObject event{
        {QStringLiteral("event_id"), id},
        {QStringLiteral("timestamp"), isoTime(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), level},
        {QStringLiteral("logger"), QStringLiteral("marvolin")},
        {QStringLiteral("release"), m_release},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}}},
        {QStringLiteral("contexts"),
         QJsonObject{{QStringLiteral("app"), app},
                     {QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::productType()},
                                                        {QStringLiteral("version"), QSysInfo::productVersion()},
                                                        {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}}}}},
        {QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), breadcrumbs}}},
    };
    if (!note.isEmpty())
        event.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), withoutHome(note)}});
    const QByteArray body = envelope(id, "event", compact(event));
    deliver(id, body, m_options.save_before_sending ? store(id, body) : QString());
    return id;
}

void SentryClient::EndSession(const QString &status)
{
    if (!isValid())
        return;
    const QJsonObject session{{QStringLiteral("sid"), m_sessionId},
                              {QStringLiteral("init"), true},
                              {QStringLiteral("started"), isoTime(m_started)},
                              {QStringLiteral("timestamp"), isoTime(QDateTime::currentDateTimeUtc())},
                              {QStringLiteral("status"), status},
                              {QStringLiteral("errors"), m_errors},
                              {QStringLiteral("attrs"), QJsonObject{{QStringLiteral("release"), m_release}}}};
    const QString id = newId();
    const QByteArray body = envelope(id, "session", compact(session));
    deliver(id, body, m_options.save_before_sending ? store(id, body) : QString());
}

QString SentryClient::store(const QString &id, const QByteArray &envelope)
{
    if (m_storageFolder.isEmpty())
        return {};
    // Reports hold what the user wrote about the error: the folder is the
    // user's alone, also when it was there before with wider rights.
    if (!QFileInfo(m_storageFolder).isDir())
        QDir().mkpath(m_storageFolder);
    if (!QFile::setPermissions(m_storageFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    const QString path = QDir(m_storageFolder).filePath(id + envelopeSuffix);
    if (!FileWriting::replaceWhole(path, envelope, true).isEmpty())
        return {};
    trimStore();
    return QFileInfo::exists(path) ? path : QString();
}

void SentryClient::trimStore()
{
    QDir folder(m_storageFolder);
    QFileInfoList files = folder.entryInfoList({QLatin1Char('*') + envelopeSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    while (files.size() > MaximumStoredReports)
        QFile::remove(files.takeFirst().filePath());
}

QStringList SentryClient::storedReports() const
{
    if (m_storageFolder.isEmpty())
        return {};
    QStringList result;
    const QDir folder(m_storageFolder);
    for (const QString &name : folder.entryList({QLatin1Char('*') + envelopeSuffix}, QDir::Files, QDir::Time | QDir::Reversed))
        result << folder.filePath(name);
    return result;
}

void SentryClient::SendOfflineExceptions()
{
    if (!isValid())
        return;
    for (const QString &path : storedReports()) {
        if (m_sending.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        deliver(QFileInfo(path).completeBaseName(), file.readAll(), path);
    }
}

void SentryClient::deliver(const QString &id, const QByteArray &envelope, const QString &storedFile)
{
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=marvolin/" + Identity::version().toUtf8()
                                          + ", sentry_key=" + m_publicKey);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!storedFile.isEmpty())
        m_sending.insert(storedFile);
    QNetworkReply *reply = m_network->post(request, envelope);
    m_pending.insert(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, envelope, storedFile]() {
        m_pending.remove(reply);
        m_sending.remove(storedFile);
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool delivered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        // The service turned the report away for good (a bad request, a
        // rejected key): keeping it would only resend it at every start.
        const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
        if (delivered || refused) {
            if (!storedFile.isEmpty())
                QFile::remove(storedFile);
        } else if (storedFile.isEmpty()) {
            store(id, envelope);
        }
        Q_EMIT deliveryFinished(id, delivered);
    });
}

bool SentryClient::waitForPending(int timeoutMs)
{
    if (m_pending.isEmpty())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SentryClient::deliveryFinished, &loop, [this, &loop]() {
        if (m_pending.isEmpty())
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return m_pending.isEmpty();
}
