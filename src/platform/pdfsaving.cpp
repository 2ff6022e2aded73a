#include "platform/pdfsaving.h"

#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/filetypegroup1.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace PdfSaving {

QString save(const Request &request, const Writer &write)
{
    QString file = request.file;
    if (file.isEmpty()) {
        Dialogs::FileRequest dialog;
        dialog.title = request.title;
        dialog.filters = {FileTypeGroup1::PDFdocument()};
        dialog.suggestedName = request.suggestedName;
        file = Dialogs::chooseFileToSave(dialog, request.parent);
        // Not every save dialog adds the type's extension to a bare name.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
    }
    if (file.isEmpty())
        return {};

    // The view may be gone by the time a later write ends; its failure is
    // still shown, without a window.
    const QPointer<QWidget> parent = request.parent;
    write(file, [file, title = request.title, reveal = request.reveal, parent](const QString &failure) {
        if (failure.isEmpty()) {
            if (reveal)
                Extensions::ShowOnDisk(file);
            return;
        }
        Dialogs::showMessage({Dialogs::Icon::Caution, title,
                              QStringLiteral("The PDF file \u201C%1\u201D could not be saved.").arg(QFileInfo(file).fileName()),
                              failure},
                             parent);
    });
    return file;
}

} // namespace PdfSaving
