#include "ui/foundation/titlestrip.h"

#include "ui/foundation/korvanticolors.h"

#include <QLabel>
#include <QWidget>

TitleStrip TitleStrip::make(QWidget *window, const QString &title, int width)
{
    using namespace KorvantiColors;

    TitleStrip strip;
    strip.rectTitlebar = new QWidget(window);
    strip.rectTitlebar->setObjectName(QStringLiteral("rectTitlebar"));
    strip.rectTitlebar->setGeometry(0, 0, width, 34);
    QPalette band = strip.rectTitlebar->palette();
    band.setColor(QPalette::Window, Saturate(fromValue(DarkBlue), 10));
    strip.rectTitlebar->setPalette(band);
    strip.rectTitlebar->setAutoFillBackground(true);

    strip.labelTitle = new QLabel(title, strip.rectTitlebar);
    strip.labelTitle->setObjectName(QStringLiteral("labelTitle"));
    strip.labelTitle->setGeometry(20, 7, width - 40, 20);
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
