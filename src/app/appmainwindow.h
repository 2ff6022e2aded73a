#pragma once

#include "app/mainwindowinterface.h"
#include "document/markdownfile.h"
#include "mainwindow/windowmain.h"

// The main window as the shell makes it: the document window with the
// shared menu bar, reachable through the shell's main-window interface, and
// wired to the shell's recent files, Home document, front-most window and
// link handling.
class AppMainWindow : public windowMain, public MainWindowInterface
{
    Q_OBJECT

public:
    // With `loadPins` the window opens the pinned files when it opens.
    explicit AppMainWindow(bool loadPins = true);

    QWidget *windowWidget() override { return this; }
    MarkdownFile *currentViewer() const override { return windowMain::currentViewer(); }
    void NewDocument() override { windowMain::NewDocument(); }
    using windowMain::OpenDocument;
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override;
    void ReloadHome() override { windowMain::ReloadHome(); }

    // Connects every main window to the shell (once, before the first one
    // opens; the constructor makes sure of it).
    static void installServices();
};
