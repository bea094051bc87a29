// What the picture needs of the program shell and of the libraries above the document: the
// program-wide session stack and the closing question, the renderer each picture owns and the
// brush-segment line operation. The shell installs its implementations; tests install fakes.
// Without a shell, sessions are not listed anywhere and a question is answered Cancel; without a
// view factory a picture has no view; without a line operation maker PaintLine paints nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"

namespace LW {

class Brush;
class PicOp;
class Picture;
class SessionSrv;

enum class QuestionAnswer { Yes, No, Cancel };

class PictureShell {
public:
    virtual ~PictureShell() = default;
    // The session service of the main window, or null.
    virtual SessionSrv* GetSessionSrv() = 0;
    // Asks the question with the buttons Yes, No and Cancel and the warning icon.
    virtual QuestionAnswer AskYesNoCancel(const GString& question) = 0;
};

// Installs the shell (not owned; null removes it) and answers the installed one.
void SetPictureShell(PictureShell* shell);
PictureShell* GetPictureShell();

// The renderer of a picture's window. Every picture makes one when it is built and deletes it
// with itself; the picture calls nothing else of it.
class PictureViewBase {
public:
    PictureViewBase() = default;
    PictureViewBase(const PictureViewBase&) = delete;
    PictureViewBase& operator=(const PictureViewBase&) = delete;
    virtual ~PictureViewBase() = default;
};

// Makes a new view (owned by the caller), or null.
using PictureViewFactory = std::function<PictureViewBase*()>;
// Installs the factory (empty: none) and returns the one installed before.
PictureViewFactory SetPictureViewFactory(PictureViewFactory factory);
// A new view from the installed factory; null without one.
PictureViewBase* CreatePictureView();

// Makes the operation that paints one segment of a brush stroke onto a layer (run once,
// directly, never recorded): picture, layer index, mode, from and to in picture coordinates, the
// borrowed brush and the line type. The caller owns the result; null when it cannot be made.
using DrawLineOpMaker =
    std::function<PicOp*(Picture* picture, int layerIndex, std::uint8_t mode, const GPoint& from,
                         const GPoint& to, Brush* brush, std::uint8_t lineType)>;
// Installs the maker (empty: none) and returns the one installed before.
DrawLineOpMaker SetDrawLineOpMaker(DrawLineOpMaker maker);
// A new line operation from the installed maker; null without one.
PicOp* MakeDrawLineOp(Picture* picture, int layerIndex, std::uint8_t mode, const GPoint& from,
                      const GPoint& to, Brush* brush, std::uint8_t lineType);

} // namespace LW
