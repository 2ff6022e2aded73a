#pragma once

#include <QString>
#include <functional>

class QWidget;

// Saving a PDF, the one way every view does it: the user chooses the file,
// the view writes it, a failure is shown with the file's name and the reason,
// and a written file can be shown in the file manager.
namespace PdfSaving {

struct Request
{
    // The save dialog's title, also the title of a failure message.
    QString title;
    // The name the dialog suggests; may be empty.
    QString suggestedName;
    // When set, the PDF goes here and no dialog is shown.
    QString file;
    // Show the written file in the file manager.
    bool reveal = false;
    // The window the dialogs belong to.
    QWidget *parent = nullptr;
};

// Called once writing is over, at once or later, with the reason it failed
// ("" when the file was written).
using Finished = std::function<void(const QString &failure)>;
// Writes the PDF into `file` and then calls `finished`. A writer that has
// nothing to write returns without calling it: nothing is reported.
using Writer = std::function<void(const QString &file, const Finished &finished)>;

// Asks for the file (a save dialog with the PDF filter; a name without an
// extension gets ".pdf") unless `request` names one, and hands it to `write`.
// Returns the file, or "" when the user cancelled (then `write` is not called).
QString save(const Request &request, const Writer &write);

} // namespace PdfSaving
