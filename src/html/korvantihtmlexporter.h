#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Turns plain text into text that can stand as the content of an HTML element:
// characters with a named entity become that entity, pairs of spaces keep their
// width with a no-break space, and every other character above 126 becomes a
// numeric character reference, so the result is pure ASCII.
class KorvantiHTMLExporter
{
public:
    KorvantiHTMLExporter() = delete;

    // The entity table, 238 rows of a text and the reference that replaces it,
    // in their fixed order. Built on first use and never changed afterwards.
    static const QList<QPair<QString, QString>> &EntityPairs();

    // Builds the table when it is still empty; afterwards returns at once.
    static void getEntityPairs();

    // Encodes `text`: "&" first (so "&lt;" in the text stays visible as such),
    // then every other table row but the last, matched exactly; then two spaces
    // become " &nbsp;"; then every code point above 126 becomes "&#N;".
    static QString HTMLEntityEncode(const QString &text);
};
