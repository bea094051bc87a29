// The colour dialog's four pages, each a 192 x 140 panel keeping one hue/saturation/brightness
// triple in step across its parts: six colour bars (red, green, blue; hue, saturation,
// brightness) in two group boxes; a wheel with a brightness bar and a percent edit; a square with
// a hue bar and a degree edit; and a ring with square alone. OnChange reports every change the
// user makes through a part; setting the triple from outside reports nothing.
#pragma once

#include "kit/ColorPickers.h"
#include "platform/vcl/ExtCtrls.h"

#include <array>
#include <cstdint>

class TGroupBox;
class TIntEdit;
class TLabel;

// What the four pages share: the size, the triple, the change event and a background of their
// colour (they draw nothing else of their own).
class TColorPanelBase : public TCustomPanel {
public:
    explicit TColorPanelBase(TComponent* owner);

    void GetHSB(float& hue, float& saturation, float& brightness) const
    {
        hue = m_hue;
        saturation = m_saturation;
        brightness = m_brightness;
    }
    virtual void SetHSB(float hue, float saturation, float brightness) = 0;
    // The 768-byte display gamma tables (not owned), or null.
    virtual void SetDisplayTables(const std::uint8_t* tables) = 0;
    TNotifyEvent OnChange;

    // A colour reference through the tables (each channel in its own), unchanged without them.
    static std::uint32_t ThroughTables(std::uint32_t colorRef, const std::uint8_t* tables);
    // PackRGB of HsvToRgb.
    static std::uint32_t HsbColorRef(float hue, float saturation, float brightness);

protected:
    void Paint() override;
    // Brings the bars in line before the page shows.
    virtual void SyncBars() {}
    void Changed();

    float m_hue = 0;
    float m_saturation = 1;
    float m_brightness = 1;
};

class THSBRGBPanel : public TColorPanelBase {
public:
    enum Bar { Red, Green, Blue, Hue, Saturation, Brightness };

    explicit THSBRGBPanel(TComponent* owner);
    AnsiString ClassName() const override { return "THSBRGBPanel"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    void SetDisplayTables(const std::uint8_t* tables) override;
    // Positions and entries of the six bars from the colour and the triple.
    void UpdateBars();
    TColorBar* GetBar(Bar bar) const { return m_bars[bar]; }
    std::uint32_t GetColorRef() const { return m_color; }

protected:
    void SyncBars() override;

private:
    std::array<int, 6> ExpectedPositions() const;
    void Refresh();
    void ChannelMoved(int shift, int position);
    void HsbMoved(Bar bar, int position);

    TGroupBox* m_rgbBox;
    TGroupBox* m_hsbBox;
    std::array<TColorBar*, 6> m_bars{};
    std::uint32_t m_color = 255;
    const std::uint8_t* m_tables = nullptr;
};

class TColorWheelPanel : public TColorPanelBase {
public:
    explicit TColorWheelPanel(TComponent* owner);
    AnsiString ClassName() const override { return "TColorWheelPanel"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    void SetDisplayTables(const std::uint8_t* tables) override;
    TColorWheel* GetWheel() const { return m_wheel; }
    TColorBar* GetBar() const { return m_bar; }
    TIntEdit* GetEdit() const { return m_edit; }

protected:
    void SyncBars() override;

private:
    void FillEntries(float hue, float saturation);
    void WheelChanged();
    void BarMoved();
    void EditChanged();

    TColorWheel* m_wheel;
    TColorBar* m_bar;
    TIntEdit* m_edit;
    TLabel* m_label;
};

class TColorRectPanel : public TColorPanelBase {
public:
    explicit TColorRectPanel(TComponent* owner);
    AnsiString ClassName() const override { return "TColorRectPanel"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    void SetDisplayTables(const std::uint8_t* tables) override;
    TColorRect* GetSquare() const { return m_square; }
    TColorBar* GetBar() const { return m_bar; }
    TIntEdit* GetEdit() const { return m_edit; }

protected:
    void SyncBars() override;

private:
    void FillEntries(float step, float saturation, float brightness);
    void SquareChanged();
    void BarMoved();
    void EditChanged();

    TColorRect* m_square;
    TColorBar* m_bar;
    TIntEdit* m_edit;
    TLabel* m_label;
};

class TColorCombinationPanel : public TColorPanelBase {
public:
    explicit TColorCombinationPanel(TComponent* owner);
    AnsiString ClassName() const override { return "TColorCombinationPanel"; }

    void SetHSB(float hue, float saturation, float brightness) override;
    void SetDisplayTables(const std::uint8_t* tables) override;
    TColorCombination* GetCombination() const { return m_combination; }

private:
    TColorCombination* m_combination;
};
