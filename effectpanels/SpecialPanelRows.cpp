// The rows of the panels of the convolution, the highlight and the painterly effect.
#include "effectpanels/EffectPanelRows.h"

#include "effects/FxConvolution.h"
#include "effects/FxHighlight.h"
#include "effects/FxPennora.h"

// The panel: the kernel as a 5 x 5 grid of edits (the panel's own, at KernelGrid: each 33 wide,
// 36 apart across and 24 down) in its frame, divisor and bias with their labels (a label too wide
// for the room before its edit moves left), and the named kernels' list with Save and Delete.
const PanelSpec& FxConvolutionPanelRows()
{
    static const PanelSpec spec = [] {
        const PanelRowMaker<ConvolutionParams> p(FxConvolution::Params());
        return PanelSpec{"TFxConvolutionDlg", 0, 210, 257,
                         {
                             PanelGroup("MatrixGroupBox", 8, 0, 193, 145, 49739).Tab(0),
                             PanelCustom("KernelGrid", 8, 18, 177, 117).In("MatrixGroupBox"),
                             PanelLabel("DivisorLabel", 13, 156, 49387).Tab(1),
                             p.TextEdit("DivisorEdit", 48, 152, 37, &ConvolutionParams::divisor, 1).Tab(2),
                             PanelLabel("BiasLabel", 115, 156, 49255).Tab(3),
                             p.TextEdit("BiasEdit", 166, 152, 37, &ConvolutionParams::bias, 0).Tab(4),
                             PanelCustom("PresetBox", 20, 190, 160, 20).Tab(5),
                             PanelCustom("SaveButton", 20, 220, 75, 25, 50032).Tab(6),
                             PanelCustom("DeleteButton", 110, 220, 75, 25, 49700).Tab(7),
                         }};
    }();
    return spec;
}

// The panel: three sheets (the light, the bevel's properties, its edge) above the preset list with
// Save and Delete. The profile button (a menu of pictures), the preset list and its buttons are the
// panel's own controls.
const PanelSpec& FxHighlightPanelRows()
{
    static const PanelSpec spec = [] {
        using H = HighlightParams;
        const PanelRowMaker<H> p(FxHighlight::Params());
        auto color = p.Color("ColorButton", 110, 26, &H::color).In("LightSheet");
        color.width = 41;
        return PanelSpec{
            "TFxHighlightDlg", 49561, 210, 300,
            {
                PanelPages("PageControl", 0, 0, 210, 222).Tab(0),
                PanelSheet("LightSheet", "PageControl", 49678),
                PanelSheet("PropertiesSheet", "PageControl", 49445),
                PanelSheet("EdgeSheet", "PageControl", 49929),
                // The light.
                PanelLabel("DirLabel", 6, 4, 49956).Colon().In("LightSheet"),
                p.Dial("Direction", 8, 20, &H::direction).In("LightSheet"),
                p.Edit("DirEdit", 54, 30, 33, &H::direction).Scale(100).Every().In("LightSheet"),
                PanelLiteral("DirDegrees", 89, 33, "\xC2\xB0").In("LightSheet"),
                PanelLabel("ColorLabel", 110, 4, 49680).Colon().In("LightSheet"),
                color,
                PanelLabel("EnvLabel", 6, 64, 49682).Colon().In("LightSheet"),
                p.Bar("EnvBar", 0, 80, 150, &H::envLight).Ticks(10).In("LightSheet"),
                p.Edit("EnvEdit", 152, 82, 33, &H::envLight).Every().In("LightSheet"),
                PanelLabel("GlanzLabel", 6, 110, 49536).In("LightSheet"),
                p.Bar("GlanzBar", 0, 126, 150, &H::glanz).Ticks(25).In("LightSheet"),
                p.Edit("GlanzEdit", 152, 128, 33, &H::glanz).Every().In("LightSheet"),
                PanelLiteral("GlanzPercent", 188, 131, "%").In("LightSheet"),
                PanelLabel("InclLabel", 6, 152, 49433).Colon().In("LightSheet"),
                p.Bar("InclBar", 0, 168, 150, &H::inclination).Ticks(10).In("LightSheet"),
                p.Edit("InclEdit", 152, 170, 33, &H::inclination).Every().In("LightSheet"),
                PanelLiteral("InclDegrees", 188, 173, "\xC2\xB0").In("LightSheet"),
                // The bevel's properties; the reflection edit starts at 1.
                PanelLabel("BevelWLabel", 6, 4, 49341).Colon().In("PropertiesSheet"),
                p.Bar("BevelWBar", 0, 20, 150, &H::bevelW).Ticks(4).In("PropertiesSheet"),
                p.Edit("BevelWEdit", 152, 22, 33, &H::bevelW).Every().In("PropertiesSheet"),
                PanelLabel("DepthLabel", 6, 50, 50078).Colon().In("PropertiesSheet"),
                p.Bar("DepthBar", 0, 66, 150, &H::depth).Ticks(10).In("PropertiesSheet"),
                p.Edit("DepthEdit", 152, 68, 33, &H::depth).Every().In("PropertiesSheet"),
                PanelLabel("MetalLabel", 6, 96, 50316).Colon().In("PropertiesSheet"),
                p.Bar("MetalBar", 0, 112, 150, &H::metal).Ticks(25).In("PropertiesSheet"),
                p.Edit("MetalEdit", 152, 114, 33, &H::metal).Range(1, 255).Every().In("PropertiesSheet"),
                PanelLabel("SmoothLabel", 6, 142, 49538).Colon().In("PropertiesSheet"),
                p.Bar("SmoothBar", 0, 158, 150, &H::smooth).Ticks(10).In("PropertiesSheet"),
                p.Edit("SmoothEdit", 152, 160, 33, &H::smooth).Every().In("PropertiesSheet"),
                // The edge.
                PanelLabel("EdgeLabel", 6, 4, 49929).Colon().In("EdgeSheet").Tab(0),
                p.Custom("BevelBtn", 8, 22, 41, 41, &H::bevelNr).In("EdgeSheet").Tab(1),
                p.Check("EdgeBox", 8, 76, 190, &H::edge, 49927).In("EdgeSheet").Tab(2),
                PanelLabel("NoteLabel", 8, 104, 49571).In("EdgeSheet").Tab(3),
                // The presets.
                PanelLabel("PresetLabel", 6, 228, 49453).Colon().Tab(1),
                PanelCustom("PresetList", 6, 244, 198, 21).Tab(2),
                PanelCustom("SaveButton", 6, 272, 95, 25, 50032).Tab(3),
                PanelCustom("DelButton", 109, 272, 95, 25, 49700).Tab(4),
            }};
    }();
    return spec;
}

// The panel: seven sheets; on the brush, size, direction, transparency and paper sheets bars with
// a number edit beside them, on the colour sheet the three variation bars without one. Each
// value-source list shows its twelve sources at once. The previews, the load, colour and preset
// buttons and the preset list are the panel's own (Custom rows).
const PanelSpec& FxPennoraPanelRows()
{
    static const PanelSpec spec = [] {
        using PP = PennoraParams;
        const PanelRowMaker<PP> p(FxPennora::Params());
        std::vector<PanelRow> rows{
            PanelPages("PageControl", 0, 0, 210, 387).MultiLine(),
            PanelSheet("BrushSheet", "PageControl", 49891),
            PanelSheet("SizeSheet", "PageControl", 49543),
            PanelSheet("DirectionSheet", "PageControl", 49956),
            PanelSheet("ColorSheet", "PageControl", 49477),
            PanelSheet("TranspSheet", "PageControl", 50088),
            PanelSheet("PaperSheet", "PageControl", 49876),
            PanelSheet("PresetSheet", "PageControl", 50166),
        };
        const auto add = [&rows](std::initializer_list<PanelRow> more) { rows.insert(rows.end(), more); };
        // A label, its bar below it and, when named, the number edit beside the bar.
        const auto barRow = [&](const char* box, int left, int top, const char* label, int text, bool colon,
                                const char* bar, const char* edit, std::int32_t PP::*field, int ticks) {
            auto caption = PanelLabel(label, left + 4, top, text).In(box);
            if (colon)
                caption.Colon();
            add({caption, p.Bar(bar, left, top + 14, edit ? 146 : 184, field).Ticks(ticks).In(box)});
            if (edit)
                add({p.Edit(edit, left + 148, top + 16, 32, field).In(box)});
        };
        // A value-source list with its label above it.
        const auto sourceList = [&](const char* box, const char* label, int text, bool colon, const char* list,
                                    std::int32_t PP::*field) {
            auto caption = PanelLabel(label, 6, 92, text).In(box);
            if (colon)
                caption.Colon();
            add({caption, p.Combo(list, 6, 108, 184, field, 50221).DropDown(12).In(box)});
        };

        // Brush: the bitmap with its load button, the placement box, density and relief.
        add({PanelGroup("BrushBox", 2, 0, 196, 84, 49260).In("BrushSheet"),
             PanelCustom("BrushPreview", 8, 16, 64, 64).In("BrushBox"),
             PanelCustom("LoadButton", 80, 36, 108, 25, 49892).In("BrushBox"),
             PanelGroup("PlaceBox", 2, 164, 196, 140, 50126).In("BrushSheet")});
        sourceList("PlaceBox", "PlaceTypeLabel", 49907, false, "PlaceTypeList", &PP::placeType);
        barRow("PlaceBox", 4, 14, "PlaceHorzLabel", 49584, false, "PlaceHorzBar", "PlaceHorzEdit", &PP::placeHorz, 10);
        add({PanelLiteral("PlaceHorzUnit", 186, 33, "%").In("PlaceBox")});
        barRow("PlaceBox", 4, 52, "PlaceVertLabel", 50146, false, "PlaceVertBar", "PlaceVertEdit", &PP::placeVert, 10);
        add({PanelLiteral("PlaceVertUnit", 186, 71, "%").In("PlaceBox")});
        barRow("BrushSheet", 0, 86, "DensityLabel", 49378, true, "DensityBar", "DensityEdit", &PP::brushDensity, 4);
        barRow("BrushSheet", 0, 124, "BrushReliefLabel", 49950, true, "BrushReliefBar", "BrushReliefEdit", &PP::brushRelief, 1);

        // Size, direction and transparency: source, smallest, largest, variation.
        add({PanelGroup("SizeBox", 2, 0, 196, 180, 49897).In("SizeSheet")});
        sourceList("SizeBox", "SizeTypeLabel", 49545, false, "SizeTypeList", &PP::sizeType);
        barRow("SizeBox", 4, 14, "SizeMinLabel", 50252, false, "SizeMinBar", "SizeMinEdit", &PP::minSize, 10);
        barRow("SizeBox", 4, 52, "SizeMaxLabel", 50249, false, "SizeMaxBar", "SizeMaxEdit", &PP::maxSize, 10);
        barRow("SizeBox", 4, 134, "SizeVarLabel", 50125, false, "SizeVarBar", "SizeVarEdit", &PP::sizeVar, 10);
        add({PanelGroup("OrientBox", 2, 0, 196, 180, 50191).In("DirectionSheet")});
        sourceList("OrientBox", "OrientTypeLabel", 50193, false, "OrientTypeList", &PP::orientType);
        barRow("OrientBox", 4, 14, "OrientMinLabel", 50254, false, "OrientMinBar", "OrientMinEdit", &PP::minOrient, 30);
        barRow("OrientBox", 4, 52, "OrientMaxLabel", 50251, false, "OrientMaxBar", "OrientMaxEdit", &PP::maxOrient, 30);
        barRow("OrientBox", 4, 134, "OrientVarLabel", 50125, false, "OrientVarBar", "OrientVarEdit", &PP::orientVar, 10);

        // Colour: the three variations, and the brush colour's pair with its button.
        add({PanelGroup("VaryBox", 2, 0, 196, 130, 49189).In("ColorSheet"),
             PanelGroup("BrushColorBox", 2, 136, 196, 100, 49894).In("ColorSheet"),
             p.Radio("BrushColor1", 8, 18, 180, &PP::brushType, 50163, 0).In("BrushColorBox"),
             p.Radio("BrushColor2", 8, 38, 180, &PP::brushType, 49254, 1).In("BrushColorBox"),
             PanelLabel("BrushColorLabel", 8, 66, 49894).Colon().In("BrushColorBox"),
             p.Custom("BrushColorButton", 120, 60, 41, 25, &PP::brushColor).In("BrushColorBox")});
        barRow("VaryBox", 4, 14, "HueLabel", 49481, false, "HueBar", nullptr, &PP::colorHVar, 25);
        barRow("VaryBox", 4, 52, "SatLabel", 49973, false, "SatBar", nullptr, &PP::colorSVar, 25);
        barRow("VaryBox", 4, 90, "BrightLabel", 49556, false, "BrightBar", nullptr, &PP::colorBVar, 25);

        add({PanelGroup("TranspBox", 2, 0, 196, 180, 49900).In("TranspSheet")});
        sourceList("TranspBox", "TranspTypeLabel", 50090, true, "TranspTypeList", &PP::transpType);
        barRow("TranspBox", 4, 14, "TranspMinLabel", 50253, false, "TranspMinBar", "TranspMinEdit", &PP::minTransp, 10);
        barRow("TranspBox", 4, 52, "TranspMaxLabel", 50250, false, "TranspMaxBar", "TranspMaxEdit", &PP::maxTransp, 10);
        barRow("TranspBox", 4, 134, "TranspVarLabel", 50125, false, "TranspVarBar", "TranspVarEdit", &PP::transpVar, 10);

        // Paper: its colour's pair (in the opposite order of the brush's) with its button, the
        // structure with its preview, load button (first in the tab order) and relief.
        add({PanelGroup("PaperColorBox", 2, 0, 196, 92, 49878).In("PaperSheet"),
             p.Radio("PaperColor1", 8, 18, 180, &PP::bgType, 49254, 0).In("PaperColorBox"),
             p.Radio("PaperColor2", 8, 38, 180, &PP::bgType, 50163, 1).In("PaperColorBox"),
             PanelLabel("PaperColorLabel", 8, 64, 49878).Colon().In("PaperColorBox"),
             p.Custom("PaperColorButton", 120, 58, 41, 25, &PP::bgColor).In("PaperColorBox"),
             PanelGroup("StructureBox", 2, 96, 196, 198, 50063).In("PaperSheet"),
             PanelCustom("PaperPreview", 8, 16, 96, 96).In("StructureBox"),
             PanelCustom("LoadPButton", 8, 116, 130, 25, 50064).In("StructureBox").Tab(0)});
        barRow("StructureBox", 4, 148, "PaperReliefLabel", 49950, true, "PaperReliefBar", "PaperReliefEdit", &PP::paperRelief, 25);

        // Presets.
        add({PanelGroup("PresetBox", 2, 0, 196, 110, 50255).In("PresetSheet"),
             PanelLabel("PresetLabel", 8, 18, 49781).Colon().In("PresetBox"),
             PanelCustom("PresetList", 8, 34, 180, 21).In("PresetBox"),
             PanelCustom("DelButton", 8, 68, 86, 25, 49700).In("PresetBox"),
             PanelCustom("SaveButton", 102, 68, 86, 25, 50032).In("PresetBox")});
        return PanelSpec{"TFxPennoraDlg", 49236, 210, 387, std::move(rows)};
    }();
    return spec;
}
