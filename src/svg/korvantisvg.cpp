/*
 * Turns SVG text into pictures through one instance that is made on first need. Render and
 * ToPicture with a given size end in renderSVG, which paints at that size and turns exceptions
 * into a null image; DrawSVG takes the picture at its own size and lets the painter scale it.
 * Initialize and the drawing calls share makeInstance, so drawing works without an Initialize
 * before it.
 */
#include "svg/korvantisvg.h"

#include "platform/randomletters.h"
#include "platform/runtimeexception.h"
#include "svg/render/documentrenderer.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>
#include <exception>

std::unique_ptr<KorvantiSVG> KorvantiSVG::instance;
bool KorvantiSVG::mIsInitialized = false;
// Microseconds since the epoch, stamped by Initialize when it starts the service. It stays 0 when
// a drawing call made the instance first.
double KorvantiSVG::initTime = 0;
QList<KorvantiSVG::InitializedCallback> KorvantiSVG::onInitialized;

KorvantiSVG::KorvantiSVG()
{
    // Making the instance is all it takes to be ready.
    mIsInitialized = true;
}

void KorvantiSVG::makeInstance()
{
    if (!instance)
        instance.reset(new KorvantiSVG);
}

bool KorvantiSVG::IsInitialized()
{
    return mIsInitialized;
}

void KorvantiSVG::Initialize(const InitializedCallback &callback)
{
    if (!mIsInitialized && initTime == 0) {
        initTime = double(QDateTime::currentMSecsSinceEpoch()) * 1000.0;
        // Queued before the instance is made, so that invokeDelegates below finds it.
        if (callback)
            onInitialized.append(callback);
        makeInstance();
        invokeDelegates();
    } else if (!mIsInitialized) {
        if (callback)
            onInitialized.append(callback);
    } else if (callback) {
        // A callback that itself calls Initialize gets here, as the flag is already set while
        // invokeDelegates runs; the list therefore does not grow under its loop.
        callback();
    }
}

void KorvantiSVG::invokeDelegates()
{
    // A callback that raises leaves the list as it is, the rest uncalled.
    for (const InitializedCallback &callback : std::as_const(onInitialized)) {
        if (callback)
            callback();
    }
    onInitialized.clear();
}

QString KorvantiSVG::GenerateUUID(int count)
{
    return randomLetters(count);
}

QImage KorvantiSVG::Render(const QString &svgText, int width, int height)
{
    // Must come before the test below: the constructor sets the flag, so a first call would
    // otherwise return a null image.
    makeInstance();
    if (!mIsInitialized || svgText.isEmpty() || width <= 0 || height <= 0)
        return {};
    return instance->renderSVG(svgText, width, height);
}

QImage KorvantiSVG::renderSVG(const QString &svgText, int width, int height) const
{
    // The document is painted at the requested size, not at its view box's
    // size and then scaled: the same picture, sharper and much cheaper.
    try {
        return KorvantiSVGPevrin::renderToSize(KorvantiSVGPevrin::SvgDocument::parse(svgText), QSize(width, height));
    } catch (const std::exception &) {
        return {};
    }
}

QImage KorvantiSVG::ToPicture(const QString &svgText, int width, int height)
{
    if (width < 0 && height < 0)
        return KorvantiSVGPevrin::ToPicture(svgText);
    // Sizes such as -1 x 50 or 0 x 50 get here; -1 x -1 has already returned the picture at its
    // own size.
    if (width < 1 || height < 1) {
        // A document that gives no picture gives none at any size; only one
        // that does makes the size an error.
        if (KorvantiSVGPevrin::ToPicture(svgText).isNull())
            return {};
        throw RuntimeException(QStringLiteral("Invalid picture size: %1x%2").arg(width).arg(height));
    }
    if (svgText.isEmpty())
        return {};
    makeInstance();
    return instance->renderSVG(svgText, width, height);
}

void KorvantiSVG::DrawSVG(QPainter &painter, const QString &svgText, double x, double y, double width,
                          double height, double sourceX, double sourceY, double sourceWidth, double sourceHeight)
{
    const QImage picture = KorvantiSVGPevrin::ToPicture(svgText);
    if (picture.isNull() || !painter.device())
        return;
    if (width < 0)
        width = picture.width();
    if (height < 0)
        height = picture.height();
    if (sourceWidth < 0)
        sourceWidth = picture.width();
    if (sourceHeight < 0)
        sourceHeight = picture.height();
    if (x > painter.device()->width() || y > painter.device()->height() || sourceX > picture.width()
        || sourceY > picture.height())
        return;
    // A NaN passes each comparison above, since all of them are false for it, and is stopped here
    // before it reaches the rectangles.
    for (double value : {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight}) {
        if (!std::isfinite(value))
            return;
    }
    // Keeps the smoothing hint from staying on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(x, y, width, height), picture, QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
    painter.restore();
}
