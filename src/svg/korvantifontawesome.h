#pragma once

#include "ui/foundation/baseobject.h"
#include "ui/foundation/colorgroup.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The program's icons: Font Awesome Free in its "regular", "solid" and
// "brands" styles, each icon an SVG document rendered at any size and tinted
// with a colour group's current colour. Used on the interface thread.
class KorvantiFontAwesome : public KorvantiSuite::BaseObject
{
    Q_OBJECT

public:
    enum class IconTypes { Regular = 0, Solid = 1, Brands = 2 };

    // A picture of width x height pixels (each truncated to whole pixels) with
    // the icon's view box stretched over it, its shapes in the colour group's
    // current colour on a transparent ground, or black when no colour group is
    // given. A leading "fa-" (any letter case) is cut from the name. Gives a
    // null image when a truncated size is 0 or the icon cannot be rendered.
    // Raises RuntimeException "Empty icon name supplied." for an empty name,
    // "Invalid icon dimensions supplied: <width>x<height>" for a width or height
    // of 0 or less (or not a number), "Icon name '<name>' does not exist." for a
    // name the style lacks, and "Icon named '<name>' does not appear to have
    // any data." for an icon without a document.
    static QImage Render(IconTypes style, const QString &name, const std::optional<ColorGroup> &colours,
                         double width, double height);

    // The names of the icons of one style, sorted.
    static QStringList Names(IconTypes style);
    // The SVG document of the icon `name` (without "fa-") of one style; the
    // empty text when the style has no such icon.
    static QString Document(IconTypes style, const QString &name);

private:
    KorvantiFontAwesome();

    static KorvantiFontAwesome &shared();
    // The style's key in the collection; the empty text for a value outside
    // the three styles.
    static QString typeToString(IconTypes style);
    // The resource folder of the style's icons; raises RuntimeException
    // "Icon style '<key>' does not exist." for a value outside the three.
    static QString styleFolder(IconTypes style);
    // The resource of the icon `name` of `style`; the empty text when the
    // style has no such icon.
    static QString iconFile(IconTypes style, const QString &name);

    static std::unique_ptr<KorvantiFontAwesome> instance;
};
