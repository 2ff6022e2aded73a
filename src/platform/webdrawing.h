#pragma once

#include <QByteArray>
#include <QStringList>

// How the windows that hold web views reach the screen.
namespace WebDrawing {

// Chooses, before the application object exists, how windows with web views
// are drawn: through OpenGL where a graphics device draws it (the web views
// then share one OpenGL context), and by the processor alone where none does.
void choose();
// Called once the application object exists: what choose() put into the
// environment for this process alone leaves it again.
void applicationMade();

// Whether windows are drawn by the processor alone, given the machine's render
// nodes (the graphics devices OpenGL draws with) and the value of
// LIBGL_ALWAYS_SOFTWARE. Without a device, OpenGL itself runs on the
// processor (Mesa's llvmpipe): the web engine would then draw each frame
// twice in software, once for itself and once more through that OpenGL, and
// that OpenGL with its shader compiler holds tens of MB in the program.
bool drawsWithProcessor(const QStringList &renderNodes, const QByteArray &alwaysSoftware);

} // namespace WebDrawing
