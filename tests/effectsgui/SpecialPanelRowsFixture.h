// The special panels as they stood when they were made control by control (see
// SpecialPanelRows_test.cpp for the fields of a line).
#pragma once

// Holds the expected text for three effect panels: TFxToneCurveDlg, TFxConvolutionDlg and
// TFxHighlightDlg. Each block opens with a "panel " line giving class, caption, size and starting
// parameters, goes on with a "panel/" row for each control, and ends with "work panel/" lines
// telling what a key, typed text or click did to the parameters. The kinds of line depend on one
// another: the path in a work line is the path of that control's row, and its result has to be
// read against the starting values in the block's first line.
inline constexpr const char* kSpecialPanelRowsFixture = R"fixture(
panel TFxToneCurveDlg|Schaduwcurve|208x297|Mode=1;Data=bytes 1104 #1910745477;
panel/TComboBox@12,224|80x19|Grijs|tab 4 stop|visible|combo Grijs\r\nRood\r\nGroen\r\nBlauw\r\n at 0 drop 8
panel/TComboBox@12,268|189x19|Curve:|tab 6 stop|visible|combo Door gebruiker gedefiniëerd\r\nCurve:\r\nLineair\r\n at 1 drop 8
panel/TCurveEdit@24,4|177x177||tab 0|visible|
panel/TGradientBar@24,182|177x18||tab 2|visible|
panel/TGradientBar@6,4|18x177||tab 1|visible|
panel/TLabel@12,208|38x13|Kanaal|tab 3|visible|label auto
panel/TLabel@12,252|97x13|Modus:|tab 5|visible|label auto
panel/XCustomControl@124,206|75x25||tab 7|visible|
panel/XCustomControl@124,236|75x25||tab 8|visible disabled|
panel/XCustomControl@95,222|25x25||tab 9|visible disabled|
work panel/TComboBox@12,224 down: nothing notices 0
work panel/TComboBox@12,224 end: nothing notices 0
work panel/TComboBox@12,268 down: Mode=2 notices 1
work panel/TComboBox@12,268 end: nothing notices 0
panel TFxConvolutionDlg|Gebruikersfilter|210x257|Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0;Divisor=1;Bias=0;
panel/TEdit@173,152|35x21|0|tab 4 stop|visible|edit 0 colour -2147483643
panel/TEdit@66,152|37x21|1|tab 2 stop|visible|edit 1 colour -2147483643
panel/TGroupBox@8,0/TEdit@116,114|33x21|0|tab 23 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@116,18|33x21|0|tab 3 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@116,42|33x21|0|tab 8 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@116,66|33x21|0|tab 13 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@116,90|33x21|0|tab 18 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@152,114|33x21|0|tab 24 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@152,18|33x21|0|tab 4 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@152,42|33x21|0|tab 9 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@152,66|33x21|0|tab 14 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@152,90|33x21|0|tab 19 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@44,114|33x21|0|tab 21 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@44,18|33x21|0|tab 1 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@44,42|33x21|0|tab 6 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@44,66|33x21|0|tab 11 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@44,90|33x21|0|tab 16 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@8,114|33x21|0|tab 20 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@8,18|33x21|0|tab 0 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@8,42|33x21|0|tab 5 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@8,66|33x21|0|tab 10 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@8,90|33x21|0|tab 15 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@80,114|33x21|0|tab 22 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@80,18|33x21|0|tab 2 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@80,42|33x21|0|tab 7 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0/TEdit@80,66|33x21|1|tab 12 stop|visible|edit 1 colour -2147483624
panel/TGroupBox@8,0/TEdit@80,90|33x21|0|tab 17 stop|visible|edit 0 colour -2147483643
panel/TGroupBox@8,0|193x145|Matrix|tab 0|visible|
panel/TLabel@0,156|49x13|Verdeler|tab 1|visible|label auto
panel/TLabel@109,156|54x13|Egalisatie|tab 3|visible|label auto
panel/XCustomControl@110,220|75x25||tab 7|visible|
panel/XCustomControl@20,190/XComboBox@0,0|160x19||tab 0 stop|visible|combo  at -1 drop 30
panel/XCustomControl@20,190|160x20||tab 5|visible|
panel/XCustomControl@20,220|75x25||tab 6|visible|
work panel/TEdit@173,152 7: Bias=7 notices 1
work panel/TEdit@173,152 -3: Bias=-3 notices 2
work panel/TEdit@173,152 x: Bias=0 notices 1
work panel/TEdit@173,152 999: Bias=255 notices 3
work panel/TEdit@66,152 7: Divisor=7 notices 1
work panel/TEdit@66,152 -3: Divisor=31 notices 2
work panel/TEdit@66,152 x: Divisor=1 notices 1
work panel/TEdit@66,152 999: Divisor=255 notices 3
work panel/TGroupBox@8,0/TEdit@116,114 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,7,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,114 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,-3,0 notices 2
work panel/TGroupBox@8,0/TEdit@116,114 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,114 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,255,0 notices 3
work panel/TGroupBox@8,0/TEdit@116,18 7: Kernel=0,0,0,7,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,18 -3: Kernel=0,0,0,-3,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@116,18 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,18 999: Kernel=0,0,0,255,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@116,42 7: Kernel=0,0,0,0,0,0,0,0,7,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,42 -3: Kernel=0,0,0,0,0,0,0,0,-3,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@116,42 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,42 999: Kernel=0,0,0,0,0,0,0,0,255,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@116,66 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,7,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,66 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,-3,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@116,66 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,66 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,255,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@116,90 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,7,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,90 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,-3,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@116,90 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@116,90 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,255,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@152,114 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,7 notices 1
work panel/TGroupBox@8,0/TEdit@152,114 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,-3 notices 2
work panel/TGroupBox@8,0/TEdit@152,114 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,114 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,255 notices 3
work panel/TGroupBox@8,0/TEdit@152,18 7: Kernel=0,0,0,0,7,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,18 -3: Kernel=0,0,0,0,-3,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@152,18 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,18 999: Kernel=0,0,0,0,255,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@152,42 7: Kernel=0,0,0,0,0,0,0,0,0,7,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,42 -3: Kernel=0,0,0,0,0,0,0,0,0,-3,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@152,42 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,42 999: Kernel=0,0,0,0,0,0,0,0,0,255,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@152,66 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,7,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,66 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,-3,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@152,66 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,66 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,255,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@152,90 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,7,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,90 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,-3,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@152,90 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@152,90 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,255,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@44,114 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,7,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,114 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,-3,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@44,114 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,114 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,255,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@44,18 7: Kernel=0,7,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,18 -3: Kernel=0,-3,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@44,18 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,18 999: Kernel=0,255,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@44,42 7: Kernel=0,0,0,0,0,0,7,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,42 -3: Kernel=0,0,0,0,0,0,-3,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@44,42 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,42 999: Kernel=0,0,0,0,0,0,255,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@44,66 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,7,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,66 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,-3,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@44,66 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,66 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,255,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@44,90 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,7,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,90 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,-3,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@44,90 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@44,90 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,255,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@8,114 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,7,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,114 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,-3,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@8,114 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,114 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,255,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@8,18 7: Kernel=7,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,18 -3: Kernel=-3,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@8,18 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,18 999: Kernel=255,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@8,42 7: Kernel=0,0,0,0,0,7,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,42 -3: Kernel=0,0,0,0,0,-3,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@8,42 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,42 999: Kernel=0,0,0,0,0,255,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@8,66 7: Kernel=0,0,0,0,0,0,0,0,0,0,7,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,66 -3: Kernel=0,0,0,0,0,0,0,0,0,0,-3,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@8,66 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,66 999: Kernel=0,0,0,0,0,0,0,0,0,0,255,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@8,90 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,7,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,90 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,-3,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@8,90 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@8,90 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,255,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@80,114 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,7,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,114 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,-3,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@80,114 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,114 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,255,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@80,18 7: Kernel=0,0,7,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,18 -3: Kernel=0,0,-3,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@80,18 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,18 999: Kernel=0,0,255,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@80,42 7: Kernel=0,0,0,0,0,0,0,7,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,42 -3: Kernel=0,0,0,0,0,0,0,-3,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@80,42 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,42 999: Kernel=0,0,0,0,0,0,0,255,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@80,66 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,7,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,66 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,-3,0,0,0,0,0,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@80,66 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,66 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,255,0,0,0,0,0,0,0,0,0,0,0,0 notices 3
work panel/TGroupBox@8,0/TEdit@80,90 7: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,7,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,90 -3: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,-3,0,0,0,0,0,0,0 notices 2
work panel/TGroupBox@8,0/TEdit@80,90 x: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0 notices 1
work panel/TGroupBox@8,0/TEdit@80,90 999: Kernel=0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,255,0,0,0,0,0,0,0 notices 3
work panel/XCustomControl@20,190/XComboBox@0,0 down: nothing notices 0
work panel/XCustomControl@20,190/XComboBox@0,0 end: nothing notices 0
panel TFxHighlightDlg|Markeren|210x300|Direction=0;BevelW=10;Depth=75;EnvLight=50;Smooth=100;Glanz=100;Inclination=0;Metal=0;Color=16777215;BevelNr=0;Edge=1;Userdefined=1;
panel/TBitBtn@109,272|95x25|Verwijderen|tab 4 stop|visible disabled|glyph 0x0 #2166136261
panel/TBitBtn@6,272|95x25|Opslaan...|tab 3 stop|visible|glyph 0x0 #2166136261
panel/TComboBox@6,244|198x19||tab 2 stop|visible|combo  at -1 drop 20
panel/TLabel@6,228|68x13|Instellingen:|tab 1|visible|label auto
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,114|33x21|1|tab 8 stop|visible|intedit 1..255 at 1
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,160|33x21|100|tab 11 stop|visible|intedit 0..100 at 100
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,22|33x21|10|tab 2 stop|visible|intedit 1..32 at 10
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,68|33x21|75|tab 5 stop|visible|intedit 1..100 at 75
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TLabel@6,142|53x13|Vloeiend:|tab 9|visible|label auto
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TLabel@6,4|49x13|Breedte:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TLabel@6,50|40x13|Diepte:|tab 3|visible|label auto
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TLabel@6,96|53x13|Reflectie:|tab 6|visible|label auto
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,112|150x25||tab 7 stop|visible|bar 0..255 at 0 freq 25
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,158|150x25||tab 10 stop|visible|bar 0..100 at 100 freq 10
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,20|150x25||tab 1 stop|visible|bar 1..32 at 10 freq 4
panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,66|150x25||tab 4 stop|visible|bar 1..100 at 75 freq 10
panel/TPageControl@0,0/TTabSheet:Eigenschappen|0x0|Eigenschappen|tab 1|hidden|
panel/TPageControl@0,0/TTabSheet:Licht/TBitBtn@110,26|41x25||tab 5 stop|visible|glyph 25x17 #735280542
panel/TPageControl@0,0/TTabSheet:Licht/TDirectionControl@8,20|39x39||tab 1|visible|dial at 0
panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,128|33x21|100|tab 11 stop|visible|intedit 0..300 at 100
panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,170|33x21|0|tab 15 stop|visible|intedit 0..90 at 0
panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,82|33x21|50|tab 8 stop|visible|intedit 1..100 at 50
panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@54,30|33x21|0|tab 2 stop|visible|intedit 0..359 at 0
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@110,4|58x13|Lichtkleur:|tab 4|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@188,131|10x13|%|tab 12|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@188,173|6x13|°|tab 16|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@6,110|53x13|Schijnsel:|tab 9|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@6,152|64x13|Invalshoek:|tab 13|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@6,4|49x13|Richting:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@6,64|85x13|Lichtintensiteit:|tab 6|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TLabel@89,33|6x13|°|tab 3|visible|label auto
panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,126|150x25||tab 10 stop|visible|bar 0..300 at 100 freq 25
panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,168|150x25||tab 14 stop|visible|bar 0..90 at 0 freq 10
panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,80|150x25||tab 7 stop|visible|bar 1..100 at 50 freq 10
panel/TPageControl@0,0/TTabSheet:Licht|202x193|Licht|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Vorm rand/TBitBtn@8,22|41x41||tab 1 stop|visible|glyph 32x32 #1764162077
panel/TPageControl@0,0/TTabSheet:Vorm rand/TCheckBox@8,76|190x17|Randen signaleren|tab 2|visible|check on
panel/TPageControl@0,0/TTabSheet:Vorm rand/TLabel@6,4|65x13|Vorm rand:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Vorm rand/TLabel@8,104|347x13|NB: het voorbeeld toont de huidige inhoud van de tekenlaag.|tab 3|hidden|label auto
panel/TPageControl@0,0/TTabSheet:Vorm rand|0x0|Vorm rand|tab 2|hidden|
panel/TPageControl@0,0|210x222||tab 0 stop|visible|pages 3 at 0
work panel/TComboBox@6,244 down: nothing notices 0
work panel/TComboBox@6,244 end: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,114 7: Metal=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,114 -3: Metal=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,114 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,114 999: Metal=255 notices 3
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,160 7: Smooth=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,160 -3: Smooth=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,160 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,160 999: Smooth=100 notices 3
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,22 7: BevelW=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,22 -3: BevelW=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,22 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,22 999: BevelW=32 notices 2
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,68 7: Depth=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,68 -3: Depth=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,68 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TIntEdit@152,68 999: Depth=100 notices 3
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,112 end: Metal=255 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,112 home: Metal=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,112 right: Metal=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,158 end: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,158 home: Smooth=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,158 right: Smooth=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,20 end: BevelW=32 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,20 home: BevelW=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,20 right: BevelW=2 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,66 end: Depth=100 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,66 home: Depth=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Eigenschappen/TTrackBar@0,66 right: Depth=2 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TDirectionControl@8,20 click: Direction=9000 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,128 7: Glanz=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,128 -3: Glanz=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,128 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,128 999: Glanz=300 notices 3
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,170 7: Inclination=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,170 -3: Inclination=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,170 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,170 999: Inclination=90 notices 2
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,82 7: EnvLight=7 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,82 -3: EnvLight=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,82 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@152,82 999: EnvLight=100 notices 3
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@54,30 7: Direction=700 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@54,30 -3: Direction=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@54,30 x: nothing notices 0
work panel/TPageControl@0,0/TTabSheet:Licht/TIntEdit@54,30 999: Direction=35900 notices 3
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,126 end: Glanz=300 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,126 home: Glanz=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,126 right: Glanz=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,168 end: Inclination=90 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,168 home: Inclination=0 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,168 right: Inclination=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,80 end: EnvLight=100 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,80 home: EnvLight=1 notices 1
work panel/TPageControl@0,0/TTabSheet:Licht/TTrackBar@0,80 right: EnvLight=2 notices 1
work panel/TPageControl@0,0/TTabSheet:Vorm rand/TCheckBox@8,76 space: Edge=0 notices 1
)fixture";
