/*
 * Repeats one section template, numbered from 1, until the text is long enough; with no random or
 * outside input, each call builds the same string anew.
 */
#pragma once

#include <QString>
#include <QTextStream>

// The benchmarks' built-in Markdown document: about 250 KB of an API
// reference (sections, code blocks, tables, links), the same for every
// benchmark that opens a large document.
inline QString largeDocument()
{
    QString text;
    QTextStream out(&text);
    out << "# Storage API reference\n\nThe storage module reads and writes files, folders and streams.\n\n";
    // The limit is 256,000 UTF-16 units, the same number of bytes in UTF-8 as long as the literals
    // stay ASCII. It is tested only between sections, so the last one is completed and the text
    // ends somewhat past it.
    for (int section = 1; text.size() < 250 * 1024; ++section) {
        out << "## storage.operation" << section << "(path[, options], callback)\n\n";
        out << "* `path` {string|Buffer|URL} The file to work on. See [paths](#paths) and "
               "[the guide](guide/section-" << section << ".md).\n"
               "* `options` {Object}\n  * `encoding` {string|null} **Default:** `'utf8'`\n"
               "  * `flag` {string} See [support of file system flags][]. **Default:** `'r'`.\n"
               "* `callback` {Function}\n  * `err` {Error}\n\n";
        out << "Asynchronously works on the file at `path`. The callback gets two arguments, `(err, result)`, "
               "where *result* holds what the operation produced. When `options` is a string it names the "
               "encoding. Calling it on a folder fails with `EISDIR` on most platforms.\n\n";
        out << "```js\nimport { operation" << section << " } from 'node:storage';\n\n"
               "operation" << section << "('/etc/passwd', { encoding: 'utf8' }, (err, data) => {\n"
               "  if (err) throw err;\n  for (const line of data.split('\\n'))\n    console.log(line.length, line);\n});\n```\n\n";
        out << "### Flags of operation" << section << "\n\n| Flag | Meaning | Since |\n|:-----|:-------:|------:|\n";
        // The bound must not exceed the four letters of the indexed string. Row 3 gives flag `x`,
        // "writing" and v4.0.
        for (int row = 0; row < 4; ++row)
            out << "| `" << "rwax"[row] << "` | Opens the file for " << (row % 2 ? "writing" : "reading") << " | v" << row + 1 << ".0 |\n";
        // The anchor is the next heading lowercased, without punctuation and with hyphens for
        // spaces: section 1 links to `#storageoperation2path-options-callback`. Rewording the
        // heading means changing it here too.
        out << "\n> **Note:** the flags ignore letter case on some platforms. Compare the\n> results of "
               "[operation" << section + 1 << "](#storageoperation" << section + 1 << "path-options-callback).\n\n";
    }
    return text;
}
