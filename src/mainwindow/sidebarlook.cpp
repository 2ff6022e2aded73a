/*
 * Gives the sidebar its background colour and a table of icon images keyed by name. Most entries
 * go straight from the font renderer into the table, tinted light for ordinary rows and dark for
 * their selected twins. The two pin pictures are composed here with QPainter, because both need a
 * 16 by 16 canvas around a smaller glyph.
 */
#include "mainwindow/sidebarlook.h"

#include "svg/korvantifontawesome.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"

#include <QPainter>

namespace SidebarLook {

QColor background()
{
    return KorvantiColors::Desaturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 15);
}

QHash<QString, QImage> icons()
{
    const auto render = [](const char *name, quint32 tint, int width, int height) {
        return KorvantiFontAwesome::Render(KorvantiFontAwesome::IconTypes::Solid, QLatin1String(name),
                                           ColorGroup(KorvantiColors::fromValue(tint)), width, height);
    };
    using KorvantiColors::DarkGrey;
    using KorvantiColors::NearWhite;
    QHash<QString, QImage> icons;
    icons.insert(QStringLiteral("close"), render("xmark", NearWhite, 10, 14));
    icons.insert(QStringLiteral("file"), render("file-lines", NearWhite, 12, 14));
    icons.insert(QStringLiteral("fileSelected"), render("file-lines", DarkGrey, 12, 14));
    icons.insert(QStringLiteral("heading"), render("heading", NearWhite, 12, 14));
    icons.insert(QStringLiteral("headingSelected"), render("heading", DarkGrey, 12, 14));
    icons.insert(QStringLiteral("chevronDown"), render("chevron-down", NearWhite, 10, 10));
    icons.insert(QStringLiteral("chevronRight"), render("chevron-right", NearWhite, 8, 10));
    icons.insert(QStringLiteral("home"), render("house-chimney-window", NearWhite, 16, 14));
    icons.insert(QStringLiteral("homeSelected"), render("house-chimney-window", DarkGrey, 16, 14));

    const QImage thumbtack = render("thumbtack", NearWhite, 8, 10);
    QImage pin(16, 16, QImage::Format_ARGB32_Premultiplied);
    pin.fill(Qt::transparent);
    // Copied while the canvas is still blank, so both pins start transparent. QImage shares its
    // data until written to, so painting one leaves the other untouched.
    QImage pinSet = pin;
    {
        // The block ends the painter, and with it the painting on the image, before the image is
        // copied into the table.
        QPainter painter(&pin);
        // Centres the 8 by 10 glyph on the 16 by 16 canvas: (16 - 8) / 2 = 4 and (16 - 10) / 2 =
        // 3.
        painter.drawImage(4, 3, thumbtack);
    }
    {
        QPainter painter(&pinSet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(KorvantiColors::Desaturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 45));
        painter.drawRoundedRect(QRectF(0, 0, 16, 16), 2, 2);
        painter.drawImage(4, 3, thumbtack);
    }
    icons.insert(QStringLiteral("pin"), pin);
    icons.insert(QStringLiteral("pinSet"), pinSet);
    return icons;
}

} // namespace SidebarLook
