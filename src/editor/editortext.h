#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The source editor's text as the host keeps it: the page reports each change
// of its document as an edit, and whoever keeps a copy of the text applies the
// edits in order. Offsets and lengths count UTF-16 units, as the page's do.
namespace EditorText {

// One change of the text: `removed` units at `position` give way to `inserted`.
struct Edit
{
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
    bool operator==(const Edit &) const = default;
};

// Whether `edits`, applied in order, stay inside a text of `length` units.
bool fits(qsizetype length, const QList<Edit> &edits);

// Applies `edit` to `text`. An edit that reaches outside the text changes
// nothing and answers false: the copy no longer matches the page's.
bool apply(QString &text, const Edit &edit);
// Applies `edits` in order; when they do not fit, changes nothing and
// answers false.
bool apply(QString &text, const QList<Edit> &edits);

// A cheap check that two copies hold the same units in [from, to): FNV-1a
// over the UTF-16 units, as the page computes it. A range outside the text
// is cut to it.
quint32 digest(const QString &text, qsizetype from, qsizetype to);

// Gives `text` a buffer of its own with room to grow, so that the edits that
// follow change it in place: in a long text, the first keystroke would
// otherwise copy it whole, into memory the system has yet to hand over.
void makeRoom(QString &text);

// `text` as the editor holds it once given it: every line ending (CR LF, CR
// or LF) made the first one the text has.
QString editorForm(const QString &text);

} // namespace EditorText
