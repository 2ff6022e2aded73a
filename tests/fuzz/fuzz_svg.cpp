// The SVG picture service on any text: a document gives a picture of the size
// asked for, or none; it never crashes, never raises out of the service, and
// its work stays within the document limits.
#include "fuzztarget.h"

#include "svg/korvantisvg.h"
#include "svg/render/documentrenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text needs fonts, and fonts need a GUI application.
    Fuzz::prepareWithApplication<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const QImage picture = KorvantiSVG::Render(text, 48, 40);
    FUZZ_CHECK(picture.isNull() || picture.size() == QSize(48, 40));

    // Drawn into a painter through a source rectangle, a view box too large
    // for a picture of its own included; errors are the renderer's to raise.
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    try {
        KorvantiSVGPevrin::DrawSVG(painter, text, 0, 0, 32, 32, 0, 0, 64, 64);
    } catch (const std::exception &) {
    }
    return 0;
}
