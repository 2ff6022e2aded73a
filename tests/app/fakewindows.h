#pragma once

#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "document/documentinterface.h"
#include "git/filegit.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>
#include <memory>

// A document that records the commands the shell sends it.
class FakeDocument : public DocumentInterface
{
public:
    explicit FakeDocument(const QString &path = QString(), bool editable = true)
        : m_path(BookmarkedFolderItem::fromNativePath(path).nativePath())
        , m_editable(editable)
        , m_git(std::make_unique<FileGit>(path))
    {
    }

    QStringList calls;
    bool changed = false;

    bool IsChanged() override { return changed; }
    QString path() const override { return m_path; }
    bool IsEditable() const override { return m_editable; }
    FileGit *git() override { return m_git.get(); }
    bool SaveChanges(bool saveAs) override
    {
        calls << (saveAs ? QStringLiteral("SaveAs") : QStringLiteral("Save"));
        return true;
    }
    void PrintVisual() override { calls << QStringLiteral("PrintVisual"); }
    void PrintSource(const QString &title) override { calls << QStringLiteral("PrintSource:") + title; }
    void PrintDiff() override { calls << QStringLiteral("PrintDiff"); }
    void PrintVisualToPDF() override { calls << QStringLiteral("PrintVisualToPDF"); }
    void PrintSourceToPDF() override { calls << QStringLiteral("PrintSourceToPDF"); }
    void PrintDiffToPDF() override { calls << QStringLiteral("PrintDiffToPDF"); }
    void ExportToHTML() override { calls << QStringLiteral("ExportToHTML"); }

private:
    QString m_path;
    bool m_editable;
    std::unique_ptr<FileGit> m_git;
};

// A main window with the shared menu bar that records what the shell asks
// of it and shows `document` when one is set.
class FakeMainWindow : public QMainWindow, public MainWindowInterface
{
public:
    FakeMainWindow()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        MainMenuBar::instance()->installOn(menuBar());
    }

    QList<QPair<QString, bool>> opened;
    int homeReloads = 0;
    int newDocuments = 0;
    DocumentInterface *document = nullptr;
    // As if the user cancelled a save question when the window closes.
    bool userCancelsClosing = false;

    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return document; }
    void NewDocument() override { ++newDocuments; }
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override
    {
        opened << qMakePair(file.nativePath(), show);
        App::instance()->recents()->UpdateRecents(file);
    }
    void ReloadHome() override { ++homeReloads; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (userCancelsClosing) {
            event->ignore();
            return;
        }
        App::instance()->mainWindowClosing(this);
        QMainWindow::closeEvent(event);
    }
};
