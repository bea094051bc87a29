// Line layout of the markup engine and its GDI render target.
//
// SimpleFormatter lays the flat run list of an entity out into lines of the rectangle's width:
// runs are never split, a run that does not fit into what is left of a line starts a new one
// (and overflows when it is wider than the whole line), a line break ends the line, and the runs
// of a line share one baseline. The lines, held in one block container, become the owner's
// children. GDIRenderTarget measures and draws runs on a device context.
#pragma once

#include "kvgui/News/KVMarkupEntities.h"
#include "platform/win32/WinTypes.h"

#include <map>
#include <tuple>

class SimpleFormatter : public IFormatter {
public:
    static constexpr int32_t kLeft = 0;
    static constexpr int32_t kCentre = 1;
    static constexpr int32_t kRight = 2;

    void Format(const SharedRef<IRenderTarget>& target, const RECT* rect,
                const SharedRef<IGraphicalEntity>& entity) override;
    void SetOwner(IGraphicalEntity* owner) override { m_owner = owner; }
    IGraphicalEntity* GetOwner() const override { return m_owner; }
    void SetHorizontalAlignment(int32_t alignment) override { m_horizontal = alignment; }
    void SetVerticalAlignment(int32_t alignment) override { m_vertical = alignment; }
    int32_t GetHorizontalAlignment() const override { return m_horizontal; }
    int32_t GetVerticalAlignment() const override { return m_vertical; }

private:
    void LayoutLine(const SharedRef<IGraphicalEntity>& line, const SharedRef<IRenderTarget>& target, RECT* lineRect,
                    int32_t maxDescent, const RECT* rect);

    IGraphicalEntity* m_owner = nullptr;
    int32_t m_horizontal = kLeft;
    int32_t m_vertical = 0;
};

// Draws on a device context that the caller keeps valid while the target is used. The fonts it
// creates, and their descents, are kept per format until the target goes.
class GDIRenderTarget : public IRenderTarget {
public:
    explicit GDIRenderTarget(HDC dc) : m_dc(dc) {}
    ~GDIRenderTarget() override;
    GDIRenderTarget(const GDIRenderTarget&) = delete;
    GDIRenderTarget& operator=(const GDIRenderTarget&) = delete;

    void FillRect(const int* left, const int* top, const int* right, const int* bottom,
                  const EntityColor* color) override;
    EntitySize* DrawText(EntitySize* size, const std::string& text, const EntityFormat* format, const RECT* rect,
                         int* descent, const int* flags) override;

private:
    struct CachedFont {
        HFONT font;
        int descent;
        bool metricsKnown;
    };
    CachedFont* FontFor(const EntityFormat& format);

    HDC m_dc;
    using FontKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                               uint8_t, uint8_t, uint8_t, std::string>;
    std::map<FontKey, CachedFont> m_fonts;
};
