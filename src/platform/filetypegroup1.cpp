/*
 * Holds the fixed descriptions of the document types offered in file dialogs and matches paths
 * against them. The descriptions live in one shared object that types() builds on its first call.
 * The accessors hand out references into it, while all() returns copies in a list.
 */
#include "platform/filetypegroup1.h"

#include <QFileInfo>

namespace FileTypeGroup1 {
namespace {

// Takes a single extension, with its dot, because accepts() compares it with the end of the file
// name.
FileType make(const QString &caption, const QString &extension, const QString &typeName, const QString &identifier,
              const QString &conformsTo)
{
    FileType type;
    type.name = caption;
    type.extensions = QStringList{extension};
    type.typeName = typeName;
    type.identifier = identifier;
    type.conformsTo = conformsTo;
    return type;
}

struct Types
{
    FileType markdown = make(QStringLiteral("Markdown Document"), QStringLiteral(".md"), QStringLiteral("MarkdownDocument"),
                             QStringLiteral("net.daringfireball.markdown"),
                             QStringLiteral("public.plain-text, public.text, public.data, public.item, public.content"));
    FileType html = make(QStringLiteral("HTML Document"), QStringLiteral(".html"), QStringLiteral("HTMLdocument"),
                         QStringLiteral("public.html"), QStringLiteral("public.text, public.data, public.item, public.content"));
    FileType pdf = make(QStringLiteral("PDF Document"), QStringLiteral(".pdf"), QStringLiteral("PDFdocument"),
                        QStringLiteral("com.adobe.pdf"),
                        QStringLiteral("public.data, public.item, public.composite-content, public.content"));
};

const Types &types()
{
    // A function-local static is built once, even when threads race to it, and the references stay
    // valid until the program's static objects are destroyed.
    static const Types instance;
    return instance;
}

} // namespace

bool FileType::accepts(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    for (const QString &extension : extensions) {
        // The name must be longer than the extension: "a.MD" (4 against 3) matches, a file called
        // just ".md" does not.
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void initialize()
{
    types();
}

const FileType &MarkdownDocument()
{
    return types().markdown;
}

const FileType &HTMLdocument()
{
    return types().html;
}

const FileType &PDFdocument()
{
    return types().pdf;
}

QList<FileType> all()
{
    return {types().markdown, types().html, types().pdf};
}

} // namespace FileTypeGroup1
