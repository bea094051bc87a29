// The colour-adjustment and levels panels' controls and reactions as they stood when every
// control was placed by hand (see ColorPanelRows_test.cpp for the fields of a line).
#pragma once

// Raw text: a note between these lines would become data. Actions start from the panel's defaults,
// not from the line above: after "bar to 85" a right key gives 2, one line step from 0. Typing
// counts per changed value: 9999 gives 9, 99 and 255, the fourth digit changes nothing, so +3.
// "shown" lists only controls that ended up different, and stays empty when 9999 leaves InHiEdit
// at 255. The levels gamma bar is logarithmic, 10 to the power (position - 100) / 100: 134 gives
// 2.18776, and a typed 1.37 puts the bar at 114.
inline constexpr const char* kColorPanelRowsFixture = R"fixture(
panel brightness/contrast|TFxBrightContrastDlg|Helderheid/contrast|208x138|controls 9|named 9
0|Label1|TLabel|4,4,65,13|in panel|'Helderheid:'|tab 0|
1|BrightBar|TTrackBar|0,20,164,25|in panel|''|tab 1 stop|bar -255..255 at 0 ticks 1/32 page 2 line 2
2|BrightEdit|TIntEdit|164,20,33,21|in panel|'0'|tab 2 stop|int -255..255 at 0 '0'
3|Label2|TLabel|4,48,52,13|in panel|'Contrast:'|tab 3|
4|ContrastBar|TTrackBar|0,64,164,25|in panel|''|tab 4 stop|bar -128..127 at 0 ticks 1/16 page 2 line 1
5|ContrastEdit|TIntEdit|164,64,33,21|in panel|'0'|tab 5 stop|int -128..127 at 0 '0'
6|Label3|TLabel|4,92,49,13|in panel|'Gamma:'|tab 6|
7|GammaBar|TTrackBar|0,108,164,25|in panel|''|tab 7 stop|bar 25..250 at 100 ticks 1/10 page 2 line 1
8|GammaEdit|TFloatEdit|164,108,33,21|in panel|'1.00'|tab 8 stop|float 0.25..2.5 at 1 '1.00'
  1 BrightBar bar to 85|notices +1|contrast 0 brightness 85 gamma 1|shown 1:bar -255..255 at 85 ticks 1/32 page 2 line 2 2:int -255..255 at 85 '85'
  1 BrightBar bar key right|notices +1|contrast 0 brightness 2 gamma 1|shown 1:bar -255..255 at 2 ticks 1/32 page 2 line 2 2:int -255..255 at 2 '2'
  2 BrightEdit type 37|notices +2|contrast 0 brightness 37 gamma 1|shown 1:bar -255..255 at 37 ticks 1/32 page 2 line 2 2:int -255..255 at 37 '37'
  2 BrightEdit type -9999|notices +3|contrast 0 brightness -255 gamma 1|shown 1:bar -255..255 at -255 ticks 1/32 page 2 line 2 2:int -255..255 at -255 '-255'
  2 BrightEdit type 9999|notices +3|contrast 0 brightness 255 gamma 1|shown 1:bar -255..255 at 255 ticks 1/32 page 2 line 2 2:int -255..255 at 255 '255'
  2 BrightEdit type abc|notices +0|contrast 0 brightness 0 gamma 1|shown
  4 ContrastBar bar to 42|notices +1|contrast 42 brightness 0 gamma 1|shown 4:bar -128..127 at 42 ticks 1/16 page 2 line 1 5:int -128..127 at 42 '42'
  4 ContrastBar bar key right|notices +1|contrast 1 brightness 0 gamma 1|shown 4:bar -128..127 at 1 ticks 1/16 page 2 line 1 5:int -128..127 at 1 '1'
  5 ContrastEdit type 37|notices +2|contrast 37 brightness 0 gamma 1|shown 4:bar -128..127 at 37 ticks 1/16 page 2 line 1 5:int -128..127 at 37 '37'
  5 ContrastEdit type -9999|notices +3|contrast -128 brightness 0 gamma 1|shown 4:bar -128..127 at -128 ticks 1/16 page 2 line 1 5:int -128..127 at -128 '-128'
  5 ContrastEdit type 9999|notices +3|contrast 127 brightness 0 gamma 1|shown 4:bar -128..127 at 127 ticks 1/16 page 2 line 1 5:int -128..127 at 127 '127'
  5 ContrastEdit type abc|notices +0|contrast 0 brightness 0 gamma 1|shown
  7 GammaBar bar to 175|notices +1|contrast 0 brightness 0 gamma 1.75|shown 7:bar 25..250 at 175 ticks 1/10 page 2 line 1 8:float 0.25..2.5 at 1.75 '1.75'
  7 GammaBar bar key right|notices +1|contrast 0 brightness 0 gamma 1.01|shown 7:bar 25..250 at 101 ticks 1/10 page 2 line 1 8:float 0.25..2.5 at 1.01 '1.01'
  8 GammaEdit type 1.37|notices +3|contrast 0 brightness 0 gamma 1.3701|shown 7:bar 25..250 at 137 ticks 1/10 page 2 line 1 8:float 0.25..2.5 at 1.37 '1.37'
  8 GammaEdit type 99|notices +1|contrast 0 brightness 0 gamma 2.5|shown 7:bar 25..250 at 250 ticks 1/10 page 2 line 1 8:float 0.25..2.5 at 2.5 '2.50'
  8 GammaEdit type abc|notices +1|contrast 0 brightness 0 gamma 1.0001|shown
  reload|notices +0|contrast 0 brightness 0 gamma 1
panel rgb|TFxRGBDlg|Rood/Groen/Blauw|211x127|controls 9|named 9
0|channels[0].label|TLabel|4,1,33,13|in panel|'Rood:'|tab 0|
1|channels[0].bar|TTrackBar|0,16,169,25|in panel|''|tab 1 stop|bar -255..255 at 0 ticks 1/32 page 16 line 1
2|channels[0].edit|TIntEdit|169,16,33,21|in panel|'0'|tab 2 stop|int -255..255 at 0 '0'
3|channels[1].label|TLabel|4,41,39,13|in panel|'Groen:'|tab 3|
4|channels[1].bar|TTrackBar|0,56,169,25|in panel|''|tab 4 stop|bar -255..255 at 0 ticks 1/32 page 16 line 1
5|channels[1].edit|TIntEdit|169,56,33,21|in panel|'0'|tab 5 stop|int -255..255 at 0 '0'
6|channels[2].label|TLabel|4,81,38,13|in panel|'Blauw:'|tab 6|
7|channels[2].bar|TTrackBar|0,96,169,25|in panel|''|tab 7 stop|bar -255..255 at 0 ticks 1/32 page 16 line 1
8|channels[2].edit|TIntEdit|169,96,33,21|in panel|'0'|tab 8 stop|int -255..255 at 0 '0'
  1 channels[0].bar bar to 85|notices +1|red 85 green 0 blue 0|shown 1:bar -255..255 at 85 ticks 1/32 page 16 line 1 2:int -255..255 at 85 '85'
  1 channels[0].bar bar key right|notices +1|red 1 green 0 blue 0|shown 1:bar -255..255 at 1 ticks 1/32 page 16 line 1 2:int -255..255 at 1 '1'
  2 channels[0].edit type 37|notices +2|red 37 green 0 blue 0|shown 1:bar -255..255 at 37 ticks 1/32 page 16 line 1 2:int -255..255 at 37 '37'
  2 channels[0].edit type -9999|notices +3|red -255 green 0 blue 0|shown 1:bar -255..255 at -255 ticks 1/32 page 16 line 1 2:int -255..255 at -255 '-255'
  2 channels[0].edit type 9999|notices +3|red 255 green 0 blue 0|shown 1:bar -255..255 at 255 ticks 1/32 page 16 line 1 2:int -255..255 at 255 '255'
  2 channels[0].edit type abc|notices +0|red 0 green 0 blue 0|shown
  4 channels[1].bar bar to 85|notices +1|red 0 green 85 blue 0|shown 4:bar -255..255 at 85 ticks 1/32 page 16 line 1 5:int -255..255 at 85 '85'
  4 channels[1].bar bar key right|notices +1|red 0 green 1 blue 0|shown 4:bar -255..255 at 1 ticks 1/32 page 16 line 1 5:int -255..255 at 1 '1'
  5 channels[1].edit type 37|notices +2|red 0 green 37 blue 0|shown 4:bar -255..255 at 37 ticks 1/32 page 16 line 1 5:int -255..255 at 37 '37'
  5 channels[1].edit type -9999|notices +3|red 0 green -255 blue 0|shown 4:bar -255..255 at -255 ticks 1/32 page 16 line 1 5:int -255..255 at -255 '-255'
  5 channels[1].edit type 9999|notices +3|red 0 green 255 blue 0|shown 4:bar -255..255 at 255 ticks 1/32 page 16 line 1 5:int -255..255 at 255 '255'
  5 channels[1].edit type abc|notices +0|red 0 green 0 blue 0|shown
  7 channels[2].bar bar to 85|notices +1|red 0 green 0 blue 85|shown 7:bar -255..255 at 85 ticks 1/32 page 16 line 1 8:int -255..255 at 85 '85'
  7 channels[2].bar bar key right|notices +1|red 0 green 0 blue 1|shown 7:bar -255..255 at 1 ticks 1/32 page 16 line 1 8:int -255..255 at 1 '1'
  8 channels[2].edit type 37|notices +2|red 0 green 0 blue 37|shown 7:bar -255..255 at 37 ticks 1/32 page 16 line 1 8:int -255..255 at 37 '37'
  8 channels[2].edit type -9999|notices +3|red 0 green 0 blue -255|shown 7:bar -255..255 at -255 ticks 1/32 page 16 line 1 8:int -255..255 at -255 '-255'
  8 channels[2].edit type 9999|notices +3|red 0 green 0 blue 255|shown 7:bar -255..255 at 255 ticks 1/32 page 16 line 1 8:int -255..255 at 255 '255'
  8 channels[2].edit type abc|notices +0|red 0 green 0 blue 0|shown
  reload|notices +0|red 0 green 0 blue 0
panel hsb|TFxHSBDlg|Schaduw/intensiteit/helderheid|210x133|controls 9|named 9
0|channels[0].label|TLabel|4,6,86,13|in panel|'Kleur schaduw:'|tab 0|
1|channels[0].bar|TTrackBar|2,22,166,25|in panel|''|tab 1 stop|bar 0..360 at 0 ticks 1/30 page 2 line 1
2|channels[0].edit|TIntEdit|168,20,33,21|in panel|'0'|tab 2 stop|int 0..360 at 0 '0'
3|channels[1].label|TLabel|4,50,59,13|in panel|'Intensiteit:'|tab 3|
4|channels[1].bar|TTrackBar|2,66,166,24|in panel|''|tab 4 stop|bar -100..100 at 0 ticks 1/10 page 2 line 1
5|channels[1].edit|TIntEdit|168,64,33,21|in panel|'0'|tab 5 stop|int -100..100 at 0 '0'
6|channels[2].label|TLabel|4,90,65,13|in panel|'Helderheid:'|tab 6|
7|channels[2].bar|TTrackBar|2,106,166,25|in panel|''|tab 7 stop|bar -100..100 at 0 ticks 1/10 page 2 line 1
8|channels[2].edit|TIntEdit|168,104,33,21|in panel|'0'|tab 8 stop|int -100..100 at 0 '0'
  1 channels[0].bar bar to 240|notices +1|hue 240 saturation 0 brightness 0|shown 1:bar 0..360 at 240 ticks 1/30 page 2 line 1 2:int 0..360 at 240 '240'
  1 channels[0].bar bar key right|notices +1|hue 1 saturation 0 brightness 0|shown 1:bar 0..360 at 1 ticks 1/30 page 2 line 1 2:int 0..360 at 1 '1'
  2 channels[0].edit type 37|notices +2|hue 37 saturation 0 brightness 0|shown 1:bar 0..360 at 37 ticks 1/30 page 2 line 1 2:int 0..360 at 37 '37'
  2 channels[0].edit type -9999|notices +2|hue 360 saturation 0 brightness 0|shown 1:bar 0..360 at 360 ticks 1/30 page 2 line 1 2:int 0..360 at 360 '360'
  2 channels[0].edit type 9999|notices +3|hue 360 saturation 0 brightness 0|shown 1:bar 0..360 at 360 ticks 1/30 page 2 line 1 2:int 0..360 at 360 '360'
  2 channels[0].edit type abc|notices +0|hue 0 saturation 0 brightness 0|shown
  4 channels[1].bar bar to 34|notices +1|hue 0 saturation 34 brightness 0|shown 4:bar -100..100 at 34 ticks 1/10 page 2 line 1 5:int -100..100 at 34 '34'
  4 channels[1].bar bar key right|notices +1|hue 0 saturation 1 brightness 0|shown 4:bar -100..100 at 1 ticks 1/10 page 2 line 1 5:int -100..100 at 1 '1'
  5 channels[1].edit type 37|notices +2|hue 0 saturation 37 brightness 0|shown 4:bar -100..100 at 37 ticks 1/10 page 2 line 1 5:int -100..100 at 37 '37'
  5 channels[1].edit type -9999|notices +3|hue 0 saturation -100 brightness 0|shown 4:bar -100..100 at -100 ticks 1/10 page 2 line 1 5:int -100..100 at -100 '-100'
  5 channels[1].edit type 9999|notices +3|hue 0 saturation 100 brightness 0|shown 4:bar -100..100 at 100 ticks 1/10 page 2 line 1 5:int -100..100 at 100 '100'
  5 channels[1].edit type abc|notices +0|hue 0 saturation 0 brightness 0|shown
  7 channels[2].bar bar to 34|notices +1|hue 0 saturation 0 brightness 34|shown 7:bar -100..100 at 34 ticks 1/10 page 2 line 1 8:int -100..100 at 34 '34'
  7 channels[2].bar bar key right|notices +1|hue 0 saturation 0 brightness 1|shown 7:bar -100..100 at 1 ticks 1/10 page 2 line 1 8:int -100..100 at 1 '1'
  8 channels[2].edit type 37|notices +2|hue 0 saturation 0 brightness 37|shown 7:bar -100..100 at 37 ticks 1/10 page 2 line 1 8:int -100..100 at 37 '37'
  8 channels[2].edit type -9999|notices +3|hue 0 saturation 0 brightness -100|shown 7:bar -100..100 at -100 ticks 1/10 page 2 line 1 8:int -100..100 at -100 '-100'
  8 channels[2].edit type 9999|notices +3|hue 0 saturation 0 brightness 100|shown 7:bar -100..100 at 100 ticks 1/10 page 2 line 1 8:int -100..100 at 100 '100'
  8 channels[2].edit type abc|notices +0|hue 0 saturation 0 brightness 0|shown
  reload|notices +0|hue 0 saturation 0 brightness 0
panel gamma|TFxGammaDlg|Gammacorrectie|208x167|controls 10|named 10
0|labels[0]|TLabel|4,4,33,13|in panel|'Rood:'|tab 0|
1|bars[0]|TTrackBar|0,20,168,25|in panel|''|tab 1 stop|bar 25..700 at 100 ticks 1/25 page 10 line 1
2|edits[0]|TFloatEdit|168,20,33,21|in panel|'1.00'|tab 2 stop|float 0.25..7 at 1 '1.00'
3|labels[1]|TLabel|4,52,39,13|in panel|'Groen:'|tab 3|
4|bars[1]|TTrackBar|0,68,168,25|in panel|''|tab 4 stop|bar 25..700 at 100 ticks 1/25 page 10 line 1
5|edits[1]|TFloatEdit|168,68,33,21|in panel|'1.00'|tab 5 stop|float 0.25..7 at 1 '1.00'
6|labels[2]|TLabel|4,100,38,13|in panel|'Blauw:'|tab 6|
7|bars[2]|TTrackBar|0,116,168,25|in panel|''|tab 7 stop|bar 25..700 at 100 ticks 1/25 page 10 line 1
8|edits[2]|TFloatEdit|168,116,33,21|in panel|'1.00'|tab 8 stop|float 0.25..7 at 1 '1.00'
9|Channels|TCheckBox|8,144,185,17|in panel|'Kanalen verbinden'|tab 9|check on
  1 bars[0] bar to 475|notices +1|red 4.75 green 4.75 blue 4.75 bind 1|shown 1:bar 25..700 at 475 ticks 1/25 page 10 line 1 2:float 0.25..7 at 4.75 '4.75' 4:bar 25..700 at 475 ticks 1/25 page 10 line 1 5:float 0.25..7 at 4.75 '4.75' 7:bar 25..700 at 475 ticks 1/25 page 10 line 1 8:float 0.25..7 at 4.75 '4.75'
  1 bars[0] bar key right|notices +1|red 1.01 green 1.01 blue 1.01 bind 1|shown 1:bar 25..700 at 101 ticks 1/25 page 10 line 1 2:float 0.25..7 at 1.01 '1.01' 5:float 0.25..7 at 1.01 '1.01' 8:float 0.25..7 at 1.01 '1.01'
  2 edits[0] type 1.37|notices +2|red 1.37 green 1.37 blue 1.37 bind 1|shown 1:bar 25..700 at 137 ticks 1/25 page 10 line 1 2:float 0.25..7 at 1.37 '1.37' 4:bar 25..700 at 137 ticks 1/25 page 10 line 1 5:float 0.25..7 at 1.37 '1.37' 7:bar 25..700 at 137 ticks 1/25 page 10 line 1 8:float 0.25..7 at 1.37 '1.37'
  2 edits[0] type 99|notices +1|red 7 green 7 blue 7 bind 1|shown 1:bar 25..700 at 700 ticks 1/25 page 10 line 1 2:float 0.25..7 at 7 '7.00' 4:bar 25..700 at 700 ticks 1/25 page 10 line 1 5:float 0.25..7 at 7 '7.00' 7:bar 25..700 at 700 ticks 1/25 page 10 line 1 8:float 0.25..7 at 7 '7.00'
  2 edits[0] type abc|notices +0|red 1 green 1 blue 1 bind 1|shown
  4 bars[1] bar to 475|notices +1|red 4.75 green 4.75 blue 4.75 bind 1|shown 1:bar 25..700 at 475 ticks 1/25 page 10 line 1 2:float 0.25..7 at 4.75 '4.75' 4:bar 25..700 at 475 ticks 1/25 page 10 line 1 5:float 0.25..7 at 4.75 '4.75' 7:bar 25..700 at 475 ticks 1/25 page 10 line 1 8:float 0.25..7 at 4.75 '4.75'
  4 bars[1] bar key right|notices +1|red 1.01 green 1.01 blue 1.01 bind 1|shown 2:float 0.25..7 at 1.01 '1.01' 4:bar 25..700 at 101 ticks 1/25 page 10 line 1 5:float 0.25..7 at 1.01 '1.01' 8:float 0.25..7 at 1.01 '1.01'
  5 edits[1] type 1.37|notices +2|red 1.37 green 1.37 blue 1.37 bind 1|shown 1:bar 25..700 at 137 ticks 1/25 page 10 line 1 2:float 0.25..7 at 1.37 '1.37' 4:bar 25..700 at 137 ticks 1/25 page 10 line 1 5:float 0.25..7 at 1.37 '1.37' 7:bar 25..700 at 137 ticks 1/25 page 10 line 1 8:float 0.25..7 at 1.37 '1.37'
  5 edits[1] type 99|notices +1|red 7 green 7 blue 7 bind 1|shown 1:bar 25..700 at 700 ticks 1/25 page 10 line 1 2:float 0.25..7 at 7 '7.00' 4:bar 25..700 at 700 ticks 1/25 page 10 line 1 5:float 0.25..7 at 7 '7.00' 7:bar 25..700 at 700 ticks 1/25 page 10 line 1 8:float 0.25..7 at 7 '7.00'
  5 edits[1] type abc|notices +0|red 1 green 1 blue 1 bind 1|shown
  7 bars[2] bar to 475|notices +1|red 4.75 green 4.75 blue 4.75 bind 1|shown 1:bar 25..700 at 475 ticks 1/25 page 10 line 1 2:float 0.25..7 at 4.75 '4.75' 4:bar 25..700 at 475 ticks 1/25 page 10 line 1 5:float 0.25..7 at 4.75 '4.75' 7:bar 25..700 at 475 ticks 1/25 page 10 line 1 8:float 0.25..7 at 4.75 '4.75'
  7 bars[2] bar key right|notices +1|red 1.01 green 1.01 blue 1.01 bind 1|shown 2:float 0.25..7 at 1.01 '1.01' 5:float 0.25..7 at 1.01 '1.01' 7:bar 25..700 at 101 ticks 1/25 page 10 line 1 8:float 0.25..7 at 1.01 '1.01'
  8 edits[2] type 1.37|notices +2|red 1.37 green 1.37 blue 1.37 bind 1|shown 1:bar 25..700 at 137 ticks 1/25 page 10 line 1 2:float 0.25..7 at 1.37 '1.37' 4:bar 25..700 at 137 ticks 1/25 page 10 line 1 5:float 0.25..7 at 1.37 '1.37' 7:bar 25..700 at 137 ticks 1/25 page 10 line 1 8:float 0.25..7 at 1.37 '1.37'
  8 edits[2] type 99|notices +1|red 7 green 7 blue 7 bind 1|shown 1:bar 25..700 at 700 ticks 1/25 page 10 line 1 2:float 0.25..7 at 7 '7.00' 4:bar 25..700 at 700 ticks 1/25 page 10 line 1 5:float 0.25..7 at 7 '7.00' 7:bar 25..700 at 700 ticks 1/25 page 10 line 1 8:float 0.25..7 at 7 '7.00'
  8 edits[2] type abc|notices +0|red 1 green 1 blue 1 bind 1|shown
  9 Channels click|notices +0|red 1 green 1 blue 1 bind 0|shown 9:check off
  reload|notices +0|red 1 green 1 blue 1 bind 1
panel levels|TFxLevelBalanceDlg|Compensatielaag|208x261|controls 20|named 20
0|Label1|TLabel|12,12,42,13|in panel|'Kanaal:'|tab 0|
1|Label2|TLabel|60,52,84,13|in panel|'Waarde invoer'|tab 3|
2|Label3|TLabel|60,188,83,13|in panel|'Uitvoerwaarde'|tab 11|
3|GammaLabel|TLabel|16,216,49,13|in panel|'Gamma:'|tab 16|
4|Channel|TComboBox|58,8,73,19|in panel|'Grijs'|tab 1 stop|combo 4 at 0 'Grijs' [Grijs] [Rood] [Groen] [Blauw]
5|Bevel1|TBevel|10,32,273,7|in panel|''|tab -1|
6|InLowEdit|TIntEdit|8,48,33,21|in panel|'0'|tab 4 stop|int 0..255 at 0 '0'
7|InLowEditA|TUpDown|41,48,17,21|in panel|''|tab 5|updown 0..255 at 0
8|InHiEdit|TIntEdit|152,48,33,21|in panel|'255'|tab 6 stop|int 0..255 at 255 '255'
9|InHiEditA|TUpDown|185,48,17,21|in panel|''|tab 7|updown 0..255 at 255
10|InBar|THiLoBar|4,76,197,11|in panel|''|tab 8|
11|Histogram|THistogram|8,88,193,64|in panel|''|tab -1|
12|GreyRamp|TGradientBar|8,153,193,15|in panel|''|tab 9|
13|OutBar|THiLoBar|4,168,197,11|in panel|''|tab 10|
14|OutLowEdit|TIntEdit|8,184,33,21|in panel|'0'|tab 12 stop|int 0..255 at 0 '0'
15|OutLowEditA|TUpDown|41,184,17,21|in panel|''|tab 13|updown 0..255 at 0
16|OutHiEdit|TIntEdit|152,184,33,21|in panel|'255'|tab 14 stop|int 0..255 at 255 '255'
17|OutHiEditA|TUpDown|185,184,17,21|in panel|''|tab 15|updown 0..255 at 255
18|GammaBar|TTrackBar|0,232,161,25|in panel|''|tab 17 stop|bar 0..200 at 100 ticks 1/20 page 2 line 1
19|GammaEdit|TFloatEdit|162,232,41,21|in panel|'1.00'|tab 18 stop|float 0.1..10 at 1 '1.00'
  4 Channel key down|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 1|shown 4:combo 4 at 1 'Rood' [Grijs] [Rood] [Groen] [Blauw]
  6 InLowEdit type 37|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 37,255,0,255,1 mode 0|shown 6:int 0..255 at 37 '37' 7:updown 0..255 at 37
  6 InLowEdit type -9999|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 255,255,0,255,1 mode 0|shown 6:int 0..255 at 255 '255' 7:updown 0..255 at 255
  6 InLowEdit type 9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 255,255,0,255,1 mode 0|shown 6:int 0..255 at 255 '255' 7:updown 0..255 at 255
  6 InLowEdit type abc|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  8 InHiEdit type 37|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,37,0,255,1 mode 0|shown 8:int 0..255 at 37 '37' 9:updown 0..255 at 37
  8 InHiEdit type -9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  8 InHiEdit type 9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  8 InHiEdit type abc|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  14 OutLowEdit type 37|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,37,255,1 mode 0|shown 14:int 0..255 at 37 '37' 15:updown 0..255 at 37
  14 OutLowEdit type -9999|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,255,255,1 mode 0|shown 14:int 0..255 at 255 '255' 15:updown 0..255 at 255
  14 OutLowEdit type 9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,255,255,1 mode 0|shown 14:int 0..255 at 255 '255' 15:updown 0..255 at 255
  14 OutLowEdit type abc|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  16 OutHiEdit type 37|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,37,1 mode 0|shown 16:int 0..255 at 37 '37' 17:updown 0..255 at 37
  16 OutHiEdit type -9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  16 OutHiEdit type 9999|notices +3|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  16 OutHiEdit type abc|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  18 GammaBar bar to 134|notices +1|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,2.18776 mode 0|shown 18:bar 0..200 at 134 ticks 1/20 page 2 line 1 19:float 0.1..10 at 2.19 '2.19'
  18 GammaBar bar key right|notices +1|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1.02329 mode 0|shown 18:bar 0..200 at 101 ticks 1/20 page 2 line 1 19:float 0.1..10 at 1.02 '1.02'
  19 GammaEdit type 1.37|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1.37 mode 0|shown 18:bar 0..200 at 114 ticks 1/20 page 2 line 1 19:float 0.1..10 at 1.37 '1.37'
  19 GammaEdit type 99|notices +2|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,10 mode 0|shown 18:bar 0..200 at 200 ticks 1/20 page 2 line 1 19:float 0.1..10 at 10 '10.00'
  19 GammaEdit type abc|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0|shown
  reload|notices +0|ch0 0,255,0,255,1 ch1 0,255,0,255,1 ch2 0,255,0,255,1 ch3 0,255,0,255,1 mode 0
)fixture";
