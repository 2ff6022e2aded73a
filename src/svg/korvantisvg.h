#pragma once

#include "ui/foundation/baseobject.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

// The program's shared SVG-to-picture service. It is ready once its one
// instance exists; Render, ToPicture and DrawSVG give pictures of SVG
// documents drawn by the program's own renderer. Used on the interface thread.
class KorvantiSVG : public KorvantiSuite::BaseObject
{
    Q_OBJECT

public:
    using InitializedCallback = std::function<void()>;

    // Starts the service when it has not started and calls the callback (when
    // given) once it is ready: the first call makes the service ready and
    // calls the callback before it returns; a later call calls it at once.
    static void Initialize(const InitializedCallback &callback = {});

    // Whether the service is ready.
    static bool IsInitialized();

    // A new picture of width x height pixels with the whole document (its view
    // box) stretched into it, each axis on its own; a null image for an empty
    // text, a size of 0 or less or too large, or a document that cannot be
    // rendered.
    static QImage Render(const QString &svgText, int width, int height);

    // The document's picture at the size of its view box when width and height
    // are both negative, else stretched to width x height. A null image when
    // the document cannot be rendered. Raises RuntimeException when only one of
    // the two is negative, or either is 0.
    static QImage ToPicture(const QString &svgText, int width, int height);

    // Draws the document's picture (at its view box size) into the painter:
    // the source rectangle of the picture scaled into the destination. A
    // negative width or height stands for the picture's. Nothing is drawn when
    // the document cannot be rendered, or the rectangles start beyond the
    // painter's device or the picture.
    static void DrawSVG(QPainter &painter, const QString &svgText, double x, double y, double width,
                        double height, double sourceX = 0, double sourceY = 0, double sourceWidth = -1,
                        double sourceHeight = -1);

    // `count` letters drawn at random from a-z and A-Z (no digits); empty for
    // a count of 0 or less.
    static QString GenerateUUID(int count);

private:
    KorvantiSVG();

    QImage renderSVG(const QString &svgText, int width, int height) const;
    static void invokeDelegates();
    static void makeInstance();

    static std::unique_ptr<KorvantiSVG> instance;
    static bool mIsInitialized;
    static double initTime;
    static QList<InitializedCallback> onInitialized;
};
