#pragma once

#include "app/mainwindowinterface.h"

#include <QList>
#include <QMainWindow>

class QListWidget;
class QTextBrowser;

// The main window the shell makes when no other kind is registered
// (App::setMainWindowFactory): the shared menu bar, a sidebar with the Home
// row and one row per opened file, and the selected file shown read-only. It keeps the contract the
// shell relies on (front-most window, recent files, Home reload), but holds
// no editable documents: currentViewer() is always nullptr.
class PlainMainWindow : public QMainWindow, public MainWindowInterface
{
    Q_OBJECT

public:
    explicit PlainMainWindow(QWidget *parent = nullptr);

    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return nullptr; }
    void NewDocument() override {}
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override;
    void ReloadHome() override;

    // The files of the document rows, in row order (the Home row first).
    QList<BookmarkedFolderItem> rows() const { return m_rows; }
    // The text shown for the selected row.
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showRow(int row);
    void onLinkClicked(const QUrl &url);

    QListWidget *m_sidebar;
    QTextBrowser *m_view;
    QList<BookmarkedFolderItem> m_rows;
};
