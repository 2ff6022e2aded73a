#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>

// The paper everything the program prints or writes as PDF is laid out on:
// one page size for every PDF, the system's default paper, and margins that
// no printed page goes below.
namespace PageSetup {

// The least margin on each side of a printed page, in millimetres.
inline constexpr double MinimumMarginMm = 10;
// The margin on each side of a page whose margins nobody chose.
inline constexpr double MarginMm = 15;

// The system's default paper: the one named by the PAPERSIZE variable, else
// in the file the PAPERCONF variable names or /etc/papersize (where libpaper
// reads it), else Letter where the locale measures in US units and A4
// everywhere else.
QPageSize defaultPageSize();

// A paper name as libpaper writes them ("a4", "Letter", "legal"); an invalid
// size for a name it does not know.
QPageSize pageSizeNamed(const QString &name);

// Portrait on the default paper with MarginMm on each side.
QPageLayout defaultLayout();

// `layout` with every margin raised to at least MinimumMarginMm.
QPageLayout withMinimumMargins(QPageLayout layout);

} // namespace PageSetup
