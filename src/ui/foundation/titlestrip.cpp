/*
 * Builds a window's title band from two plain child widgets coloured through their palettes, and
 * positions them by fixed geometry. No layout manages them, so place() has to run again whenever
 * the window's width changes.
 */
#include "ui/foundation/titlestrip.h"

#include "ui/foundation/korvanticolors.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

TitleStrip TitleStrip::make(QWidget *parent, const QString &title)
{
    using namespace KorvantiColors;

    TitleStrip strip;
    strip.rectTitlebar = new QWidget(parent);
    strip.rectTitlebar->setObjectName(QStringLiteral("rectTitlebar"));
    QPalette band = strip.rectTitlebar->palette();
    band.setColor(QPalette::Window, Saturate(fromValue(DarkBlue), 10));
    strip.rectTitlebar->setPalette(band);
    // A child widget does not paint its Window colour by itself; without this the band colour set
    // above would not show.
    strip.rectTitlebar->setAutoFillBackground(true);

    strip.labelTitle = new QLabel(title, strip.rectTitlebar);
    strip.labelTitle->setObjectName(QStringLiteral("labelTitle"));
    strip.labelTitle->setAlignment(Qt::AlignCenter);
    strip.labelTitle->setTextFormat(Qt::PlainText);
    QFont bold = strip.labelTitle->font();
    bold.setBold(true);
    strip.labelTitle->setFont(bold);
    QPalette text = strip.labelTitle->palette();
    text.setColor(QPalette::WindowText, fromValue(NearWhite));
    strip.labelTitle->setPalette(text);
    return strip;
}

TitleStrip TitleStrip::make(QWidget *window, const QString &title, int width)
{
    const TitleStrip strip = make(window, title);
    strip.place(0, width);
    return strip;
}

void TitleStrip::place(int left, int width, int titleLeft, int titleRight) const
{
    rectTitlebar->setGeometry(left, 0, width, height);
    // The label's width stops at 0: a strip 30 wide with 20 at either side would otherwise ask for
    // -10.
    labelTitle->setGeometry(titleLeft, 7, std::max(0, width - titleLeft - titleRight), 20);
}
