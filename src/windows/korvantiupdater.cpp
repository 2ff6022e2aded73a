#include "windows/korvantiupdater.h"

#include "platform/dialogs.h"
#include "platform/identity.h"
#include "platform/settingsprovider.h"
#include "platform/typingpause.h"
#include "platform/workercall.h"
#include "windows/picturecanvas.h"
#include "windows/releasenotesviewer.h"
#include "windows/updatedownload.h"
#include "windows/updaterlayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

std::function<void()> &quitHandler()
{
    static std::function<void()> quit;
    return quit;
}

// A request for an address the updater may fetch. Redirects are followed
// only to addresses it may fetch too.
QNetworkReply *send(QNetworkAccessManager *network, const QByteArray &method, const QUrl &url, int inactivityMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(inactivityMs);
    QNetworkReply *reply = network->sendCustomRequest(request, method);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (UpdateFeed::isAllowedAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

// The HTTP status of a reply, 0 when no answer came.
int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return screens;
}

} // namespace

void KorvantiUpdater::Check(const QString &bundleId, const QString &url, bool silent, const std::function<QImage()> &logo)
{
    if (s_instance)
        return;
    const QUrl feed(url, QUrl::StrictMode);
    const auto say = [silent](const QString &text) {
        if (silent)
            return;
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Note, QCoreApplication::applicationName(), text));
    };
    const auto unavailable = [&say]() { say(TextServerUnavailable); };
    // A build without an address it may ask (none, or not HTTPS) can never
    // update: trying later would not help.
    if (!UpdateFeed::isAllowedAddress(feed)) {
        say(TextNotConfigured);
        return;
    }

    // The probe waits here, at most about a second, before anything is built.
    QNetworkAccessManager network;
    QNetworkReply *probe = send(&network, QByteArrayLiteral("HEAD"), feed, 1000);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, probe, &QNetworkReply::abort);
    QEventLoop loop;
    QObject::connect(probe, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(1500);
    if (!probe->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = statusOf(probe);
    if (status == 0) {
        unavailable();
        return;
    }
    if (status != 200 || s_instance)
        return;
    s_instance = new KorvantiUpdater(bundleId, url, true, silent, logo ? logo() : QImage());
}

KorvantiUpdater *KorvantiUpdater::instance()
{
    return s_instance;
}

void KorvantiUpdater::setQuitHandler(std::function<void()> quit)
{
    quitHandler() = std::move(quit);
}

KorvantiUpdater::KorvantiUpdater(const QString &bundleId, const QString &url, bool quitOnComplete, bool silent, const QImage &logo)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_bundleId(bundleId)
    , m_url(url, QUrl::StrictMode)
    , m_quitOnComplete(quitOnComplete)
    , m_silent(silent)
    , m_logo(logo)
    , m_network(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("Update Available"));
    setFixedSize(600, 482);
    setWindowModality(Qt::ApplicationModal);
    createControls();
    setWindowTitle(TextUpdateAvailable);

    m_socket = send(m_network, QByteArrayLiteral("GET"), m_url, 60000);
    ReplyReading::read(m_socket, UpdateFeed::maximumBytes, this, [this](const ReplyReading::Body &content) { onContentReceived(content); });
}

KorvantiUpdater::~KorvantiUpdater()
{
    // The digest may still be read on its thread: it stops at its next chunk
    // and reports to nobody.
    m_digestRun.cancel();
    if (s_instance == this)
        s_instance = nullptr;
}

void KorvantiUpdater::createControls()
{
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setGeometry(0, 116, 600, 314);
    anchor(m_pages, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    auto *notesPage = new QWidget(m_pages);
    auto *notesLayout = new QVBoxLayout(notesPage);
    notesLayout->setContentsMargins(0, 0, 0, 4);
    m_viewerChanges = new ReleaseNotesViewer(notesPage);
    m_viewerChanges->setObjectName(QStringLiteral("viewerChanges"));
    notesLayout->addWidget(m_viewerChanges);
    m_pages->addWidget(notesPage);

    auto *progressPage = new QWidget(m_pages);
    m_labelProgress = new QLabel(QStringLiteral("#kUpdateStatus"), progressPage);
    m_labelProgress->setObjectName(QStringLiteral("labelProgress"));
    m_labelProgress->setGeometry(22, 20, 560, 43);
    m_labelProgress->setAlignment(Qt::AlignCenter);
    m_labelProgress->setWordWrap(true);
    m_progress = new QProgressBar(progressPage);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(20, 60, 560, 20);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_pages->addWidget(progressPage);
    m_pages->setCurrentIndex(0);

    m_buttonDownload = new QPushButton(TextDownload, this);
    m_buttonDownload->setObjectName(QStringLiteral("buttonDownload"));
    m_buttonDownload->setGeometry(480, 442, 100, 20);
    m_buttonDownload->setDefault(true);
    anchor(m_buttonDownload, Qt::RightEdge | Qt::BottomEdge);

    m_buttonCancel = new QPushButton(TextCancel, this);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_buttonCancel->setGeometry(368, 442, 100, 20);
    anchor(m_buttonCancel, Qt::RightEdge | Qt::BottomEdge);

    m_labelUpdate = new QLabel(TextUpdateAvailable, this);
    m_labelUpdate->setObjectName(QStringLiteral("labelUpdate"));
    m_labelUpdate->setGeometry(116, 20, 464, 20);
    m_labelUpdate->setWordWrap(true);
    QFont bold = m_labelUpdate->font();
    bold.setBold(true);
    m_labelUpdate->setFont(bold);
    anchor(m_labelUpdate, Qt::LeftEdge | Qt::BottomEdge);

    m_labelCurrentVersion = new QLabel(QStringLiteral("CurrentVersion"), this);
    m_labelCurrentVersion->setObjectName(QStringLiteral("labelCurrentVersion"));
    m_labelCurrentVersion->setGeometry(140, 52, 440, 20);
    anchor(m_labelCurrentVersion, Qt::LeftEdge | Qt::BottomEdge);

    m_labelNewVersion = new QLabel(QStringLiteral("NewVersion"), this);
    m_labelNewVersion->setObjectName(QStringLiteral("labelNewVersion"));
    m_labelNewVersion->setGeometry(140, 84, 440, 20);
    anchor(m_labelNewVersion, Qt::LeftEdge | Qt::BottomEdge);

    // The logo fitted in its canvas, proportions kept, centred.
    m_canvasLogo = new PictureCanvas([logo = m_logo]() { return logo; }, 0, this);
    m_canvasLogo->setObjectName(QStringLiteral("canvasLogo"));
    m_canvasLogo->setGeometry(20, 20, 84, 84);

    for (QLabel *label : {m_labelProgress, m_labelUpdate, m_labelCurrentVersion, m_labelNewVersion})
        label->setTextFormat(Qt::PlainText);

    connect(m_buttonDownload, &QPushButton::clicked, this, &KorvantiUpdater::buttonDownload_Pressed);
    connect(m_buttonCancel, &QPushButton::clicked, this, &KorvantiUpdater::buttonCancel_Pressed);
    // Return presses the default button and Escape Cancel, also while the
    // release notes have the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, m_buttonCancel, &QPushButton::click);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this]() {
            (m_buttonDownload->isVisible() ? m_buttonDownload : m_buttonCancel)->click();
        });
    }
}

void KorvantiUpdater::anchor(QWidget *control, Qt::Edges locks)
{
    m_anchors.append({control, locks});
}

void KorvantiUpdater::setWindowHeight(int height)
{
    // The window is of fixed size; only the collapse changes it, and the
    // controls follow the edges they are locked to.
    const QSize delta(0, height - this->height());
    setFixedSize(width(), height);
    for (const auto &[control, locks] : std::as_const(m_anchors)) {
        if (control)
            control->setGeometry(UpdaterLayout::anchored(control->geometry(), delta, locks));
    }
}

void KorvantiUpdater::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        moveToNearestDisplay();
}

void KorvantiUpdater::moveToNearestDisplay()
{
    if (const auto place = UpdaterLayout::centred(geometry(), availableScreens()))
        move(*place);
}

void KorvantiUpdater::centerOnCurrentDisplay()
{
    // Re-centred on its screen after every step, so the window collapses
    // towards its middle.
    moveToNearestDisplay();
}

void KorvantiUpdater::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    event->ignore();
    if (isVisible())
        QTimer::singleShot(0, m_buttonCancel, &QPushButton::click);
}

void KorvantiUpdater::setDescription(const QString &address)
{
    m_description = address;
    if (!address.isEmpty())
        m_viewerChanges->showNotes(QUrl(address, QUrl::StrictMode));
}

QString KorvantiUpdater::percentText(double percent)
{
    return QString::number(percent, 'f', 2);
}

// ---- When the program checks by itself

bool KorvantiUpdater::isCheckDue(const QDateTime &last, const QDateTime &now)
{
    if (!last.isValid() || !now.isValid() || last > now)
        return false;
    // The calendar difference now - last: due with a whole year or month in
    // it, or with more than seven whole days.
    if (last.addYears(1) <= now || last.addMonths(1) <= now)
        return true;
    qint64 days = last.date().daysTo(now.date());
    if (now.time() < last.time())
        --days;
    return days > 7;
}

void KorvantiUpdater::checkWhenDue(SettingsProvider *settings, bool forced, const std::function<void()> &check)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    static const QString key = QStringLiteral("lastUpdateCheck");
    const QDateTime now = QDateTime::currentDateTime();
    const QString stored = settings->Lookup(key, now.addYears(-1).toString(format));
    try {
        QDateTime last = QDateTime::fromString(stored.trimmed(), format);
        if (!last.isValid())
            last = now.addYears(-1);
        if (!forced && !isCheckDue(last, now))
            return;
        check();
        settings->setValue(key, now.toString(format));
    } catch (...) {
        // A failed check is silent and leaves the time as it was.
    }
}

// ---- The feed

void KorvantiUpdater::onContentReceived(const ReplyReading::Body &content)
{
    QNetworkReply *reply = m_socket;
    m_socket = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (m_ended)
        return;
    if (statusOf(reply) != 200) {
        fail(TextServerUnavailable, m_silent);
        return;
    }
    if (content.tooLarge) {
        qWarning("Marvolin: the update feed is larger than %lld bytes and was not read", UpdateFeed::maximumBytes);
        fail(QString(TextFeedTooLarge).replace(QLatin1String("%1"), QString::number(UpdateFeed::maximumBytes / (1024 * 1024))), m_silent);
        return;
    }
    // Even a feed within the limit takes a while to parse: the interface stays
    // live meanwhile, and a run that has ended by then hears nothing of it.
    callOnWorker(
        this,
        [content = content.bytes, bundleId = m_bundleId, build = Identity::buildNumber(), keys = UpdateFeed::platformKeys()]() {
            return UpdateFeed::evaluate(content, bundleId, build, keys);
        },
        [this](const UpdateFeed::Result &feed) {
            if (!m_ended)
                onFeedEvaluated(feed);
        });
}

void KorvantiUpdater::onFeedEvaluated(const UpdateFeed::Result &feed)
{
    switch (feed.outcome) {
    case UpdateFeed::Outcome::Malformed:
        qWarning("Marvolin: the update feed cannot be used: %s", qPrintable(feed.reason));
        fail(TextServerUnavailable, m_silent);
        return;
    case UpdateFeed::Outcome::UpToDate:
        fail(TextUpdateUnavailable, m_silent);
        return;
    case UpdateFeed::Outcome::Refused:
        qWarning("Marvolin: the update feed's offer was refused: %s", qPrintable(feed.reason));
        fail(TextUpdateRefused, m_silent);
        return;
    case UpdateFeed::Outcome::Offer:
        break;
    }
    m_labelCurrentVersion->setText(QString(TextCurrentVersion).replace(QLatin1String("%1"), Identity::version()));
    m_labelNewVersion->setText(QString(TextNewVersion).replace(QLatin1String("%1"), feed.offer.versionString));
    setDescription(feed.offer.notes.toString(QUrl::FullyEncoded));
    m_downloadUrl = feed.offer.download;
    m_digest = feed.offer.digest;
    if (!m_silent) {
        present();
        return;
    }
    // A check the program ran by itself comes while the user may be typing:
    // the window waits for a pause, over no other dialog, and its buttons
    // take no key for its first moment, so that a Return meant for a
    // document does not start a download.
    TypingPause::whenPaused(this, []() { return !QApplication::activeModalWidget(); }, [this]() {
        if (m_ended)
            return;
        present();
        TypingPause::hold({m_buttonDownload, m_buttonCancel});
    });
}

void KorvantiUpdater::present()
{
    show();
    raise();
    activateWindow();
    m_buttonDownload->setFocus();
}

// ---- The download

void KorvantiUpdater::buttonDownload_Pressed()
{
    m_canceled = false;
    m_buttonDownload->hide();
    m_buttonDownload->setEnabled(false);
    m_canvasLogo->hide();
    m_buttonDownload->setDefault(false);
    m_buttonCancel->setDefault(true);
    setWindowTitle(TextDownloadingTitle);
    if (!m_timerAnimation) {
        m_timerAnimation = new QTimer(this);
        m_timerAnimation->setInterval(20);
        connect(m_timerAnimation, &QTimer::timeout, this, &KorvantiUpdater::onAnimation);
        m_timerAnimation->start();
    }
    if (m_socketDownload || m_partFile)
        return;
    m_pages->setCurrentIndex(1);
    updateProgress(0);

    // Written under a temporary name beside its target: nothing of a name the
    // user might open exists until the digest has matched.
    m_downloadFolder = UpdateDownload::targetFolder();
    m_downloadName = UpdateDownload::fileName(m_downloadUrl);
    m_partFile = new QTemporaryFile(QDir(m_downloadFolder).filePath(QStringLiteral(".marvolin-update-XXXXXX.part")), this);
    if (m_downloadFolder.isEmpty() || !m_partFile->open()) {
        fail(TextDownloadFailed, false);
        return;
    }
    m_socketDownload = send(m_network, QByteArrayLiteral("GET"), m_downloadUrl, 60000);
    connect(m_socketDownload, &QNetworkReply::readyRead, this, &KorvantiUpdater::onDownloadReadyRead);
    connect(m_socketDownload, &QNetworkReply::downloadProgress, this, &KorvantiUpdater::onDownloadProgress);
    connect(m_socketDownload, &QNetworkReply::finished, this, &KorvantiUpdater::onDownloadComplete);
}

void KorvantiUpdater::onDownloadReadyRead()
{
    if (m_canceled || !m_socketDownload)
        return;
    // An error page is never kept: only the body of a 200 goes to the file.
    if (statusOf(m_socketDownload) != 200)
        return;
    const QByteArray data = m_socketDownload->readAll();
    if (m_partFile->write(data) != data.size())
        m_socketDownload->abort();
}

void KorvantiUpdater::onDownloadProgress(qint64 bytesReceived, qint64 totalBytes)
{
    if (m_canceled)
        return;
    updateProgress(totalBytes > 0 ? double(bytesReceived) / double(totalBytes) * 100.0 : 0.0);
}

void KorvantiUpdater::onDownloadComplete()
{
    QNetworkReply *reply = m_socketDownload;
    if (!reply || m_canceled || m_ended)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200 || !m_partFile->flush()) {
        fail(TextDownloadFailed, false);
        return;
    }
    m_partFile->close();
    updateProgress(100);
    threadDigest_Run();
}

void KorvantiUpdater::updateProgress(double percent)
{
    setWindowTitle(TextDownloadingTitle);
    m_labelProgress->setText(QString(TextDownloading).replace(QLatin1String("%1"), percentText(percent)));
    m_progress->setValue(int(percent));
}

// ---- The digest

void KorvantiUpdater::threadDigest_Run()
{
    // The thread gets its own copy of the path and reports through the
    // future only: when the window goes first, it stops and tells nobody.
    m_digestWatcher = new QFutureWatcher<DigestReport>(this);
    connect(m_digestWatcher, &QFutureWatcher<DigestReport>::resultsReadyAt, this, &KorvantiUpdater::threadDigest_UserInterfaceUpdate);
    m_digestRun = QtConcurrent::run(
        [](QPromise<DigestReport> &promise, const QString &path) {
            const std::optional<QString> digest = UpdateDownload::md5(path, [&promise](double percent) {
                if (promise.isCanceled())
                    return false;
                promise.addResult(DigestReport{percent, false, QString()});
                return true;
            });
            // A file that cannot be read counts as a mismatch.
            promise.addResult(DigestReport{100, true, digest.value_or(QString())});
        },
        m_partFile->fileName());
    m_digestWatcher->setFuture(m_digestRun);
}

void KorvantiUpdater::threadDigest_UserInterfaceUpdate(int begin, int end)
{
    for (int index = begin; index < end; ++index) {
        if (m_canceled || m_ended)
            return;
        const DigestReport report = m_digestRun.resultAt(index);
        if (!report.complete) {
            m_labelProgress->setText(QString(TextDigestingFile).replace(QLatin1String("%1"), percentText(report.percent)));
            m_progress->setValue(int(report.percent));
            continue;
        }
        if (!UpdateDownload::digestsMatch(m_digest, report.digest)) {
            hide();
            tell(TextDigestMismatch);
            endRun();
            return;
        }
        const QString file = UpdateDownload::moveIntoPlace(m_partFile->fileName(), m_downloadFolder, m_downloadName);
        if (file.isEmpty()) {
            fail(TextDownloadFailed, false);
            return;
        }
        m_partFile->setAutoRemove(false);
        m_downloadPath = file;
        launch(file);
        return;
    }
}

void KorvantiUpdater::launch(const QString &file)
{
    m_labelProgress->setText(TextLaunchingUpdate);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        fail(QString(TextOpenFailed).replace(QLatin1String("%1"), QDir::toNativeSeparators(file)), false);
        return;
    }
    const bool quit = m_quitOnComplete;
    endRun();
    if (quit) {
        if (quitHandler())
            quitHandler()();
        else
            QCoreApplication::quit();
    }
}

// ---- Cancel and the end of a run

void KorvantiUpdater::buttonCancel_Pressed()
{
    if (m_ended)
        return;
    const Dialogs::Message question = Dialogs::message(Dialogs::Icon::Question, windowTitle(),
                                                       QStringLiteral("Are you sure you wish to cancel the update process?"),
                                                       QString(), {.action = TextYes, .cancel = TextNo});
    // Downloads, digest reports and the animation go on while the question
    // is open, and may end the run meanwhile.
    ++m_asking;
    const Dialogs::Button answer = Dialogs::showMessage(question, this);
    --m_asking;
    if (m_ended) {
        endRun();
        return;
    }
    if (answer != Dialogs::Button::Action)
        return;
    m_canceled = true;
    m_buttonCancel->setEnabled(false);
    m_buttonDownload->setEnabled(false);
    endRun();
}

void KorvantiUpdater::tell(const QString &text)
{
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Note, QCoreApplication::applicationName(), text),
                         isVisible() ? this : nullptr);
}

void KorvantiUpdater::fail(const QString &text, bool quietly)
{
    if (!quietly)
        tell(text);
    endRun();
}

void KorvantiUpdater::endRun()
{
    if (!m_ended) {
        m_ended = true;
        if (m_socket)
            m_socket->abort();
        if (m_socketDownload)
            m_socketDownload->abort();
        m_digestRun.cancel();
        if (m_timerAnimation)
            m_timerAnimation->stop();
        // A part file that was not moved into place goes with the updater.
        if (s_instance == this)
            s_instance = nullptr;
        hide();
        Q_EMIT finished();
    }
    // A handler of ours further up the stack (the Cancel question) still
    // needs the window; it calls this again once it is done.
    if (m_asking == 0)
        deleteLater();
}

void KorvantiUpdater::onAnimation()
{
    const UpdaterLayout::Collapse now{height(), m_pages->y(), m_pages->height(), m_buttonCancel->x()};
    const UpdaterLayout::Step step = UpdaterLayout::collapseStep(now, m_timerAnimation ? m_timerAnimation->interval() : 20, m_canceled);
    if (step.stop) {
        if (m_timerAnimation)
            m_timerAnimation->stop();
        setWindowHeight(step.next.windowHeight);
        return;
    }
    setWindowHeight(step.next.windowHeight);
    centerOnCurrentDisplay();
    m_pages->setGeometry(m_pages->x(), step.next.pagesTop, m_pages->width(), step.next.pagesHeight);
    m_buttonCancel->move(step.next.cancelLeft, m_buttonCancel->y());
}
