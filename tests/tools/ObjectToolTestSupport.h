// What the object, crop and view tool tests share: a picture window that also has a client size,
// scroll bars, a screen position and a drag source, a tool host with stand-in view effects and
// zoom commands, and a picture with one object.
#pragma once

#include "document/PixMapARGB32.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Object.h"
#include "document/Picture.h"
#include "libs/GCL/GDropSource.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

class ObjToolFrame : public FakeToolFrame {
public:
    void SetZoomCentred(double value, const GPoint& at, bool resize) override
    {
        zoomAsked = value;
        zoom = value < 0.1 ? 0.1 : value > 20 ? 20 : value;
        centre = at;
        resized = resize;
    }
    GSize GetClientAreaSize() const override { return clientSize; }
    GPoint GetScrollPosition() const override { return GPoint(hpos, vpos); }
    void ScrollToPosition(const GPoint& p) override
    {
        hpos = p.x;
        vpos = p.y;
    }
    GPoint ScreenPointToClient(const GPoint& screen) const override { return GPoint(screen.x - 1000, screen.y - 500); }
    void RepaintWholeWindow() override { ++wholeRepaints; }
    bool AddDragOutHandler(GDropSourceTypeHandler* handler) override { return source.AddHandler(handler); }
    bool RemoveDragOutHandler(GDropSourceTypeHandler* handler) override { return source.RemoveHandler(handler); }
    char RunDragOut(char* effect) override
    {
        ++drags;
        if (onDrag)
            onDrag(*this);
        return source.DoDragDrop(effect);
    }

    GSize clientSize = GSize(800, 600);
    double zoomAsked = 0;
    GPoint centre;
    bool resized = false;
    int wholeRepaints = 0;
    int drags = 0;
    GDropSource source;
    // Runs inside the drag, before the data leave (the test looks at the offered handlers).
    std::function<void(ObjToolFrame&)> onDrag;
};

// Stand-in view effects: numbered slots that the tools only pass around.
class ObjToolHost : public FakeToolHost {
public:
    ViewEffect* NewShadingEffect() override
    {
        if (made >= 8)
            return nullptr;
        ++made;
        return reinterpret_cast<ViewEffect*>(&slots[made - 1]);
    }
    void SetViewEffectRect(ViewEffect* effect, const GRect& r) override { rects[SlotOf(effect)] = r; }
    void AddViewEffect(LW::Picture*, ViewEffect* effect) override { shown.push_back(SlotOf(effect)); }
    void RemoveViewEffect(LW::Picture*, ViewEffect* effect) override
    {
        const int slot = SlotOf(effect);
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (*it == slot) {
                shown.erase(it);
                break;
            }
    }
    void DeleteViewEffect(ViewEffect* effect) override { ++deleted[SlotOf(effect)]; }
    void ZoomActualPixels() override { calls.push_back("zoom 100"); }
    void ZoomFitWindow() override { calls.push_back("zoom fit"); }
    bool IsWindowFit() const override { return windowFit; }
    bool IsEffectSessionActive() const override { return effectSession; }
    const GradientBase* GetCurrentGradient() const override { return gradient; }
    void UpdatePictureName(LW::Picture*) override { calls.push_back("picture name"); }

    int SlotOf(const ViewEffect* effect) const
    {
        return static_cast<int>(reinterpret_cast<const char*>(effect) - reinterpret_cast<const char*>(&slots[0]));
    }

    char slots[8] = {};
    int made = 0;
    GRect rects[8];
    int deleted[8] = {};
    std::vector<int> shown;
    bool windowFit = false;
    bool effectSession = false;
    const GradientBase* gradient = nullptr;
};

// A 200 x 150 picture with one opaque 40 x 30 object at (50, 40), active.
inline std::unique_ptr<LW::Picture> PictureWithObject(LW::Object** object = nullptr)
{
    auto picture = std::make_unique<LW::Picture>(GSize(200, 150));
    picture->PushDefaultModalSession();
    picture->GetBackground()->GetPixMap()->Fill(GColor(255, 255, 255, 255));
    auto* made = new LW::Object(GPoint(50, 40), GSize(40, 30), picture.get());
    made->GetPixMap()->Fill(GColor(200, 10, 10, 255));
    made->SetName("Obj");
    picture->InsertLayer(made, -1);
    picture->SetActiveIndex(picture->IndexOf(made));
    if (object)
        *object = made;
    return picture;
}

} // namespace
