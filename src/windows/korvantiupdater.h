#pragma once

#include "platform/replyreading.h"
#include "windows/updatefeed.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTemporaryFile;
class QTimer;
class ReleaseNotesViewer;
class SettingsProvider;
template <typename T> class QFutureWatcher;

// The self-updater: one window that carries a whole update run.
//
// Check probes the update feed's address (HEAD, one second, while the caller
// waits) and, when the server answers, makes the one updater, which fetches
// the feed (UpdateFeed). When the feed offers a newer build for this
// platform, the window shows the installed and the offered version and the
// release notes (after a silent check, the one the program runs by itself,
// once the user's typing has paused, its buttons held for a moment);
// Download fetches the installer into the Downloads folder under a temporary
// name, checks its MD5 digest on a worker thread, moves it to its own name
// (never over another file), opens it with the system and quits the program
// the way the Quit command does, so that unsaved documents are asked about. Cancel ends the run at any stage after asking.
//
// The feed is read up to UpdateFeed::maximumBytes and made sense of on a
// worker thread, so that no feed holds the interface; a larger one is refused.
//
// A run that fails (no server, a feed too large or of the wrong shape, a
// failed download, a digest mismatch) says so (the feed's failures only unless
// the check is silent), leaves nothing half-downloaded behind and ends, so a
// later check starts afresh. Only HTTPS addresses are fetched (plain HTTP
// only from a loopback test server); certificates are checked. A newer build
// whose download cannot be checked (not HTTPS, no digest) is refused and said
// to be, never passed off as no update; a build without a usable feed address
// says that updates are not configured.
class KorvantiUpdater : public QWidget
{
    Q_OBJECT

public:
    // The texts the updater shows. A host may replace them before Check.
    static inline QString TextCancel = QStringLiteral("Cancel");
    static inline QString TextComparingDigests = QStringLiteral("Comparing file digests...");
    static inline QString TextCurrentVersion = QStringLiteral("Current Version: %1");
    static inline QString TextDigestingFile = QStringLiteral("Computing file hash... (%1%)");
    static inline QString TextDigestMismatch = QStringLiteral("File digest mismatch, cancelling...");
    static inline QString TextDownload = QStringLiteral("Download");
    static inline QString TextDownloadFailed = QStringLiteral("The update could not be downloaded. Please try again later.");
    static inline QString TextDownloading = QStringLiteral("Downloading Update (%1%)...");
    static inline QString TextDownloadingTitle = QStringLiteral("Downloading...");
    static inline QString TextFeedTooLarge = QStringLiteral("The update server's reply is larger than %1 MB and was not read.");
    static inline QString TextLaunchingUpdate = QStringLiteral("Launching update...");
    static inline QString TextNewVersion = QStringLiteral("New Version: %1");
    static inline QString TextNo = QStringLiteral("No");
    static inline QString TextNotConfigured = QStringLiteral("Updates are not configured in this build.");
    static inline QString TextOpenFailed = QStringLiteral("The update was saved as \"%1\" but could not be opened.");
    static inline QString TextServerUnavailable = QStringLiteral("The update server is currently unavailable. Please try again later.");
    static inline QString TextUpdateAvailable = QStringLiteral("A new version is available");
    static inline QString TextUpdateRefused = QStringLiteral("This update could not be checked and was not offered.");
    static inline QString TextUpdateUnavailable = QStringLiteral("You have the most recent version installed.");
    static inline QString TextYes = QStringLiteral("Yes");

    // Starts an update run for `bundleId` from the feed at `url` unless one
    // is under way. `silent` keeps the feed's messages back (an offered
    // update shows all the same); `logo` gives the picture drawn in the
    // window, and is read only when the window is made. Returns once the
    // probe has answered.
    static void Check(const QString &bundleId, const QString &url, bool silent, const std::function<QImage()> &logo);

    // --- When the program checks by itself --------------------------------------
    // Whether a check is due `now` after the one at `last`: with a whole year
    // or month between them, or more than seven whole days; never when either
    // is unknown or `last` lies ahead.
    static bool isCheckDue(const QDateTime &last, const QDateTime &now);
    // Runs `check` when `forced`, or when a check is due after the last one
    // (the setting "lastUpdateCheck" in `settings`; an unreadable time counts
    // as absent, so that it cannot stop every check for good), then stores
    // the time of this one. A check that throws is silent and leaves the time
    // as it was.
    static void checkWhenDue(SettingsProvider *settings, bool forced, const std::function<void()> &check);

    // The updater of the run under way, or nullptr.
    static KorvantiUpdater *instance();

    // How the program quits once the installer is open: the shell's Quit
    // (which asks about unsaved documents). Without one, the event loop ends.
    static void setQuitHandler(std::function<void()> quit);

    // Fetches the feed at `url` at once; the window stays hidden until the
    // feed offers an update.
    KorvantiUpdater(const QString &bundleId, const QString &url, bool quitOnComplete, bool silent, const QImage &logo);
    ~KorvantiUpdater() override;

    // The release notes' address; setting a non-empty one loads it.
    QString description() const { return m_description; }
    void setDescription(const QString &address);

    QUrl downloadUrl() const { return m_downloadUrl; }
    QString digest() const { return m_digest; }
    // Where the installer ended up once checked ("" before).
    QString downloadPath() const { return m_downloadPath; }
    bool canceled() const { return m_canceled; }

    // The percentage text of the progress label ("#0.00").
    static QString percentText(double percent);

    // One step of the collapse into the progress view.
    void onAnimation();

    QStackedWidget *pages() const { return m_pages; }
    QLabel *labelProgress() const { return m_labelProgress; }
    QProgressBar *progress() const { return m_progress; }
    ReleaseNotesViewer *viewerChanges() const { return m_viewerChanges; }
    QPushButton *buttonDownload() const { return m_buttonDownload; }
    QPushButton *buttonCancel() const { return m_buttonCancel; }
    QLabel *labelUpdate() const { return m_labelUpdate; }
    QLabel *labelCurrentVersion() const { return m_labelCurrentVersion; }
    QLabel *labelNewVersion() const { return m_labelNewVersion; }
    QWidget *canvasLogo() const { return m_canvasLogo; }
    QTimer *timerAnimation() const { return m_timerAnimation; }

Q_SIGNALS:
    // The run has ended (the updater is no longer the instance).
    void finished();

protected:
    void showEvent(QShowEvent *event) override;
    // The window has no close box; asking it to close asks to cancel.
    void closeEvent(QCloseEvent *event) override;

private:
    struct DigestReport
    {
        double percent = 0;
        bool complete = false;
        QString digest; // with complete: "" when the file could not be read
    };

    void createControls();
    void anchor(QWidget *control, Qt::Edges locks);
    void setWindowHeight(int height);
    void moveToNearestDisplay();
    void centerOnCurrentDisplay();

    void onContentReceived(const ReplyReading::Body &content);
    void onFeedEvaluated(const UpdateFeed::Result &feed);
    // Shows the offer in front, Download taking the keys.
    void present();
    void buttonDownload_Pressed();
    void buttonCancel_Pressed();
    void onDownloadReadyRead();
    void onDownloadProgress(qint64 bytesReceived, qint64 totalBytes);
    void onDownloadComplete();
    void updateProgress(double percent);
    void threadDigest_Run();
    void threadDigest_UserInterfaceUpdate(int begin, int end);
    void launch(const QString &file);

    // Says `text` in a plain message box.
    void tell(const QString &text);
    // Ends a run that failed: tells `text` unless `quietly`, then ends.
    void fail(const QString &text, bool quietly);
    // Ends the run: no longer the instance, the window goes; deleted once no
    // handler of its own is still running.
    void endRun();

    static inline QPointer<KorvantiUpdater> s_instance;

    QString m_bundleId;
    QUrl m_url;
    bool m_quitOnComplete = true;
    bool m_silent = false;
    QImage m_logo;
    QString m_description;
    QUrl m_downloadUrl;
    QString m_digest;
    QString m_downloadFolder;
    QString m_downloadName;
    QString m_downloadPath;
    bool m_canceled = false;
    bool m_ended = false;
    int m_asking = 0;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_socket;
    QPointer<QNetworkReply> m_socketDownload;
    QTemporaryFile *m_partFile = nullptr;
    QFuture<DigestReport> m_digestRun;
    QFutureWatcher<DigestReport> *m_digestWatcher = nullptr;
    QTimer *m_timerAnimation = nullptr;

    QList<QPair<QPointer<QWidget>, Qt::Edges>> m_anchors;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_labelProgress = nullptr;
    QProgressBar *m_progress = nullptr;
    ReleaseNotesViewer *m_viewerChanges = nullptr;
    QPushButton *m_buttonDownload = nullptr;
    QPushButton *m_buttonCancel = nullptr;
    QLabel *m_labelUpdate = nullptr;
    QLabel *m_labelCurrentVersion = nullptr;
    QLabel *m_labelNewVersion = nullptr;
    QWidget *m_canvasLogo = nullptr;
};
