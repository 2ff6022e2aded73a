#include "svg/korvantifontawesome.h"

#include "platform/runtimeexception.h"
#include "svg/korvantisvg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

std::unique_ptr<KorvantiFontAwesome> KorvantiFontAwesome::instance;

namespace {

// The text of an icon's file, or nothing when there is none.
QString documentIn(const QString &file)
{
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll()).trimmed();
}

// The icon in one colour: the icon drawn black over white is the mask, so a
// pixel's share of the colour is how dark the icon made it. Every pixel the
// icon covers at all holds exactly `colour`, only its alpha varies; the
// picture is not premultiplied, where the edges' colour would round off.
QImage tinted(const QImage &icon, const QColor &colour)
{
    const QImage source = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.setDevicePixelRatio(source.devicePixelRatio());
    const QRgb rgb = colour.rgb();
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int white = 255 - qAlpha(in[x]);
            const int coverage = 255 - qGray(qRed(in[x]) + white, qGreen(in[x]) + white, qBlue(in[x]) + white);
            const int alpha = (coverage * colour.alpha() + 127) / 255;
            out[x] = alpha > 0 ? qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha) : 0;
        }
    }
    return result;
}

} // namespace

KorvantiFontAwesome::KorvantiFontAwesome()
{
    KorvantiSVG::Initialize();
}

KorvantiFontAwesome &KorvantiFontAwesome::shared()
{
    if (!instance)
        instance.reset(new KorvantiFontAwesome);
    return *instance;
}

QString KorvantiFontAwesome::typeToString(IconTypes style)
{
    switch (style) {
    case IconTypes::Regular:
        return QStringLiteral("regular");
    case IconTypes::Solid:
        return QStringLiteral("solid");
    case IconTypes::Brands:
        return QStringLiteral("brands");
    }
    return QString();
}

// The collection is carried inside the program, one resource per icon in a
// folder per style, built from the icon package when the program is built.
QString KorvantiFontAwesome::styleFolder(IconTypes style)
{
    const QString key = typeToString(style);
    const QString folder = QStringLiteral(":/icons/") + key;
    if (key.isEmpty() || !QFileInfo(folder).isDir())
        throw RuntimeException(QStringLiteral("Icon style '%1' does not exist.").arg(key));
    return folder;
}

QString KorvantiFontAwesome::iconFile(IconTypes style, const QString &name)
{
    // A name that reaches into another folder is no icon's.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString file = styleFolder(style) + QLatin1Char('/') + name + QStringLiteral(".svg");
    return QFileInfo(file).isFile() ? file : QString();
}

QString KorvantiFontAwesome::Document(IconTypes style, const QString &name)
{
    return documentIn(iconFile(style, name));
}

QImage KorvantiFontAwesome::Render(IconTypes iconStyle, const QString &name, const std::optional<ColorGroup> &colours,
                                   double width, double height)
{
    shared();
    if (name.isEmpty())
        throw RuntimeException(QStringLiteral("Empty icon name supplied."));
    const QString iconName = name.startsWith(QLatin1String("fa-"), Qt::CaseInsensitive) ? name.mid(3) : name;
    if (!(width > 0) || !(height > 0)) {
        throw RuntimeException(QStringLiteral("Invalid icon dimensions supplied: ") + QString::number(width)
                               + QLatin1Char('x') + QString::number(height));
    }
    const QString file = iconFile(iconStyle, iconName);
    if (file.isEmpty())
        throw RuntimeException(QStringLiteral("Icon name '") + iconName + QStringLiteral("' does not exist."));
    const QString document = documentIn(file);
    if (document.isEmpty()) {
        throw RuntimeException(QStringLiteral("Icon named '") + iconName
                               + QStringLiteral("' does not appear to have any data."));
    }

    // Sizes beyond what a picture may be give no picture, like a fraction.
    auto whole = [](double v) { return v >= 2147483647.0 ? 0 : int(std::trunc(v)); };
    const QImage icon = KorvantiSVG::Render(document, whole(width), whole(height));
    if (!colours || icon.isNull())
        return icon;

    return tinted(icon, colours->current());
}

QStringList KorvantiFontAwesome::Names(IconTypes iconStyle)
{
    QStringList names = QDir(styleFolder(iconStyle)).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name.chop(4);
    return names;
}
