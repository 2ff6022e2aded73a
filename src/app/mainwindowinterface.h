#pragma once

#include "app/bookmarkedfolderitem.h"

class DocumentInterface;
class QWidget;

// What the application shell needs of a main (document) window. The main
// window class derives from QWidget and from this interface; the shell keeps
// the main windows it made in a list, in the order it made them.
//
// A main window keeps App's front-most window current: it calls
// App::setFrontmostWindow when it is activated and App::mainWindowClosing
// when it closes.
class MainWindowInterface
{
public:
    virtual ~MainWindowInterface() = default;

    // The window itself, for showing and parenting dialogs.
    virtual QWidget *windowWidget() = 0;

    // The document the window shows, or nullptr when it shows none.
    virtual DocumentInterface *currentViewer() const = 0;

    // Adds a new untitled, editable document and shows it.
    virtual void NewDocument() = 0;

    // Opens `file` as a document (or selects the document that already shows
    // it; a folder goes to folder opening, a file that is not Markdown is
    // ignored), puts it first in the recent files, and with `show` shows it.
    virtual void OpenDocument(const BookmarkedFolderItem &file, bool show) = 0;

    // Points the Home row at App::HomeFile() and reloads it.
    virtual void ReloadHome() = 0;

    // The pinned files changed (in this window or another): the rows show
    // the pins anew.
    virtual void ReloadPins() = 0;
};
