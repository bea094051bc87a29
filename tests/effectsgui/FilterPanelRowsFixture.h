// The filter panels' controls as they stood when their rows were written by hand (see
// FilterPanelRows_test.cpp for the fields of a line). The rank filters' rows named their two
// parameters "first" and "second"; their lines give the keys these stand for in each filter's
// parameter set.
#pragma once

// Holds the expected panel layouts as one text table: an "effect" header gives the effect number,
// form class, caption, size and row count, and that many control lines follow, so adding or
// removing a line means changing its count. Effects 19 to 22 share one class, so only the number
// tells their blocks apart. Controls with the same key edit one parameter, in units set by scale:
// effect 46's DirEdit, 0..360 at scale 100, spans the same 0..36000 as DirDial. Being a raw
// string, it starts with an empty line, and the \r\n in Memo1 stays as backslashes and letters.
inline constexpr const char* kFilterPanelRowsFixture = R"fixture(
effect 15|TFxBlurDlg|Soft-focuseffect|201x90|rows 6
TFxBlurDlg|Label1|0|10,8,102,13|in |horizontale radius|tab 0||text 49592|key |range 0..0|scale 1|value 0|loaded
TFxBlurDlg|HorzBar|1|8,21,161,24|in ||tab 1|bar 0..63 at 2|text 0|key X|range 0..63|scale 1|value 0|loaded
TFxBlurDlg|HorzEdit|3|170,20,25,21|in |2|tab 4|edit 0..63 at 2|text 0|key X|range 0..63|scale 1|value 0|loaded
TFxBlurDlg|Label2|0|8,46,88,13|in |verticale radius|tab 3||text 50154|key |range 0..0|scale 1|value 0|loaded
TFxBlurDlg|VertBar|1|8,60,161,25|in ||tab 5|bar 0..63 at 2|text 0|key Y|range 0..63|scale 1|value 0|loaded
TFxBlurDlg|VertEdit|3|170,60,25,21|in |2|tab 2|edit 0..63 at 2|text 0|key Y|range 0..63|scale 1|value 0|loaded
effect 33|TFxGaussBlurDlg|Gaussiaanse vervaging|210x53|rows 3
TFxGaussBlurDlg|RadiusLabel|0|16,8,38,13|in |Radius|tab 1||text 49921|key |range 0..0|scale 1|value 0|loaded
TFxGaussBlurDlg|ValueBar|1|0,24,161,25|in ||tab 2|bar 1..100 at 2|text 0|key Sigma|range 1..100|scale 1|value 0|loaded
TFxGaussBlurDlg|ValueEdit|3|168,24,33,21|in |2|tab 0|edit 1..100 at 2|text 0|key Sigma|range 1..100|scale 1|value 0|loaded
effect 14|TFxGaussBlurSelDlg|Gaussiaanse vervaging (intelligent)|210x94|rows 6
TFxGaussBlurSelDlg|Label1|0|16,4,42,13|in |Radius:|tab 0||text 49921 colon|key |range 0..0|scale 1|value 0|loaded
TFxGaussBlurSelDlg|ValueBar|1|4,20,165,25|in ||tab 2|bar 1..20 at 4|text 0|key Sigma|range 1..20|scale 1|value 0|loaded
TFxGaussBlurSelDlg|ValueEdit|3|173,20,33,21|in |4|tab 1|edit 1..20 at 4|text 0|key Sigma|range 1..20|scale 1|value 0|loaded
TFxGaussBlurSelDlg|Label2|0|16,48,105,13|in |Waarde beperken:|tab 4||text 49541 colon|key |range 0..0|scale 1|value 0|loaded
TFxGaussBlurSelDlg|ThresBar|1|4,64,165,25|in ||tab 5|bar 0..255 at 40|text 0|key Threshold|range 0..255|scale 1|value 0|loaded
TFxGaussBlurSelDlg|ThresEdit|3|173,64,33,21|in |40|tab 3|edit 0..255 at 40|text 0|key Threshold|range 0..255|scale 1|value 0|loaded
effect 16|TFxMotionBlurDlg|Bewegingsvervaging|210x103|rows 7
TFxMotionBlurDlg|Label1|0|8,8,47,13|in |Afstand:|tab 0||text 49466 colon|key |range 0..0|scale 1|value 0|loaded
TFxMotionBlurDlg|DistBar|1|0,24,168,25|in ||tab 1|bar 1..63 at 4|text 0|key Distance|range 1..63|scale 1|value 0|loaded
TFxMotionBlurDlg|DistEdit|3|168,24,25,21|in |4|tab 4|edit 1..63 at 4|text 0|key Distance|range 1..63|scale 1|value 0|loaded every
TFxMotionBlurDlg|Label2|0|8,56,49,13|in |Richting:|tab 3||text 49956 colon|key |range 0..0|scale 1|value 0|loaded
TFxMotionBlurDlg|DegBar|1|0,72,166,25|in ||tab 5|bar 0..359 at 0|text 0|key Degree|range 0..359|scale 1|value 0|loaded
TFxMotionBlurDlg|DegEdit|3|166,72,27,21|in |0|tab 2|edit 0..359 at 0|text 0|key Degree|range 0..359|scale 1|value 0|loaded every
TFxMotionBlurDlg|Label3|0|196,74,6,13|in |°|tab 6||text 0|key |range 0..0|scale 1|value 0|loaded
effect 17|TFxZoomBlurDlg|Camerazoom|210x92|rows 5
TFxZoomBlurDlg|Label1|0|16,8,44,13|in |Sterkte:|tab 0||text 50049 colon|key |range 0..0|scale 1|value 0|loaded
TFxZoomBlurDlg|DistBar|1|8,24,160,25|in ||tab 1|bar 1..100 at 20|text 0|key Distance|range 1..100|scale 1|value 0|loaded
TFxZoomBlurDlg|DistEdit|3|168,24,33,21|in |20|tab 2|edit 1..100 at 20|text 0|key Distance|range 1..100|scale 1|value 0|loaded every
TFxZoomBlurDlg|Label2|0|16,68,40,13|in |Modus:|tab 3||text 49763 colon|key |range 0..0|scale 1|value 0|loaded
TFxZoomBlurDlg|ModeBox|5|80,64,105,19|in |Hoeveelheid|tab 4|combo 3 at 0|text 49291|key Mode|range 0..2|scale 1|value 0|loaded
effect 18|TFxRotationBlurDlg|Rotatie|210x96|rows 5
TFxRotationBlurDlg|Label1|0|16,8,74,13|in |Hoeveelheid:|tab 0||text 49288 colon|key |range 0..0|scale 1|value 0|loaded
TFxRotationBlurDlg|DistBar|1|0,24,174,25|in ||tab 1|bar 1..100 at 10|text 0|key Distance|range 1..100|scale 1|value 0|loaded
TFxRotationBlurDlg|DistEdit|3|174,24,27,21|in |10|tab 2|edit 1..100 at 10|text 0|key Distance|range 1..100|scale 1|value 0|loaded every
TFxRotationBlurDlg|Label2|0|16,68,40,13|in |Modus:|tab 3||text 49763 colon|key |range 0..0|scale 1|value 0|loaded
TFxRotationBlurDlg|ModeBox|5|80,64,107,19|in |Hoeveelheid|tab 4|combo 3 at 0|text 49290|key Mode|range 0..2|scale 1|value 0|loaded
effect 13|TFxSharpenDlg|Verscherpen|210x51|rows 4
TFxSharpenDlg|SharpenBar|1|24,8,153,24|in ||tab 0|bar 0..2 at 2|text 0|key Sharp|range 0..2|scale 1|value 0|loaded
TFxSharpenDlg|Label1|0|24,32,20,13|in |iets|tab 1||text 49672|key |range 0..0|scale 1|value 0|loaded
TFxSharpenDlg|Label2|0|88,32,59,13|in |gemiddeld|tab 2||text 49757|key |range 0..0|scale 1|value 0|loaded
TFxSharpenDlg|Label3|0|152,32,28,13|in |sterk|tab 3||text 50048|key |range 0..0|scale 1|value 0|loaded
effect 12|TFxUnsharpMaskDlg|Masker onscherp|208x83|rows 6
TFxUnsharpMaskDlg|Label1|0|12,2,42,13|in |Radius:|tab 0||text 49921 colon|key |range 0..0|scale 1|value 0|loaded
TFxUnsharpMaskDlg|ValueBar|1|0,16,176,24|in ||tab 1|bar 1..30 at 2|text 0|key Sigma|range 1..30|scale 1|value 0|loaded
TFxUnsharpMaskDlg|ValueEdit|3|176,16,29,21|in |2|tab 2|edit 1..30 at 2|text 0|key Sigma|range 1..30|scale 1|value 0|loaded
TFxUnsharpMaskDlg|Label2|0|12,40,105,13|in |Waarde beperken:|tab 4||text 49541 colon|key |range 0..0|scale 1|value 0|loaded
TFxUnsharpMaskDlg|ThresBar|1|0,56,176,25|in ||tab 5|bar 0..255 at 0|text 0|key Threshold|range 0..255|scale 1|value 0|loaded
TFxUnsharpMaskDlg|ThresEdit|3|176,56,29,21|in |0|tab 3|edit 0..255 at 0|text 0|key Threshold|range 0..255|scale 1|value 0|loaded
effect 57|TFxBiDirSharpenDlg|Verscherpen|210x51|rows 3
TFxBiDirSharpenDlg|SharpenBar|1|12,8,185,24|in ||tab 0|bar -32768..32767 at 2|text 0|key Sharp|range -32768..32767|scale 1|value 0|loaded
TFxBiDirSharpenDlg|Label1|0|8,32,88,13|in |Soft-focuseffect|tab 1||text 50176|key |range 0..0|scale 1|value 0|loaded
TFxBiDirSharpenDlg|Label3|0|117,32,80,15|in |Verscherpen|tab 2||text 49976 right|key |range 0..0|scale 1|value 0|loaded
effect 23|TFxAddNoiseDlg|Ruis toevoegen|208x84|rows 7
TFxAddNoiseDlg|Label1|0|4,8,44,13|in |Sterkte:|tab 0||text 50049 colon|key |range 0..0|scale 1|value 0|loaded
TFxAddNoiseDlg|AmountBar|1|56,6,118,25|in ||tab 3|bar 1..100 at 50|text 0|key Amount|range 1..100|scale 1|value 0|loaded
TFxAddNoiseDlg|AmountEdit|3|174,6,27,21|in |50|tab 1|edit 1..100 at 50|text 0|key Amount|range 1..100|scale 1|value 0|loaded
TFxAddNoiseDlg|Label2|0|4,40,56,13|in |Dichtheid:|tab 4||text 49378 colon|key |range 0..0|scale 1|value 0|loaded
TFxAddNoiseDlg|DensityBar|1|64,38,110,25|in ||tab 5|bar 1..100 at 80|text 0|key Density|range 1..100|scale 1|value 0|loaded
TFxAddNoiseDlg|DensityEdit|3|174,34,27,21|in |80|tab 2|edit 1..100 at 80|text 0|key Density|range 1..100|scale 1|value 0|loaded
TFxAddNoiseDlg|ColorBox|4|8,66,81,17|in |gekleurd|tab 6|check on|text 49478|key Color|range 0..1|scale 1|value 0|loaded
effect 24|TFxRandomizeDlg|Verstrooien|210x93|rows 6
TFxRandomizeDlg|Label1|0|8,4,64,13|in |Horizontaal|tab 0||text 49582|key |range 0..0|scale 1|value 0|loaded
TFxRandomizeDlg|HorzBar|1|0,20,176,25|in ||tab 1|bar 0..100 at 5|text 0|key X|range 0..100|scale 1|value 0|loaded
TFxRandomizeDlg|HorzEdit|3|176,20,27,21|in |5|tab 2|edit 0..100 at 5|text 0|key X|range 0..100|scale 1|value 0|loaded
TFxRandomizeDlg|Label2|0|8,46,50,13|in |Verticaal|tab 4||text 50144|key |range 0..0|scale 1|value 0|loaded
TFxRandomizeDlg|VertBar|1|0,60,176,25|in ||tab 5|bar 0..100 at 5|text 0|key Y|range 0..100|scale 1|value 0|loaded
TFxRandomizeDlg|VertEdit|3|176,60,27,21|in |5|tab 3|edit 0..100 at 5|text 0|key Y|range 0..100|scale 1|value 0|loaded
effect 19|TFxMinMaxMedDlg|Mediaan|210x92|rows 6
TFxMinMaxMedDlg|Label2|0|16,4,102,13|in |horizontale radius|tab 0||text 49592|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzBar|1|0,20,177,25|in ||tab 1|bar 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzEdit|3|178,20,25,21|in |2|tab 4|edit 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|Label1|0|16,46,88,13|in |verticale radius|tab 3||text 50154|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertBar|1|0,60,177,25|in ||tab 5|bar 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertEdit|3|178,60,25,21|in |2|tab 2|edit 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
effect 20|TFxMinMaxMedDlg|Maximum|210x92|rows 6
TFxMinMaxMedDlg|Label2|0|16,4,102,13|in |horizontale radius|tab 0||text 49592|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzBar|1|0,20,177,25|in ||tab 1|bar 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzEdit|3|178,20,25,21|in |2|tab 4|edit 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|Label1|0|16,46,88,13|in |verticale radius|tab 3||text 50154|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertBar|1|0,60,177,25|in ||tab 5|bar 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertEdit|3|178,60,25,21|in |2|tab 2|edit 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
effect 21|TFxMinMaxMedDlg|Minimum|210x92|rows 6
TFxMinMaxMedDlg|Label2|0|16,4,102,13|in |horizontale radius|tab 0||text 49592|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzBar|1|0,20,177,25|in ||tab 1|bar 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzEdit|3|178,20,25,21|in |2|tab 4|edit 0..63 at 2|text 0|key RadiusX|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|Label1|0|16,46,88,13|in |verticale radius|tab 3||text 50154|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertBar|1|0,60,177,25|in ||tab 5|bar 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertEdit|3|178,60,25,21|in |2|tab 2|edit 0..63 at 2|text 0|key RadiusY|range 0..63|scale 1|value 0|loaded
effect 22|TFxMinMaxMedDlg|Vlekken verwijderen|210x92|rows 6
TFxMinMaxMedDlg|Label2|0|16,4,38,13|in |Radius|tab 0||text 49921|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzBar|1|0,20,177,25|in ||tab 1|bar 1..63 at 5|text 0|key Radius|range 1..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|HorzEdit|3|178,20,25,21|in |5|tab 4|edit 1..63 at 5|text 0|key Radius|range 1..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|Label1|0|16,46,101,13|in |Waarde beperken|tab 3||text 49541|key |range 0..0|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertBar|1|0,60,177,25|in ||tab 5|bar 1..63 at 10|text 0|key Threshold|range 1..63|scale 1|value 0|loaded
TFxMinMaxMedDlg|VertEdit|3|178,60,25,21|in |10|tab 2|edit 1..63 at 10|text 0|key Threshold|range 1..63|scale 1|value 0|loaded
effect 53|TFxNoiseSurpDlg|Ruisonderdrukking|208x35|rows 3
TFxNoiseSurpDlg|Label1|0|8,8,44,13|in |Sterkte:|tab 0||text 50049 colon|key |range 0..0|scale 1|value 0|loaded
TFxNoiseSurpDlg|AmountBar|1|64,6,114,25|in ||tab 2|bar 1..100 at 80|text 0|key Amount|range 1..100|scale 1|value 0|loaded
TFxNoiseSurpDlg|AmountEdit|3|178,6,27,21|in |80|tab 1|edit 1..100 at 80|text 0|key Amount|range 1..100|scale 1|value 0|loaded
effect 54|TFxNoiseSurpSelDlg|Ruisonderdrukking (selectief)|208x93|rows 4
TFxNoiseSurpSelDlg|Label1|0|8,8,36,13|in |Effect:|tab 0||text 50195 colon|key |range 0..0|scale 1|value 0|loaded
TFxNoiseSurpSelDlg|AmountBar|1|0,22,174,25|in ||tab 2|bar 1..100 at 60|text 0|key Amount|range 1..100|scale 1|value 0|loaded
TFxNoiseSurpSelDlg|AmountEdit|3|174,22,27,21|in |60|tab 1|edit 1..100 at 60|text 0|key Amount|range 1..100|scale 1|value 0|loaded
TFxNoiseSurpSelDlg|HighBox|4|8,56,198,32|in |Zeer sterke correctie (zeer langzaam)|tab 3|check off|text 50003|key HQ|range 0..1|scale 1|value 0|loaded
effect 25|TFxDentBumpDlg|Deuk/bult|210x78|rows 5
TFxDentBumpDlg|Label1|0|4,6,22,13|in |Bult|tab 0||text 49292|key |range 0..0|scale 1|value 0|loaded
TFxDentBumpDlg|Label2|0|92,6,80,15|in |Deuk|tab 2||text 49368 right|key |range 0..0|scale 1|value 0|loaded
TFxDentBumpDlg|FaktorBar|1|0,24,174,25|in ||tab 3|bar -100..100 at 0|text 0|key Faktor|range -100..100|scale 1|value 0|loaded
TFxDentBumpDlg|FaktorEdit|3|176,24,33,21|in |0|tab 1|edit -100..100 at 0|text 0|key Faktor|range -100..100|scale 1|value 0|loaded every
TFxDentBumpDlg|HQBox|4|8,56,150,17|in |hoge kwaliteit|tab 4|check on|text 49578|key HQ|range 0..1|scale 1|value 0|loaded
effect 26|TFxTwirlDlg|Kromtrekken|208x59|rows 3
TFxTwirlDlg|Label1|0|4,8,87,13|in |Rotatie linksom|tab 0||text 49695|key |range 0..0|scale 1|value 0|loaded
TFxTwirlDlg|Label2|0|104,8,100,15|in |Rotatie rechts|tab 1||text 49947 right|key |range 0..0|scale 1|value 0|loaded
TFxTwirlDlg|FaktorBar|1|0,26,208,25|in ||tab 2|bar -500..500 at -20|text 0|key Factor|range -500..500|scale 1|value 0|loaded
effect 27|TFxConcentricWavesDlg|Concentrische golven|210x128|rows 7
TFxConcentricWavesDlg|Label1|0|8,8,62,13|in |Golflengte:|tab 0||text 50179 colon|key |range 0..0|scale 1|value 0|loaded
TFxConcentricWavesDlg|WaveBar|1|0,24,164,25|in ||tab 1|bar 1..100 at 20|text 0|key Wave|range 1..100|scale 1|value 0|loaded
TFxConcentricWavesDlg|WaveEdit|3|164,24,33,21|in |20|tab 3|edit 1..100 at 20|text 0|key Wave|range 1..100|scale 1|value 0|loaded every
TFxConcentricWavesDlg|Label2|0|8,56,61,13|in |Amplitude:|tab 2||text 49224 colon|key |range 0..0|scale 1|value 0|loaded
TFxConcentricWavesDlg|AmpBar|1|0,72,164,25|in ||tab 5|bar 1..100 at 10|text 0|key Amplitude|range 1..100|scale 1|value 0|loaded
TFxConcentricWavesDlg|AmpEdit|3|164,72,33,21|in |10|tab 4|edit 1..100 at 10|text 0|key Amplitude|range 1..100|scale 1|value 0|loaded every
TFxConcentricWavesDlg|HQBox|4|8,104,150,17|in |hoge kwaliteit|tab 6|check on|text 49578|key HQ|range 0..1|scale 1|value 0|loaded
effect 28|TFxPlanarWavesDlg|Gelijkmatige golven|208x289|rows 23
TFxPlanarWavesDlg|GroupBox1|9|4,2,200,112|in |Horizontale golven|tab 0||text 49591|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|Horizontal|0|8,20,38,13|in GroupBox1|Lengte|tab 0||text 49667|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzBar|1|62,16,105,25|in GroupBox1||tab 2|bar 0..100 at 30|text 0|key HWL|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzEdit|3|167,16,27,21|in GroupBox1|30|tab 1|edit 0..100 at 30|text 0|key HWL|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|Label2|0|8,52,61,13|in GroupBox1|Amplitude:|tab 4||text 49224 colon|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzABar|1|73,48,94,25|in GroupBox1||tab 6|bar 0..100 at 2|text 0|key HA|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzAEdit|3|167,48,27,21|in GroupBox1|2|tab 3|edit 0..100 at 2|text 0|key HA|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|Label5|0|8,84,26,13|in GroupBox1|Fase|tab 7||text 49889|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzOffsetBar|1|62,80,105,25|in GroupBox1||tab 8|bar 0..100 at 0|text 0|key HOffset|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|HorzOffsetEdit|3|167,80,27,21|in GroupBox1|0|tab 5|edit 0..100 at 0|text 0|key HOffset|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|GroupBox2|9|4,118,200,112|in |Verticale golven|tab 1||text 50153|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|Label1|0|8,20,38,13|in GroupBox2|Lengte|tab 0||text 49667|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertBar|1|62,16,105,25|in GroupBox2||tab 2|bar 0..100 at 30|text 0|key VWL|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertEdit|3|167,16,27,21|in GroupBox2|30|tab 1|edit 0..100 at 30|text 0|key VWL|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|Label3|0|8,52,57,13|in GroupBox2|Amplitude|tab 4||text 49224|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertABar|1|69,48,98,25|in GroupBox2||tab 6|bar 0..100 at 2|text 0|key VA|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertAEdit|3|167,48,27,21|in GroupBox2|2|tab 3|edit 0..100 at 2|text 0|key VA|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|Offset|0|8,84,26,13|in GroupBox2|Fase|tab 7||text 49889|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertOffsetBar|1|62,80,105,25|in GroupBox2||tab 8|bar 0..100 at 0|text 0|key VOffset|range 0..100|scale 1|value 0|loaded
TFxPlanarWavesDlg|VertOffsetEdit|3|167,80,27,21|in GroupBox2|0|tab 5|edit 0..100 at 0|text 0|key VOffset|range 0..100|scale 1|value 0|loaded every
TFxPlanarWavesDlg|Label4|0|4,241,92,15|in |Grens pixels:|tab 2||text 49930 right|key |range 0..0|scale 1|value 0|loaded
TFxPlanarWavesDlg|BorderPixels|5|100,237,104,19|in |Zwart|tab 3|combo 3 at 0|text 49999|key Border|range 0..2|scale 1|value 0|loaded
TFxPlanarWavesDlg|HQBox|4|8,266,150,17|in |hoge kwaliteit|tab 4|check on|text 49578|key HQ|range 0..1|scale 1|value 0|loaded
effect 55|TFxBarrelPinDlg|Bol-/Holvervorming|208x102|rows 6
TFxBarrelPinDlg|Label5|0|0,4,60,15|in |Effect:|tab 0||text 50195 colon right|key |range 0..0|scale 1|value 0|loaded
TFxBarrelPinDlg|HorzBar|1|0,20,166,25|in ||tab 2|bar -100..100 at 0|text 0|key Value|range -100..100|scale 1|value 0|loaded
TFxBarrelPinDlg|HorzEdit|3|168,20,33,21|in |0|tab 1|edit -100..100 at 0|text 0|key Value|range -100..100|scale 1|value 0|loaded every
TFxBarrelPinDlg|BorderBox|4|8,50,190,17|in |Randen vermijden|tab 3|check off|text 49928|key AvoidBorders|range 0..1|scale 1|value 0|loaded
TFxBarrelPinDlg|Label7|0|0,80,100,15|in |Achtergrond:|tab 4||text 49568 right|key |range 0..0|scale 1|value 0|loaded
TFxBarrelPinDlg|BackButton|10|108,74,33,25|in ||tab 5||text 0|key Color|range 0..16777215|scale 1|value 0|loaded reloadall
effect 50|TFxPerspectiveDlg|Perspectief|210x128|rows 7
TFxPerspectiveDlg|RBar|2|4,4,25,92|in ||tab 0|bar 0..45 at 15 vertical|text 0|key Depth|range 0..45|scale 1|value 0|loaded
TFxPerspectiveDlg|DepthEdit|3|26,98,33,21|in |15|tab 1|edit 0..45 at 15|text 0|key Depth|range 0..45|scale 1|value 0|loaded every
TFxPerspectiveDlg|Label1|0|62,100,6,13|in |°|tab 2||text 0|key |range 0..0|scale 1|value 0|loaded
TFxPerspectiveDlg|FrontRadio|7|64,10,140,17|in |naar voren|tab 3|radio on|text 49778|key ToFront|range 0..1|scale 1|value 1|loaded
TFxPerspectiveDlg|BackRadio|7|64,32,140,17|in |naar achteren|tab 4|radio off|text 49774|key ToFront|range 0..1|scale 1|value 0|loaded
TFxPerspectiveDlg|Label7|0|64,70,80,15|in |Achtergrond:|tab 5||text 49568 right|key |range 0..0|scale 1|value 0|loaded
TFxPerspectiveDlg|BackButton|10|150,64,33,25|in ||tab 6||text 0|key BackgroundColor|range -2147483648..2147483647|scale 1|value 255|loaded
effect 56|TFxChromAbberDlg|Kleurafwijking|208x60|rows 3
TFxChromAbberDlg|Label1|0|8,12,36,13|in |Effect:|tab 0||text 50195 colon|key |range 0..0|scale 1|value 0|loaded
TFxChromAbberDlg|ValBar|1|0,32,208,25|in ||tab 2|bar -100..100 at 0|text 0|key Value|range -100..100|scale 1|value 0|loaded
TFxChromAbberDlg|ValEdit|3|166,8,31,21|in |0|tab 1|edit -100..100 at 0|text 0|key Value|range -100..100|scale 1|value 0|loaded every
effect 37|TFxFlipPageDlg|Omdraaien|210x222|rows 20
TFxFlipPageDlg|Label3|0|8,8,32,13|in |Hoek:|tab 0||text 49419|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|LTButton|8|60,4,23,22|in ||tab -1|speed 1 up|text 0|key Edge|range 0..3|scale 1|value 2|loaded
TFxFlipPageDlg|RTButton|8|84,4,23,22|in ||tab -1|speed 1 down|text 0|key Edge|range 0..3|scale 1|value 0|loaded
TFxFlipPageDlg|LBButton|8|60,27,23,22|in ||tab -1|speed 1 up|text 0|key Edge|range 0..3|scale 1|value 3|loaded
TFxFlipPageDlg|RBButton|8|84,27,23,22|in ||tab -1|speed 1 up|text 0|key Edge|range 0..3|scale 1|value 1|loaded
TFxFlipPageDlg|Label4|0|120,4,49,13|in |Richting:|tab 1||text 49956 colon|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|HorzRadio|7|120,20,88,17|in |Horizontaal|tab 2|radio on|text 49582|key Vertical|range 0..1|scale 1|value 0|loaded
TFxFlipPageDlg|VertRadio|7|120,38,88,17|in |Verticaal|tab 3|radio off|text 50144|key Vertical|range 0..1|scale 1|value 1|loaded
TFxFlipPageDlg|Label5|0|8,72,49,13|in |Breedte:|tab 6||text 49341 colon|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|HorzBar|1|0,92,158,25|in ||tab 7|bar 1..100 at 100|text 0|key Width|range 1..100|scale 1|value 0|loaded
TFxFlipPageDlg|WidthEdit|3|160,92,33,21|in |100|tab 4|edit 1..100 at 100|text 0|key Width|range 1..100|scale 1|value 0|follows every
TFxFlipPageDlg|Label1|0|196,95,10,13|in |%|tab 8||text 0|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|Label6|0|8,118,44,13|in |Hoogte:|tab 9||text 49579 colon|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|VertBar|1|0,136,158,25|in ||tab 10|bar 1..100 at 100|text 0|key Height|range 1..100|scale 1|value 0|loaded
TFxFlipPageDlg|HeightEdit|3|160,136,33,21|in |100|tab 5|edit 1..100 at 100|text 0|key Height|range 1..100|scale 1|value 0|follows every
TFxFlipPageDlg|Label2|0|196,139,10,13|in |%|tab 11||text 0|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|Label7|0|0,172,100,15|in |Achtergrond:|tab 12||text 49568 right|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|BackButton|10|108,166,33,25|in ||tab 13||text 0|key BackgroundColor|range 0..16777215|scale 1|value 0|loaded reloadall
TFxFlipPageDlg|Label8|0|0,200,100,15|in |Achterkant:|tab 14||text 49970 colon right|key |range 0..0|scale 1|value 0|loaded
TFxFlipPageDlg|PaperButton|10|108,194,33,25|in ||tab 15||text 0|key PaperColor|range 0..16777215|scale 1|value 0|loaded reloadall
effect 29|TFxEdgesDlg|Randen zoeken|210x162|rows 10
TFxEdgesDlg|Konturen|4|8,4,150,17|in |Contouren|tab 0|check off|text 49647|key Contour|range 0..1|scale 1|value 0|loaded
TFxEdgesDlg|Label1|0|8,24,111,13|in |horizontale randen:|tab 1||text 49589|key |range 0..0|scale 1|value 0|loaded
TFxEdgesDlg|VertBar|1|0,40,177,25|in ||tab 2|bar 0..7 at 3|text 0|key Y|range 0..7|scale 1|value 0|loaded
TFxEdgesDlg|VertEdit|3|178,40,25,21|in |3|tab 4|edit 0..7 at 3|text 0|key Y|range 0..7|scale 1|value 0|loaded every
TFxEdgesDlg|Label2|0|8,68,97,13|in |verticale randen:|tab 3||text 50151|key |range 0..0|scale 1|value 0|loaded
TFxEdgesDlg|HorzBar|1|0,84,177,25|in ||tab 7|bar 0..7 at 3|text 0|key X|range 0..7|scale 1|value 0|loaded
TFxEdgesDlg|HorzEdit|3|178,84,25,21|in |3|tab 5|edit 0..7 at 3|text 0|key X|range 0..7|scale 1|value 0|loaded every
TFxEdgesDlg|Label3|0|8,112,59,13|in |Intensiteit:|tab 8||text 49611|key |range 0..0|scale 1|value 0|loaded
TFxEdgesDlg|IntensBar|1|0,128,176,25|in ||tab 9|bar 0..100 at 80|text 0|key Intensity|range 0..100|scale 1|value 0|loaded
TFxEdgesDlg|IntensEdit|3|176,128,27,21|in |80|tab 6|edit 0..100 at 80|text 0|key Intensity|range 0..100|scale 1|value 0|loaded every
effect 31|TFxReliefDlg|Reliëf|211x166|rows 8
TFxReliefDlg|DistLabel|0|8,0,40,13|in |Diepte:|tab 0||text 50078 colon|key |range 0..0|scale 1|value 0|loaded
TFxReliefDlg|DistBar|1|0,16,176,24|in ||tab 1|bar 1..20 at 2|text 0|key Distance|range 1..20|scale 1|value 0|loaded
TFxReliefDlg|DistEdit|3|176,16,25,21|in |2|tab 3|edit 1..20 at 2|text 0|key Distance|range 1..20|scale 1|value 0|loaded every
TFxReliefDlg|DirLabel|0|8,40,49,13|in |Richting:|tab 2||text 49956 colon|key |range 0..0|scale 1|value 0|loaded
TFxReliefDlg|DirBar|1|0,56,174,25|in ||tab 5|bar 0..359 at 0|text 0|key Direction|range 0..359|scale 1|value 0|loaded
TFxReliefDlg|DirEdit|3|174,56,27,21|in |0|tab 4|edit 0..359 at 0|text 0|key Direction|range 0..359|scale 1|value 0|loaded every
TFxReliefDlg|DegLabel|0|203,58,6,13|in |°|tab 6||text 49152|key |range 0..0|scale 1|value 0|loaded
TFxReliefDlg|ModeGroup|6|4,84,203,78|in ||tab 7|group 3 at 0|text 49627|key Mode|range 0..2|scale 1|value 0|loaded
effect 46|TFxEmbossDlg|Bosseleren|204x347|rows 27
TFxEmbossDlg|LightBox|9|4,0,196,196|in |Licht|tab 0||text 49678|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|Label2|0|8,18,49,13|in LightBox|Richting:|tab 0||text 49956 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|DirEdit|3|16,40,29,21|in LightBox|0|tab 3|edit 0..360 at 0|text 0|key Direction|range 0..360|scale 100|value 0|loaded every
TFxEmbossDlg|Label11|0|47,43,6,13|in LightBox|°|tab 2||text 0|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|DirDial|12|64,24,39,39|in LightBox||tab 4|dial at 0|text 0|key Direction|range 0..36000|scale 1|value 0|loaded
TFxEmbossDlg|Label3|0|112,18,58,13|in LightBox|Lichtkleur:|tab 6||text 49680 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|ColorButton|10|112,38,33,25|in LightBox||tab 8||text 0|key Color|range 0..16777215|scale 1|value 0|loaded
TFxEmbossDlg|Label6|0|8,64,85,13|in LightBox|Lichtintensiteit:|tab 9||text 49682 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|EnvBar|1|4,80,150,24|in LightBox||tab 10|bar 1..100 at 50|text 0|key EnvLight|range 1..100|scale 1|value 0|loaded
TFxEmbossDlg|EnvEdit|3|156,80,29,21|in LightBox|50|tab 1|edit 0..100 at 50|text 0|key EnvLight|range 0..100|scale 1|value 0|loaded every
TFxEmbossDlg|Label4|0|8,104,53,13|in LightBox|Schijnsel:|tab 11||text 49536|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|GlanzBar|1|4,120,150,24|in LightBox||tab 12|bar 0..300 at 100|text 0|key Glanz|range 0..300|scale 1|value 0|loaded
TFxEmbossDlg|GlanzEdit|3|156,120,29,21|in LightBox|100|tab 5|edit 0..300 at 100|text 0|key Glanz|range 0..300|scale 1|value 0|follows every
TFxEmbossDlg|Label9|0|8,144,64,13|in LightBox|Invalshoek:|tab 13||text 49433 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|InclBar|1|4,160,150,25|in LightBox||tab 14|bar 0..90 at 0|text 0|key Inclination|range 0..90|scale 1|value 0|loaded
TFxEmbossDlg|InclEdit|3|156,160,29,21|in LightBox|0|tab 7|edit 0..90 at 0|text 0|key Inclination|range 0..90|scale 1|value 0|loaded every
TFxEmbossDlg|Label12|0|187,163,6,13|in LightBox|°|tab 15||text 0|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|PropBox|9|4,200,196,146|in |Eigenschappen|tab 1||text 49445|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|Label5|0|8,16,40,13|in PropBox|Diepte:|tab 0||text 50078 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|DepthBar|1|4,32,150,25|in PropBox||tab 2|bar 1..100 at 75|text 0|key Depth|range 1..100|scale 1|value 0|loaded
TFxEmbossDlg|DepthEdit|3|156,32,29,21|in PropBox|75|tab 1|edit 1..100 at 75|text 0|key Depth|range 1..100|scale 1|value 0|follows every
TFxEmbossDlg|Label8|0|8,58,53,13|in PropBox|Vloeiend:|tab 4||text 49538 colon|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|SmoothBar|1|4,74,150,25|in PropBox||tab 6|bar 0..100 at 100|text 0|key Smooth|range 0..100|scale 1|value 0|loaded
TFxEmbossDlg|SmoothEdit|3|156,74,29,21|in PropBox|100|tab 3|edit 0..100 at 100|text 0|key Smooth|range 0..100|scale 1|value 0|follows every
TFxEmbossDlg|Label1|0|8,102,49,13|in PropBox|Reflectie|tab 7||text 50316|key |range 0..0|scale 1|value 0|loaded
TFxEmbossDlg|MetalBar|1|4,118,150,25|in PropBox||tab 8|bar 0..255 at 0|text 0|key Metal|range 0..255|scale 1|value 0|loaded
TFxEmbossDlg|MetalEdit|3|156,118,29,21|in PropBox|0|tab 5|edit 0..255 at 0|text 0|key Metal|range 0..255|scale 1|value 0|follows every
effect 44|TFxBumpMapDlg|Bumpmap|195x381|rows 20
TFxBumpMapDlg|PositionBox|9|4,0,187,150|in |Positie|tab 0||text 49908|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|VertBar|2|8,20,25,110|in PositionBox||tab 0|bar 0..100 at 50 vertical|text 0|key VertPos|range 0..100|scale 1|value 0|loaded
TFxBumpMapDlg|Label1|0|36,22,35,13|in PositionBox|boven|tab 1||text 49813|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|Label2|0|36,116,33,13|in PositionBox|onder|tab 2||text 50116|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|Memo1|11|60,40,120,34|in PositionBox|Positie van de\r\nlichtbron|tab 3||text 49909|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|Label3|0|72,94,25,13|in PositionBox|links|tab 4||text 49688|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|Label4|0|120,94,60,15|in PositionBox|rechts|tab 5||text 49942 right|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|HorzBar|1|73,112,112,25|in PositionBox||tab 6|bar 0..100 at 50|text 0|key HorzPos|range 0..100|scale 1|value 0|loaded
TFxBumpMapDlg|PropBox|9|4,154,187,188|in |Eigenschappen|tab 1||text 49445|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|Label5|0|8,16,83,13|in PropBox|Bundelbreedte|tab 0||text 49343|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|WidthBar|1|4,30,178,25|in PropBox||tab 1|bar 1..100 at 90|text 0|key LightWidth|range 1..100|scale 1|value 0|loaded
TFxBumpMapDlg|Label6|0|8,58,78,13|in PropBox|Bundelhoogte|tab 2||text 49581|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|HeightBar|1|4,72,178,25|in PropBox||tab 3|bar 1..100 at 90|text 0|key LightHeight|range 1..100|scale 1|value 0|loaded
TFxBumpMapDlg|Label7|0|8,100,69,13|in PropBox|Oneffenheid|tab 4||text 50109|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|RoughBar|1|4,114,178,25|in PropBox||tab 5|bar 1..100 at 20|text 0|key Roughness|range 1..100|scale 1|value 0|loaded
TFxBumpMapDlg|Label8|0|8,142,55,13|in PropBox|Intensiteit|tab 6||text 49608|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|IntensBar|1|4,156,178,25|in PropBox||tab 7|bar 1..100 at 30|text 0|key Intensity|range 1..100|scale 1|value 0|loaded
TFxBumpMapDlg|MetallicBox|4|8,352,80,17|in |Metallic|tab 2|check on|text 49746|key Metallic|range 0..1|scale 1|value 0|loaded
TFxBumpMapDlg|Lichtfarbe|0|88,354,58,15|in |Lichtkleur|tab 3||text 49680 right|key |range 0..0|scale 1|value 0|loaded
TFxBumpMapDlg|ColorButton|10|152,348,33,25|in ||tab 4||text 0|key Color|range 0..16777215|scale 1|value 0|loaded
)fixture";
