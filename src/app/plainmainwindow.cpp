/*
 * Shows files in a sidebar-and-view window. m_rows and the sidebar items run in parallel, Home at
 * index 0, so whatever adds to one must add to the other. Selecting a different row emits
 * currentRowChanged, and showRow then reads that file from disk into the view. Clicked links go to
 * App::OpenFile instead of being followed in the view.
 */
#include "app/plainmainwindow.h"

#include "app/app.h"
#include "app/homedocument.h"
#include "app/mainmenubar.h"
#include "app/recentfiles.h"
#include "platform/filetypegroup1.h"

#include <QCloseEvent>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QTextBrowser>

PlainMainWindow::PlainMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_sidebar(new QListWidget(this))
    , m_view(new QTextBrowser(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Marvolin"));
    resize(900, 600);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    MainMenuBar::instance()->installOn(menuBar());
    m_view->setOpenLinks(false);
    connect(m_view, &QTextBrowser::anchorClicked, this, &PlainMainWindow::onLinkClicked);
    connect(m_sidebar, &QListWidget::currentRowChanged, this, &PlainMainWindow::showRow);

    // The connections above and the Home entry in m_rows must both be in place before row 0 is
    // selected, because that selection is what first fills the view.
    m_rows << App::instance()->HomeFile();
    m_sidebar->addItem(QStringLiteral("Home"));
    m_sidebar->setCurrentRow(0);
}

void PlainMainWindow::OpenDocument(const BookmarkedFolderItem &file, bool show)
{
    if (file.isNull() || file.isFolder() || !FileTypeGroup1::MarkdownDocument().accepts(file.nativePath()))
        return;
    // Starts at 1 so that Home is never matched. With rows Home, A, B, opening B stops at 2;
    // opening C ends at 3, the size, and the append below makes that index valid.
    qsizetype row = 1;
    while (row < m_rows.size() && !m_rows.at(row).sameFile(file))
        ++row;
    if (row == m_rows.size()) {
        m_rows << file;
        m_sidebar->addItem(file.name());
    }
    App::instance()->recents()->UpdateRecents(file);
    if (show)
        m_sidebar->setCurrentRow(static_cast<int>(row));
}

void PlainMainWindow::ReloadHome()
{
    m_rows[0] = App::instance()->HomeFile();
    // Selecting row 0 again would emit no signal, so the view is refreshed directly.
    if (m_sidebar->currentRow() == 0)
        showRow(0);
}

QString PlainMainWindow::shownText() const
{
    return m_view->toMarkdown();
}

void PlainMainWindow::showRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QFile file(m_rows.at(row).nativePath());
    m_view->setMarkdown(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

void PlainMainWindow::onLinkClicked(const QUrl &url)
{
    const BookmarkedFolderItem file = HomeDocument::fileFromRecentLink(url);
    if (!file.isNull())
        App::instance()->OpenFile(file, false);
}

bool PlainMainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        App::instance()->setFrontmostWindow(this);
    return QMainWindow::event(event);
}

void PlainMainWindow::closeEvent(QCloseEvent *event)
{
    App::instance()->clearFrontmostWindow(this);
    QMainWindow::closeEvent(event);
}
