// What the picture needs of the program shell and of the libraries above the document: the
// program-wide session stack, the closing question and the running number of new pictures, the
// renderer each picture owns and the brush-segment line operation. The shell installs its implementations; tests install fakes.
// Without a shell, sessions are not listed anywhere, a question is answered Cancel and new
// pictures get no running number; without a view factory a picture has no view.
#pragma once

#include <cstdint>
#include <functional>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

namespace LW {

class BrushBase;
class Layer;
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
    // The running number of new pictures' names: 1 at the first call, one more at each.
    virtual int NextUntitledNumber() = 0;
    // The main window, which messages to outside hosts name as their sender; null by default.
    virtual HWND GetMainWindow() { return nullptr; }
};

// Installs the shell (not owned; null removes it) and answers the installed one.
void SetPictureShell(PictureShell* shell);
PictureShell* GetPictureShell();

// What modal sessions ask of the shell and its windows: the picture window's caption, the usage
// counters, the effect parameter panel's layer and the tool stack. Without one nothing happens.
class ModalSessionShell {
public:
    virtual ~ModalSessionShell() = default;
    // Rebuilds the caption of the picture's window.
    virtual void UpdateCaption(Picture* picture) = 0;
    // Adds one to the named usage counter.
    virtual void CountUsage(const GString& key) = 0;
    // Binds the effect parameter panel to the layer; null unbinds it.
    virtual void SetEffectPanelLayer(Layer* layer) = 0;
    // Restores the tool that was active before the current one.
    virtual void PopToolMode() = 0;
};
// Installs the shell (not owned; null removes it) and answers the installed one.
void SetModalSessionShell(ModalSessionShell* shell);
ModalSessionShell* GetModalSessionShell();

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
// borrowed brush and the line type (the brush's paint mode, 0 to 3). The caller owns the result;
// null when it cannot be made. Tests install makers of fakes; without one the picture's own
// PicOpDrawLine is made (it does not use the mode byte).
using DrawLineOpMaker =
    std::function<PicOp*(Picture* picture, int layerIndex, std::uint8_t mode, const GPoint& from,
                         const GPoint& to, BrushBase* brush, std::uint8_t lineType)>;
// Installs the maker (empty: none) and returns the one installed before.
DrawLineOpMaker SetDrawLineOpMaker(DrawLineOpMaker maker);
// A new line operation from the installed maker, else a PicOpDrawLine.
PicOp* MakeDrawLineOp(Picture* picture, int layerIndex, std::uint8_t mode, const GPoint& from,
                      const GPoint& to, BrushBase* brush, std::uint8_t lineType);

} // namespace LW
