// The graphical entities of the markup text engine: text runs, space and line-break characters
// and hyperlinks, and the container that holds them. The entity builder (KVEntityBuilder.h) makes
// a flat container of runs from a markup text; a layout container lays such a list out into lines
// (KVMarkupFormatter.h), which become its children, and draws them through a render target.
//
// Entities are held by SharedRef; a parent pointer is a plain back pointer that a container
// clears on each child it lets go while the pointer still names it. Hover and activate events
// climb from an entity through its parents, calling each entity's own listeners; the entities on
// the way are held while the event climbs, so a listener may drop the tree it is called from.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/News/KVSharedRef.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct EntityColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const EntityColor&) const = default;
};

// The format of a text run; its first fields follow the font description of CreateFontA.
struct EntityFormat {
    int32_t height = 16;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 5;
    uint8_t pitchAndFamily = 0;
    std::string faceName = "Arial";
    EntityColor color;
};

struct EntitySize {
    int32_t width = 0;
    int32_t height = 0;
};

// A pointer event: kind 0 is a click, any other value a move. Coordinates are relative to the
// origin passed to Draw.
struct EntityMouseEvent {
    int32_t x = 0;
    int32_t y = 0;
    int32_t kind = 0;
    int32_t reserved = 0;
};

struct EntityHoverRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t kind = 0;
    int32_t overLink = 1;
};

struct EntityActivateRecord {
    int32_t kind = 1;
    std::string target;
};

class IGraphicalEntityActionEventListener {
public:
    virtual ~IGraphicalEntityActionEventListener() = default;
    virtual void OnHover(const EntityHoverRecord* record) = 0;
    virtual void OnActivate(const EntityActivateRecord* record) = 0;
};

// Measures and draws text for the entities.
class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    virtual void FillRect(const int* left, const int* top, const int* right, const int* bottom,
                          const EntityColor* color) = 0;
    // Draws (or with DT_CALCRECT measures) the text in the rectangle; size out is the rectangle's
    // size after the call, descent out the font's descent.
    virtual EntitySize* DrawText(EntitySize* size, const std::string& text, const EntityFormat* format,
                                 const RECT* rect, int* descent, const int* flags) = 0;
};

class IGraphicalEntity;

// Lays the children of an entity out into lines that become the owner's children.
class IFormatter {
public:
    virtual ~IFormatter() = default;
    virtual void Format(const SharedRef<IRenderTarget>& target, const RECT* rect,
                        const SharedRef<IGraphicalEntity>& entity) = 0;
    virtual void SetOwner(IGraphicalEntity* owner) = 0;
    virtual void SetHorizontalAlignment(int32_t alignment) = 0;
    virtual void SetVerticalAlignment(int32_t alignment) = 0;
    virtual int32_t GetHorizontalAlignment() const = 0;
    virtual int32_t GetVerticalAlignment() const = 0;
    virtual IGraphicalEntity* GetOwner() const = 0;
};

class IGraphicalEntity : public CListenerAccu<IGraphicalEntityActionEventListener>,
                         public std::enable_shared_from_this<IGraphicalEntity> {
public:
    ~IGraphicalEntity() override = default;

    virtual void Draw(const SharedRef<IRenderTarget>& target, const POINT* origin) = 0;
    virtual void Measure(RECT* out, const SharedRef<IRenderTarget>& target) = 0;
    virtual void GetSize(RECT* out) const = 0;
    virtual bool HitTest(const EntityMouseEvent* event) = 0;
    virtual bool OnMouse(const EntityMouseEvent* event) = 0;
    virtual void SetPosition(const POINT* point) = 0;
    virtual void SetPosition(const int* x, const int* y) = 0;
    virtual void GetPosition(POINT* out) const = 0;
    virtual int32_t GetDescent() const { return 0; }
    virtual bool IsContainer() const { return false; }
    virtual bool IsLineBreak() const { return false; }
    virtual void AddChild(const SharedRef<IGraphicalEntity>&) {}
    virtual bool SetChild(const SharedRef<IGraphicalEntity>&, const int*) { return false; }
    virtual bool RemoveChild(const SharedRef<IGraphicalEntity>&) { return false; }
    virtual void RemoveAllChildren() {}
    virtual void GetChild(SharedRef<IGraphicalEntity>* out, const int*) const
    {
        if (out)
            out->reset();
    }
    virtual int32_t GetChildCount() const { return 0; }
    virtual IGraphicalEntity* GetParent() const = 0;
    virtual void SetParent(IGraphicalEntity* parent) = 0;
    // The own listeners in list order, then the parent's Fire of the same record.
    virtual void FireActivate(const EntityActivateRecord* record);
    virtual void FireHover(const EntityHoverRecord* record);
};

class FormattingEntity : public IGraphicalEntity {
public:
    FormattingEntity();
    explicit FormattingEntity(const SharedRef<IFormatter>& formatter);
    ~FormattingEntity() override;

    void Draw(const SharedRef<IRenderTarget>& target, const POINT* origin) override;
    void Measure(RECT* out, const SharedRef<IRenderTarget>& target) override;
    void GetSize(RECT* out) const override;
    bool HitTest(const EntityMouseEvent* event) override;
    bool OnMouse(const EntityMouseEvent* event) override;
    void SetPosition(const POINT* point) override;
    void SetPosition(const int* x, const int* y) override;
    void GetPosition(POINT* out) const override;
    bool IsContainer() const override { return true; }
    void AddChild(const SharedRef<IGraphicalEntity>& child) override;
    bool SetChild(const SharedRef<IGraphicalEntity>& child, const int* index) override;
    void RemoveAllChildren() override;
    void GetChild(SharedRef<IGraphicalEntity>* out, const int* index) const override;
    int32_t GetChildCount() const override { return static_cast<int32_t>(m_children.size()); }
    IGraphicalEntity* GetParent() const override { return m_parent; }
    void SetParent(IGraphicalEntity* parent) override { m_parent = parent; }

    // The formatter, which for a built tree carries the alignment the markup's root asked for.
    SharedRef<IFormatter> GetFormatter() const { return m_formatter; }

    // Lays the entity's children out into the rectangle; the lines become this container's
    // children.
    void Format(const SharedRef<IGraphicalEntity>& entity, const SharedRef<IRenderTarget>& target, const RECT* rect);

private:
    void LetGo(const SharedRef<IGraphicalEntity>& child);

    IGraphicalEntity* m_parent = nullptr;
    SharedRef<IFormatter> m_formatter;
    std::vector<SharedRef<IGraphicalEntity>> m_children;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class SimpleString : public IGraphicalEntity {
public:
    SimpleString() = default;
    explicit SimpleString(std::string text) : m_text(std::move(text)) {}

    void Draw(const SharedRef<IRenderTarget>& target, const POINT* origin) override;
    void Measure(RECT* out, const SharedRef<IRenderTarget>& target) override;
    void GetSize(RECT* out) const override;
    bool HitTest(const EntityMouseEvent* event) override;
    bool OnMouse(const EntityMouseEvent* event) override;
    void SetPosition(const POINT* point) override;
    void SetPosition(const int* x, const int* y) override;
    void GetPosition(POINT* out) const override;
    int32_t GetDescent() const override { return m_descent; }
    IGraphicalEntity* GetParent() const override { return m_parent; }
    void SetParent(IGraphicalEntity* parent) override { m_parent = parent; }

    virtual void SetFormat(const EntityFormat* format);
    virtual void GetFormat(EntityFormat* out) const;
    virtual void SetText(const std::string& text);

    const std::string& Text() const { return m_text; }

protected:
    void ReplaceText(const std::string& text);

private:
    IGraphicalEntity* m_parent = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_descent = 0;
    EntityFormat m_format;
    std::string m_text;
    bool m_needsMeasure = false;
};

// A one-character run: kind 0 a space, 1 a tab, 2 a line break; other kinds a space.
class SpecialCharacter : public SimpleString {
public:
    static constexpr int32_t kSpace = 0;
    static constexpr int32_t kTab = 1;
    static constexpr int32_t kLineBreak = 2;

    SpecialCharacter() : SpecialCharacter(kSpace) {}
    explicit SpecialCharacter(int32_t kind);

    bool IsLineBreak() const override { return m_kind == kLineBreak; }
    void SetText(const std::string&) override {}
    int32_t Kind() const { return m_kind; }

private:
    int32_t m_kind = kSpace;
};

class HyperLink : public SimpleString {
public:
    HyperLink() = default;

    void SetFormat(const EntityFormat* format) override;
    bool OnMouse(const EntityMouseEvent* event) override;
    void SetNavigateURL(const std::string& target) { m_target = target; }
    std::string GetNavigateURL() const { return m_target; }

    static constexpr EntityColor kHoverColor{80, 120, 255};
    static constexpr EntityColor kActivatedColor{10, 0, 130};

private:
    std::string m_target;
    EntityColor m_normal{0, 0, 255};
};
