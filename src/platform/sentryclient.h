#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// A small client of the crash-report (Sentry) service: it posts envelopes to
// the project's envelope address named by the DSN
// ("https://<public key>@<host>/<project>"). A report that cannot be
// delivered is kept in a folder of its own and sent at the next start
// (SendOfflineExceptions). Nothing it sends carries the DSN or other secrets,
// and no text it sends or keeps names the user's home folder: the home path
// becomes "~" in messages, notes, stack lines and breadcrumbs. Kept reports
// are readable by the user only.
class SentryClient : public QObject
{
    Q_OBJECT

public:
    // The client's options, set by name as the program's start-up does.
    struct Options
    {
        bool include_StackFrame_address = true;
        int max_breadcrumbs = 100;
        double sample_rate = 1.0;
        bool save_before_sending = true;
        QString app_name;
        double traces_sample_rate = 0.0;
    };

    // `storageFolder` keeps undelivered reports (made, private to the user,
    // when needed).
    SentryClient(const QString &dsn, const QString &storageFolder, QObject *parent = nullptr);
    ~SentryClient() override;

    // The one client for `dsn`, made on first use with its reports kept in
    // the program's application-data folder; it lives as long as the
    // application object.
    static SentryClient *GetInstance(const QString &dsn);
    // The program's own client: nullptr for a DSN left empty or at its
    // placeholder ("<<YOUR DSN>>", in any letter case); else GetInstance(dsn)
    // carrying the program's release ("marvolin@1.1.1+39"), version, build
    // and `buildDate`, with the options the program reports under, once it
    // has sent the reports kept while the service could not be reached.
    static SentryClient *forProgram(const QString &dsn, const QDateTime &buildDate);

    // Whether the DSN could be read; an unreadable one makes every submit a no-op.
    bool isValid() const { return m_endpoint.isValid(); }
    // The envelope address the DSN names.
    QUrl endpoint() const { return m_endpoint; }

    Options &options() { return m_options; }
    // The release reports carry ("marvolin@1.1.1+39").
    void setRelease(const QString &release) { m_release = release; }
    // Extra context sent with every report (for example the build date).
    void setAppContext(const QString &version, const QString &build, const QDateTime &buildDate);

    // Keeps a note of what happened before an error (at most max_breadcrumbs).
    void addBreadcrumb(const QString &message);

    // Sends the reports kept while the service could not be reached.
    void SendOfflineExceptions();

    // Reports an error of `type` with `message`, the user's `note`, `level`
    // ("error") and the routines on its call stack, innermost first. Returns
    // the report's id ("" when sampled out or the DSN is unusable). Delivery
    // goes on in the background.
    QString SubmitException(const QString &type, const QString &message, const QString &note,
                            const QString &level = QStringLiteral("error"), const QStringList &stack = {});

    // Records how the run ended ("abnormal", "crashed", "exited").
    void EndSession(const QString &status);

    // Waits (at most `timeoutMs`) until every delivery has ended. True when
    // none is left.
    bool waitForPending(int timeoutMs);
    int pendingCount() const { return m_pending.size(); }

    // Where undelivered reports are kept.
    QString storageFolder() const { return m_storageFolder; }

    // The files of reports waiting for delivery.
    QStringList storedReports() const;

    // Reports the service turned away for good, or that were never made,
    // are not kept; at most this many wait for delivery.
    static constexpr int MaximumStoredReports = 30;

Q_SIGNALS:
    // A delivery ended: `delivered` false means the report was kept for later
    // (or, when the service refused it, dropped).
    void deliveryFinished(const QString &id, bool delivered);

private:
    QByteArray envelope(const QString &id, const QByteArray &itemType, const QByteArray &payload) const;
    QString store(const QString &id, const QByteArray &envelope);
    void deliver(const QString &id, const QByteArray &envelope, const QString &storedFile);
    void trimStore();

    QUrl m_endpoint;
    QByteArray m_publicKey;
    QString m_storageFolder;
    Options m_options;
    QString m_release;
    QJsonObject m_appContext;
    QStringList m_breadcrumbs;
    QString m_sessionId;
    QDateTime m_started;
    int m_errors = 0;
    QNetworkAccessManager *m_network;
    QSet<QNetworkReply *> m_pending;
    QSet<QString> m_sending; // stored files being delivered
};
