// The colour effect panels' controls and reactions as they stood while the panels were made control
// by control (see ColorEffectPanelRows_test.cpp for the fields of a line). A "?" names a control the panel
// makes without a member of its own: the link box's host and the radio groups' buttons.
#pragma once

// Holds the expected output of the colour effect panel test as one raw string, compared line by
// line with what the live panels give. Each panel has a block: a head line with class, caption,
// client size and notice total, then one line per control in tab order with a parent ahead of its
// children, then one line per scripted input step. The steps of a block build on one another, so a
// value left by one step is the starting point of the next. The notice total in a head runs on
// over all panels and does not start again at 0.
inline constexpr const char* kColorEffectPanelRowsFixture = R"fixture(
panel TFxThresholdDlg|Waarde beperken|208x133|notices 0
TFxThresholdDlg|Label1|TLabel|4,6,55,13|in panel|Minimum:|text 49749 colon|tab 0|label auto
TFxThresholdDlg|MinBar|TTrackBar|0,22,166,25|in panel|||tab 1|bar 0..255 at 0 ticks 16 page 2
TFxThresholdDlg|MinEdit|TIntEdit|168,22,29,21|in panel|0|literal|tab 2|edit 0..255 at 0 '0'
TFxThresholdDlg|Label2|TLabel|4,48,59,13|in panel|Maximum:|text 49741 colon|tab 3|label auto
TFxThresholdDlg|MaxBar|TTrackBar|0,64,166,25|in panel|||tab 4|bar 0..255 at 255 ticks 16 page 2
TFxThresholdDlg|MaxEdit|TIntEdit|168,64,29,21|in panel|255|literal|tab 5|edit 0..255 at 255 '255'
TFxThresholdDlg|ThresholdLabel|TLabel|4,90,105,13|in panel|Waarde beperken:|text 49541 colon|tab 6|label auto
TFxThresholdDlg|ThresholdBar|TTrackBar|0,106,166,25|in panel|||tab 7|bar 0..256 at 127 ticks 16 page 2
TFxThresholdDlg|ThresholdEdit|TIntEdit|168,106,29,21|in panel|127|literal|tab 8|edit 0..255 at 127 '127'
TFxThresholdDlg|step min bar right|changed Min=0>1|notices +1|shows MinBar: bar 0..255 at 1 ticks 16 page 2; MinEdit: edit 0..255 at 1 '1'; MaxBar: bar 0..255 at 255 ticks 16 page 2; MaxEdit: edit 0..255 at 255 '255'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step min edit typed 7|changed Min=1>7|notices +1|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 7 '7'; MaxBar: bar 0..255 at 255 ticks 16 page 2; MaxEdit: edit 0..255 at 255 '255'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step min edit program text|changed|notices +0|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 255 ticks 16 page 2; MaxEdit: edit 0..255 at 255 '255'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step max bar home|changed Max=255>0|notices +1|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 0 ticks 16 page 2; MaxEdit: edit 0..255 at 0 '0'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step max edit typed 9|changed Max=0>9|notices +1|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step max edit typed x|changed|notices +0|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 127 ticks 16 page 2; ThresholdEdit: edit 0..255 at 127 '127';
TFxThresholdDlg|step threshold bar end|changed Threshold=127>256|notices +1|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 256 ticks 16 page 2; ThresholdEdit: edit 0..255 at 255 '255';
TFxThresholdDlg|step threshold edit typed 300|changed Threshold=256>255|notices +3|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 255 ticks 16 page 2; ThresholdEdit: edit 0..255 at 255 '255';
TFxThresholdDlg|step threshold bar page up|changed Threshold=255>253|notices +1|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 100 '100'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 253 ticks 16 page 2; ThresholdEdit: edit 0..255 at 253 '253';
TFxThresholdDlg|step load 256|changed Threshold=253>256|notices +0|shows MinBar: bar 0..255 at 7 ticks 16 page 2; MinEdit: edit 0..255 at 7 '7'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 256 ticks 16 page 2; ThresholdEdit: edit 0..255 at 255 '255';
TFxThresholdDlg|step load min 300|changed Min=7>300|notices +0|shows MinBar: bar 0..255 at 255 ticks 16 page 2; MinEdit: edit 0..255 at 255 '255'; MaxBar: bar 0..255 at 9 ticks 16 page 2; MaxEdit: edit 0..255 at 9 '9'; ThresholdBar: bar 0..256 at 256 ticks 16 page 2; ThresholdEdit: edit 0..255 at 255 '255';
panel TFxPosterizeDlg|Poster|210x54|notices 9
TFxPosterizeDlg|Label1|TLabel|4,6,59,13|in panel|Gradaties:|text 50066|tab 0|label auto
TFxPosterizeDlg|LevelsBar|TTrackBar|0,24,176,25|in panel|||tab 1|bar 2..256 at 3 ticks 16 page 2
TFxPosterizeDlg|LevelsEdit|TIntEdit|176,24,29,21|in panel|3|literal|tab 2|edit 2..256 at 3 '3'
TFxPosterizeDlg|step bar right|changed Levels=3>4|notices +1|shows LevelsBar: bar 2..256 at 4 ticks 16 page 2; LevelsEdit: edit 2..256 at 4 '4';
TFxPosterizeDlg|step bar end|changed Levels=4>256|notices +1|shows LevelsBar: bar 2..256 at 256 ticks 16 page 2; LevelsEdit: edit 2..256 at 256 '256';
TFxPosterizeDlg|step edit typed 5|changed Levels=256>5|notices +1|shows LevelsBar: bar 2..256 at 5 ticks 16 page 2; LevelsEdit: edit 2..256 at 5 '5';
TFxPosterizeDlg|step edit typed 1|changed Levels=5>2|notices +1|shows LevelsBar: bar 2..256 at 2 ticks 16 page 2; LevelsEdit: edit 2..256 at 2 '2';
TFxPosterizeDlg|step edit program text|changed Levels=2>8|notices +1|shows LevelsBar: bar 2..256 at 8 ticks 16 page 2; LevelsEdit: edit 2..256 at 8 '8';
TFxPosterizeDlg|step load 40|changed Levels=8>40|notices +0|shows LevelsBar: bar 2..256 at 40 ticks 16 page 2; LevelsEdit: edit 2..256 at 40 '40';
panel TFxColorBalanceDlg|Kleurbalans|208x290|notices 14
TFxColorBalanceDlg|GroupBox|TGroupBox|4,4,197,169|in panel|Kleur|text 49477|tab 0|
TFxColorBalanceDlg|Label1|TLabel|16,20,81,13|in GroupBox|Cyaan - Rood:|text 49354|tab 0|label auto
TFxColorBalanceDlg|RedBar|TTrackBar|4,33,154,24|in GroupBox|||tab 1|bar -100..100 at 0 ticks 16 page 2
TFxColorBalanceDlg|RedEdit|TIntEdit|158,32,31,21|in GroupBox|0|literal|tab 2|edit -100..100 at 0 '0'
TFxColorBalanceDlg|Label2|TLabel|16,60,99,13|in GroupBox|Magenta - Groen:|text 49704|tab 3|label auto
TFxColorBalanceDlg|GreenBar|TTrackBar|4,73,154,24|in GroupBox|||tab 4|bar -100..100 at 0 ticks 16 page 2
TFxColorBalanceDlg|GreenEdit|TIntEdit|158,72,31,21|in GroupBox|0|literal|tab 5|edit -100..100 at 0 '0'
TFxColorBalanceDlg|Label3|TLabel|16,100,72,13|in GroupBox|Geel - Blauw|text 49534|tab 6|label auto
TFxColorBalanceDlg|BlueBar|TTrackBar|4,113,154,24|in GroupBox|||tab 7|bar -100..100 at 0 ticks 16 page 2
TFxColorBalanceDlg|BlueEdit|TIntEdit|158,112,31,21|in GroupBox|0|literal|tab 8|edit -100..100 at 0 '0'
TFxColorBalanceDlg|?|XCustomControl|40,140,140,23|in GroupBox|Kanalen verbinden|text 49623|tab 9|
TFxColorBalanceDlg|LinkBox|TCheckBox|0,0,140,23|in ?|Kanalen verbinden|text 49623|tab 0|check off
TFxColorBalanceDlg|GroupBox2|TGroupBox|4,180,197,105|in panel|Gedeelte|text 49282|tab 1|
TFxColorBalanceDlg|ShadowRadio|TRadioButton|16,16,160,17|in GroupBox2|Schaduw|text 49983|tab 0|radio on
TFxColorBalanceDlg|MediumRadio|TRadioButton|16,36,160,17|in GroupBox2|Gem|text 49759|tab 1|radio off
TFxColorBalanceDlg|LightsRadio|TRadioButton|16,56,160,17|in GroupBox2|Lichten|text 49679|tab 2|radio off
TFxColorBalanceDlg|BrightBox|TCheckBox|40,80,150,17|in GroupBox2|Helderheid behouden|text 49560|tab 3|check off
TFxColorBalanceDlg|step red bar right|changed LowRed=0>1|notices +1|shows RedBar: bar -100..100 at 1 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 1 '1'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step blue edit typed 95|changed LowBlue=0>95|notices +2|shows RedBar: bar -100..100 at 1 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 95 ticks 16 page 2; RedEdit: edit -100..100 at 1 '1'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 95 '95'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step red edit program text|changed|notices +0|shows RedBar: bar -100..100 at 1 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 95 ticks 16 page 2; RedEdit: edit -100..100 at 50 '50'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 95 '95'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step link on|changed|notices +0|shows RedBar: bar -100..100 at 1 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 95 ticks 16 page 2; RedEdit: edit -100..100 at 50 '50'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 95 '95'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step green bar page down|changed LowBlue=95>97 LowGreen=0>2 LowRed=1>3|notices +1|shows RedBar: bar -100..100 at 3 ticks 16 page 2; GreenBar: bar -100..100 at 2 ticks 16 page 2; BlueBar: bar -100..100 at 97 ticks 16 page 2; RedEdit: edit -100..100 at 3 '3'; GreenEdit: edit -100..100 at 2 '2'; BlueEdit: edit -100..100 at 97 '97'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step red edit typed -20|changed LowBlue=97>74 LowGreen=2>-21 LowRed=3>-20|notices +2|shows RedBar: bar -100..100 at -20 ticks 16 page 2; GreenBar: bar -100..100 at -21 ticks 16 page 2; BlueBar: bar -100..100 at 74 ticks 16 page 2; RedEdit: edit -100..100 at -20 '-20'; GreenEdit: edit -100..100 at -21 '-21'; BlueEdit: edit -100..100 at 74 '74'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step midtones|changed (range)=0>1|notices +0|shows RedBar: bar -100..100 at 0 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 0 '0'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio off; MediumRadio: radio on; LightsRadio: radio off; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step blue bar end|changed MedBlue=0>100 MedGreen=0>100 MedRed=0>100|notices +1|shows RedBar: bar -100..100 at 100 ticks 16 page 2; GreenBar: bar -100..100 at 100 ticks 16 page 2; BlueBar: bar -100..100 at 100 ticks 16 page 2; RedEdit: edit -100..100 at 100 '100'; GreenEdit: edit -100..100 at 100 '100'; BlueEdit: edit -100..100 at 100 '100'; ShadowRadio: radio off; MediumRadio: radio on; LightsRadio: radio off; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step highlights|changed (range)=1>2|notices +0|shows RedBar: bar -100..100 at 0 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 0 '0'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio off; MediumRadio: radio off; LightsRadio: radio on; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step highlights again|changed|notices +0|shows RedBar: bar -100..100 at 0 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 0 '0'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio off; MediumRadio: radio off; LightsRadio: radio on; BrightBox: check off; LinkBox: check on;
TFxColorBalanceDlg|step link off|changed|notices +0|shows RedBar: bar -100..100 at 0 ticks 16 page 2; GreenBar: bar -100..100 at 0 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 0 '0'; GreenEdit: edit -100..100 at 0 '0'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio off; MediumRadio: radio off; LightsRadio: radio on; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step green edit typed 33|changed HighGreen=0>33|notices +2|shows RedBar: bar -100..100 at 0 ticks 16 page 2; GreenBar: bar -100..100 at 33 ticks 16 page 2; BlueBar: bar -100..100 at 0 ticks 16 page 2; RedEdit: edit -100..100 at 0 '0'; GreenEdit: edit -100..100 at 33 '33'; BlueEdit: edit -100..100 at 0 '0'; ShadowRadio: radio off; MediumRadio: radio off; LightsRadio: radio on; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step shadows|changed (range)=2>0|notices +0|shows RedBar: bar -100..100 at -20 ticks 16 page 2; GreenBar: bar -100..100 at -21 ticks 16 page 2; BlueBar: bar -100..100 at 74 ticks 16 page 2; RedEdit: edit -100..100 at -20 '-20'; GreenEdit: edit -100..100 at -21 '-21'; BlueEdit: edit -100..100 at 74 '74'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check off;
TFxColorBalanceDlg|step keep brightness|changed KeepLum=false>true|notices +1|shows RedBar: bar -100..100 at -20 ticks 16 page 2; GreenBar: bar -100..100 at -21 ticks 16 page 2; BlueBar: bar -100..100 at 74 ticks 16 page 2; RedEdit: edit -100..100 at -20 '-20'; GreenEdit: edit -100..100 at -21 '-21'; BlueEdit: edit -100..100 at 74 '74'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check on; LinkBox: check off;
TFxColorBalanceDlg|step load|changed HighRed=0>40 KeepLum=true>false LowGreen=-21>12|notices +0|shows RedBar: bar -100..100 at -20 ticks 16 page 2; GreenBar: bar -100..100 at 12 ticks 16 page 2; BlueBar: bar -100..100 at 74 ticks 16 page 2; RedEdit: edit -100..100 at -20 '-20'; GreenEdit: edit -100..100 at 12 '12'; BlueEdit: edit -100..100 at 74 '74'; ShadowRadio: radio on; MediumRadio: radio off; LightsRadio: radio off; BrightBox: check off; LinkBox: check off;
panel TFxColorizeDlg|Tint|210x46|notices 24
TFxColorizeDlg|Label1|TLabel|59,16,33,15|in panel|Kleur:|text 49477 colon|tab 0|label auto right
TFxColorizeDlg|ColorButton|TBitBtn|96,12,29,21|in panel|||tab 1|glyph 25x17 1fc3a1c9
TFxColorizeDlg|step colour cancelled|changed|notices +0|shows ColorButton: glyph 25x17 1fc3a1c9;
TFxColorizeDlg|step colour picked|changed Color=8409148>-13623280|notices +1|shows ColorButton: glyph 25x17 b60cf7b5;
TFxColorizeDlg|step load|changed Color=-13623280>10531008|notices +0|shows ColorButton: glyph 25x17 58ad26a5;
panel TFxColorGradientDlg|Kleur met verloop|208x121|notices 25
TFxColorGradientDlg|Label1|TLabel|16,8,139,13|in panel|Kleurverloop selecteren:|text 49486|tab 0|label auto
TFxColorGradientDlg|GradientButton|TBitBtn|8,24,140,25|in panel|||tab 1|glyph 128x16 2be3e69
TFxColorGradientDlg|ReverseBox|TCheckBox|16,56,180,17|in panel|Verloop inverteren|text 50135|tab 2|check off
TFxColorGradientDlg|Label2|TLabel|8,80,92,13|in panel|Achteraf verven|text 49434|tab 3|label
TFxColorGradientDlg|ModeBox|TComboBox|8,96,150,19|in panel|Helderheid|text 49556|tab 4|combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 0
TFxColorGradientDlg|step gradient cancelled|changed|notices +0|shows GradientButton: glyph 128x16 2be3e69; ReverseBox: check off; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 0;
TFxColorGradientDlg|step gradient picked|changed (map)=1165861061>1407139013|notices +1|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check off; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 0;
TFxColorGradientDlg|step reverse|changed Reverse=false>true|notices +1|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check on; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 0;
TFxColorGradientDlg|step mode down|changed Mode=0>1|notices +1|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check on; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 1;
TFxColorGradientDlg|step mode end|changed Mode=1>5|notices +1|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check on; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 5;
TFxColorGradientDlg|step load mode 2|changed Mode=5>2|notices +0|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check on; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at 2;
TFxColorGradientDlg|step load mode 9|changed Mode=2>9|notices +0|shows GradientButton: glyph 128x16 6b5a8604; ReverseBox: check on; ModeBox: combo 6 [Helderheid/Kleur schaduw/Intensiteit/Rood/Groen/Blauw] at -1;
panel TFxPixelizeDlg|Mozaïek|210x64|notices 29
TFxPixelizeDlg|ColumnLabel|TLabel|25,12,83,15|in panel|Kolombreedte:|text 50030 colon|tab 0|label right
TFxPixelizeDlg|xEdit|TIntEdit|112,8,33,21|in panel|5|literal|tab 1|edit 1..200 at 5 '5'
TFxPixelizeDlg|RowLabel|TLabel|46,36,62,15|in panel|Lijnhoogte:|text 50209 colon|tab 2|label right
TFxPixelizeDlg|yEdit|TIntEdit|112,32,33,21|in panel|5|literal|tab 3|edit 1..200 at 5 '5'
TFxPixelizeDlg|step x typed 9|changed X=5>9|notices +1|shows xEdit: edit 1..200 at 9 '9'; yEdit: edit 1..200 at 5 '5';
TFxPixelizeDlg|step y typed abc|changed|notices +0|shows xEdit: edit 1..200 at 9 '9'; yEdit: edit 1..200 at 5 '5';
TFxPixelizeDlg|step y program text|changed Y=5>12|notices +1|shows xEdit: edit 1..200 at 9 '9'; yEdit: edit 1..200 at 12 '12';
TFxPixelizeDlg|step x typed 999|changed X=9>200|notices +2|shows xEdit: edit 1..200 at 200 '200'; yEdit: edit 1..200 at 12 '12';
TFxPixelizeDlg|step load|changed Y=12>30|notices +0|shows xEdit: edit 1..200 at 200 '200'; yEdit: edit 1..200 at 30 '30';
panel TFxDeinterlaceDlg|De-interlace|205x138|notices 33
TFxDeinterlaceDlg|Lines|TRadioGroup|4,4,197,61|in panel|Lijnen verwijderen|text 50208|tab 0|group 2 [even/oneven lijnen] at 0
TFxDeinterlaceDlg|?|TRadioButton|8,17,181,17|in Lines|even|literal|tab 0|radio on
TFxDeinterlaceDlg|?|TRadioButton|8,38,181,17|in Lines|oneven lijnen|literal|tab 1|radio off
TFxDeinterlaceDlg|Interpol|TRadioGroup|4,72,197,61|in panel|Interpolatie|text 49609|tab 1|group 2 [nee/lineair] at 1
TFxDeinterlaceDlg|?|TRadioButton|8,17,181,17|in Interpol|nee|text 49628|tab 0|radio off
TFxDeinterlaceDlg|?|TRadioButton|8,38,181,17|in Interpol|lineair|literal|tab 1|radio on
TFxDeinterlaceDlg|step odd lines|changed Odd=0>1|notices +1|shows Lines: group 2 [even/oneven lijnen] at 1; Interpol: group 2 [nee/lineair] at 1;
TFxDeinterlaceDlg|step no interpolation|changed Interp=1>0|notices +1|shows Lines: group 2 [even/oneven lijnen] at 1; Interpol: group 2 [nee/lineair] at 0;
TFxDeinterlaceDlg|step even lines|changed Odd=1>0|notices +1|shows Lines: group 2 [even/oneven lijnen] at 0; Interpol: group 2 [nee/lineair] at 0;
TFxDeinterlaceDlg|step even lines again|changed|notices +0|shows Lines: group 2 [even/oneven lijnen] at 0; Interpol: group 2 [nee/lineair] at 0;
TFxDeinterlaceDlg|step load 3 and 5|changed Interp=0>5 Odd=0>3|notices +0|shows Lines: group 2 [even/oneven lijnen] at 1; Interpol: group 2 [nee/lineair] at 0;
)fixture";
