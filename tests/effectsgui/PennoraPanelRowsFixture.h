// The painterly panel as it stood when it was made control by control (see
// PennoraPanelRows_test.cpp for the fields of a line).
#pragma once

// Holds the expected text for the painterly panel as one raw string: a line of starting
// parameters, a line per control, then "work" lines giving the parameters an input changes, the
// notices and dialogs counted and what the control shows after. Being raw, it keeps each \r\n in a
// combo's items as four literal characters, so a row stays on one line. Control rows stand in text
// order of their paths, so children precede their parent and 4,148 precedes 4,28. Paths contain
// positions, so moving a control changes its layout row, its work rows and its children's. Input
// 999 in the 0..98 field yields SizeVar=98.
inline constexpr const char* kPennoraPanelRowsFixture = R"fixture(
panel TFxPennoraDlg|Schilderij|210x387|UserDefined=1;BrushDensity=33;BgType=0;BgColor=16777215;BrushType=0;BrushRelief=0;BrushColor=0;MinSize=18;MaxSize=24;SizeType=0;SizeVar=0;MinOrient=0;MaxOrient=120;OrientType=2;OrientVar=20;MinTransp=0;MaxTransp=0;TranspType=0;TranspVar=0;ColorHVar=0;ColorSVar=0;ColorBVar=0;PlaceVert=80;PlaceHorz=80;PlaceType=0;PaperRelief=50;PaperThreshold=0;Brush='t_brush2.bmp';Paper='canvas.bmp';
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TComboBox@6,108|184x19|Willekeurig|tab 1 stop|visible|combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 0 drop 12
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,150|32x21|0|tab 10 stop|visible|intedit 0..98 at 0
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,30|32x21|18|tab 4 stop|visible|intedit 1..100 at 18
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,68|32x21|24|tab 7 stop|visible|intedit 1..100 at 24
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TLabel@6,92|136x13|Grootte afhankelijk van:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TLabel@8,134|48x13|Variatie:|tab 8|visible|label auto
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TLabel@8,14|40x13|kleinst:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TLabel@8,52|44x13|grootst:|tab 5|visible|label auto
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,148|146x25||tab 9 stop|visible|bar 0..98 at 0 freq 10
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,28|146x24||tab 3 stop|visible|bar 1..100 at 18 freq 10
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,66|146x25||tab 6 stop|visible|bar 1..100 at 24 freq 10
panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0|196x180|Omvang penselen|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Grootte|0x0|Grootte|tab 1|hidden|
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TLabel@8,14|82x13|Kleur schaduw|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TLabel@8,52|55x13|Intensiteit|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TLabel@8,90|61x13|Helderheid|tab 4|visible|label auto
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,104|184x25||tab 5 stop|visible|bar 0..255 at 0 freq 25
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,28|184x24||tab 1 stop|visible|bar 0..255 at 0 freq 25
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,66|184x24||tab 3 stop|visible|bar 0..255 at 0 freq 25
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0|196x130|Afwijking|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TBitBtn@120,60|41x25||tab 3 stop|visible|glyph 25x17 #4204390687
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TLabel@8,66|81x13|Kleur penseel:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TRadioButton@8,18|180x17|Van afbeelding|tab 0 stop|visible|radio on
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TRadioButton@8,38|180x17|Gekozen verf|tab 1|visible|radio off
panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136|196x100|Kleur penseel|tab 1|visible|
panel/TPageControl@0,0/TTabSheet:Kleur|0x0|Kleur|tab 3|hidden|
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TBitBtn@120,58|41x25||tab 3 stop|visible|glyph 25x17 #735280542
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TLabel@8,64|68x13|Papierkleur:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TRadioButton@8,18|180x17|Gekozen verf|tab 0 stop|visible|radio on
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TRadioButton@8,38|180x17|Van afbeelding|tab 1|visible|radio off
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0|196x92|Papierkleur|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TBitBtn@8,116|130x25|Structuur laden...|tab 0 stop|visible|glyph 0x0 #2166136261
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TImage@8,16|96x96||tab -1|visible|image 96x96 #3220717509
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TIntEdit@152,164|32x21|50|tab 3 stop|visible|intedit 0..255 at 50
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TLabel@8,148|36x13|Reliëf:|tab 1|visible|label auto
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TTrackBar@4,162|146x25||tab 2 stop|visible|bar 0..255 at 50 freq 25
panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96|196x198|Structuur|tab 1|visible|
panel/TPageControl@0,0/TTabSheet:Papier|0x0|Papier|tab 5|hidden|
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,0/TBitBtn@80,36|108x25|Penseel laden...|tab 0 stop|visible|glyph 0x0 #2166136261
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,0/TImage@8,16|64x64||tab -1|visible|image 64x64 #137672893
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,0|196x84|Selectie|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TComboBox@6,108|184x19|Willekeurig|tab 1 stop|visible|combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 0 drop 12
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,30|32x21|80|tab 4 stop|visible|intedit 0..100 at 80
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,68|32x21|80|tab 8 stop|visible|intedit 0..100 at 80
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TLabel@186,33|10x13|%|tab 5|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TLabel@186,71|10x13|%|tab 9|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TLabel@6,92|144x13|Plaatsing afhankelijk van:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TLabel@8,14|67x13|horizontaal:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TLabel@8,52|53x13|verticaal:|tab 6|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,28|146x24||tab 3 stop|visible|bar 0..100 at 80 freq 10
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,66|146x25||tab 7 stop|visible|bar 0..100 at 80 freq 10
panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164|196x140|plaatsing variëren|tab 1|visible|
panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,102|32x21|33|tab 4 stop|visible|intedit 1..40 at 33
panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,140|32x21|0|tab 7 stop|visible|intedit 0..3 at 0
panel/TPageControl@0,0/TTabSheet:Penseel/TLabel@4,124|36x13|Reliëf:|tab 5|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TLabel@4,86|56x13|Dichtheid:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,100|146x24||tab 3 stop|visible|bar 1..40 at 33 freq 4
panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,138|146x25||tab 6 stop|visible|bar 0..3 at 0 freq 1
panel/TPageControl@0,0/TTabSheet:Penseel|202x320|Penseel|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TComboBox@6,108|184x19|Kleur schaduw|tab 1 stop|visible|combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 2 drop 12
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,150|32x21|20|tab 10 stop|visible|intedit 0..100 at 20
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,30|32x21|0|tab 4 stop|visible|intedit 0..359 at 0
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,68|32x21|120|tab 7 stop|visible|intedit 0..359 at 120
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TLabel@6,92|121x13|Hoek afhankelijk van:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TLabel@8,134|48x13|Variatie:|tab 8|visible|label auto
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TLabel@8,14|40x13|kleinst:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TLabel@8,52|44x13|grootst:|tab 5|visible|label auto
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,148|146x25||tab 9 stop|visible|bar 0..100 at 20 freq 10
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,28|146x24||tab 3 stop|visible|bar 0..359 at 0 freq 30
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,66|146x25||tab 6 stop|visible|bar 0..359 at 120 freq 30
panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0|196x180|Hoek|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Richting|0x0|Richting|tab 2|hidden|
panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TBitBtn@102,68|86x25|Opslaan...|tab 3 stop|visible|glyph 0x0 #2166136261
panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TBitBtn@8,68|86x25|Verwijderen|tab 2 stop|visible|glyph 0x0 #2166136261
panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TComboBox@8,34|180x19||tab 1 stop|visible|combo Grof\r\n at -1 drop 20
panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TLabel@8,18|37x13|Naam:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0|196x110|Opgeslagen instellingen|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Standaard|0x0|Standaard|tab 6|hidden|
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TComboBox@6,108|184x19|Willekeurig|tab 1 stop|visible|combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 0 drop 12
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,150|32x21|0|tab 10 stop|visible|intedit 0..100 at 0
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,30|32x21|0|tab 4 stop|visible|intedit 0..100 at 0
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,68|32x21|0|tab 7 stop|visible|intedit 0..100 at 0
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TLabel@6,92|172x13|Transparantie afhankelijk van:|tab 0|visible|label auto
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TLabel@8,134|48x13|Variatie:|tab 8|visible|label auto
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TLabel@8,14|40x13|kleinst:|tab 2|visible|label auto
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TLabel@8,52|44x13|grootst:|tab 5|visible|label auto
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,148|146x25||tab 9 stop|visible|bar 0..100 at 0 freq 10
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,28|146x24||tab 3 stop|visible|bar 0..100 at 0 freq 10
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,66|146x25||tab 6 stop|visible|bar 0..100 at 0 freq 10
panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0|196x180|Transparantie penseel|tab 0|visible|
panel/TPageControl@0,0/TTabSheet:Transparantie|0x0|Transparantie|tab 4|hidden|
panel/TPageControl@0,0|210x387||tab 0 stop|visible|pages 7 at 0
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TComboBox@6,108 down: SizeType=1 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 1 drop 12
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TComboBox@6,108 end: SizeType=11 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 11 drop 12
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,150 7: SizeVar=7 notices 1 dialogs 0 shows intedit 0..98 at 7
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,150 -3: SizeVar=0 notices 1 dialogs 0 shows intedit 0..98 at 0
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,150 x: nothing notices 0 dialogs 0 shows intedit 0..98 at 0
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,150 999: SizeVar=98 notices 2 dialogs 0 shows intedit 0..98 at 98
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,30 7: MinSize=7 notices 1 dialogs 0 shows intedit 1..100 at 7
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,30 -3: MinSize=1 notices 1 dialogs 0 shows intedit 1..100 at 1
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,30 x: nothing notices 0 dialogs 0 shows intedit 1..100 at 1
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,30 999: MinSize=100 notices 3 dialogs 0 shows intedit 1..100 at 100
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,68 7: MaxSize=7 notices 1 dialogs 0 shows intedit 1..100 at 7
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,68 -3: MaxSize=1 notices 1 dialogs 0 shows intedit 1..100 at 1
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,68 x: nothing notices 0 dialogs 0 shows intedit 1..100 at 1
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TIntEdit@152,68 999: MaxSize=100 notices 3 dialogs 0 shows intedit 1..100 at 100
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,148 end: SizeVar=98 notices 1 dialogs 0 shows bar 0..98 at 98 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,148 home: SizeVar=0 notices 1 dialogs 0 shows bar 0..98 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,148 right: SizeVar=1 notices 1 dialogs 0 shows bar 0..98 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,28 end: MinSize=100 notices 1 dialogs 0 shows bar 1..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,28 home: MinSize=1 notices 1 dialogs 0 shows bar 1..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,28 right: MinSize=2 notices 1 dialogs 0 shows bar 1..100 at 2 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,66 end: MaxSize=100 notices 1 dialogs 0 shows bar 1..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,66 home: MaxSize=1 notices 1 dialogs 0 shows bar 1..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Grootte/TGroupBox@2,0/TTrackBar@4,66 right: MaxSize=2 notices 1 dialogs 0 shows bar 1..100 at 2 freq 10
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,104 end: ColorBVar=255 notices 1 dialogs 0 shows bar 0..255 at 255 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,104 home: ColorBVar=0 notices 1 dialogs 0 shows bar 0..255 at 0 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,104 right: ColorBVar=1 notices 1 dialogs 0 shows bar 0..255 at 1 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,28 end: ColorHVar=255 notices 1 dialogs 0 shows bar 0..255 at 255 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,28 home: ColorHVar=0 notices 1 dialogs 0 shows bar 0..255 at 0 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,28 right: ColorHVar=1 notices 1 dialogs 0 shows bar 0..255 at 1 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,66 end: ColorSVar=255 notices 1 dialogs 0 shows bar 0..255 at 255 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,66 home: ColorSVar=0 notices 1 dialogs 0 shows bar 0..255 at 0 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,0/TTrackBar@4,66 right: ColorSVar=1 notices 1 dialogs 0 shows bar 0..255 at 1 freq 25
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TBitBtn@120,60 click: BrushColor=66051 notices 1 dialogs 1 shows glyph 25x17 #998593404
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TRadioButton@8,18 click: nothing notices 0 dialogs 0 shows radio on
work panel/TPageControl@0,0/TTabSheet:Kleur/TGroupBox@2,136/TRadioButton@8,38 click: BrushType=1 notices 1 dialogs 0 shows radio on
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TBitBtn@120,58 click: BgColor=66051 notices 1 dialogs 1 shows glyph 25x17 #998593404
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TRadioButton@8,18 click: nothing notices 0 dialogs 0 shows radio on
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,0/TRadioButton@8,38 click: BgType=1 notices 1 dialogs 0 shows radio on
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TBitBtn@8,116 click: nothing notices 0 dialogs 1 shows glyph 0x0 #2166136261
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TIntEdit@152,164 7: PaperRelief=7 notices 1 dialogs 0 shows intedit 0..255 at 7
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TIntEdit@152,164 -3: PaperRelief=0 notices 1 dialogs 0 shows intedit 0..255 at 0
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TIntEdit@152,164 x: nothing notices 0 dialogs 0 shows intedit 0..255 at 0
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TIntEdit@152,164 999: PaperRelief=255 notices 3 dialogs 0 shows intedit 0..255 at 255
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TTrackBar@4,162 end: PaperRelief=255 notices 1 dialogs 0 shows bar 0..255 at 255 freq 25
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TTrackBar@4,162 home: PaperRelief=0 notices 1 dialogs 0 shows bar 0..255 at 0 freq 25
work panel/TPageControl@0,0/TTabSheet:Papier/TGroupBox@2,96/TTrackBar@4,162 right: PaperRelief=1 notices 1 dialogs 0 shows bar 0..255 at 1 freq 25
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,0/TBitBtn@80,36 click: nothing notices 0 dialogs 1 shows glyph 0x0 #2166136261
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TComboBox@6,108 down: PlaceType=1 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 1 drop 12
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TComboBox@6,108 end: PlaceType=11 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 11 drop 12
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,30 7: PlaceHorz=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,30 -3: PlaceHorz=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,30 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,30 999: PlaceHorz=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,68 7: PlaceVert=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,68 -3: PlaceVert=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,68 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TIntEdit@152,68 999: PlaceVert=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,28 end: PlaceHorz=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,28 home: PlaceHorz=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,28 right: PlaceHorz=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,66 end: PlaceVert=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,66 home: PlaceVert=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TGroupBox@2,164/TTrackBar@4,66 right: PlaceVert=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,102 7: BrushDensity=7 notices 1 dialogs 0 shows intedit 1..40 at 7
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,102 -3: BrushDensity=1 notices 1 dialogs 0 shows intedit 1..40 at 1
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,102 x: nothing notices 0 dialogs 0 shows intedit 1..40 at 1
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,102 999: BrushDensity=40 notices 2 dialogs 0 shows intedit 1..40 at 40
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,140 7: BrushRelief=3 notices 1 dialogs 0 shows intedit 0..3 at 3
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,140 -3: BrushRelief=0 notices 1 dialogs 0 shows intedit 0..3 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,140 x: nothing notices 0 dialogs 0 shows intedit 0..3 at 0
work panel/TPageControl@0,0/TTabSheet:Penseel/TIntEdit@148,140 999: BrushRelief=3 notices 1 dialogs 0 shows intedit 0..3 at 3
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,100 end: BrushDensity=40 notices 1 dialogs 0 shows bar 1..40 at 40 freq 4
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,100 home: BrushDensity=1 notices 1 dialogs 0 shows bar 1..40 at 1 freq 4
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,100 right: BrushDensity=2 notices 1 dialogs 0 shows bar 1..40 at 2 freq 4
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,138 end: BrushRelief=3 notices 1 dialogs 0 shows bar 0..3 at 3 freq 1
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,138 home: BrushRelief=0 notices 1 dialogs 0 shows bar 0..3 at 0 freq 1
work panel/TPageControl@0,0/TTabSheet:Penseel/TTrackBar@0,138 right: BrushRelief=1 notices 1 dialogs 0 shows bar 0..3 at 1 freq 1
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TComboBox@6,108 down: OrientType=3 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 3 drop 12
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TComboBox@6,108 end: OrientType=11 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 11 drop 12
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,150 7: OrientVar=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,150 -3: OrientVar=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,150 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,150 999: OrientVar=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,30 7: MinOrient=7 notices 1 dialogs 0 shows intedit 0..359 at 7
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,30 -3: MinOrient=0 notices 1 dialogs 0 shows intedit 0..359 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,30 x: nothing notices 0 dialogs 0 shows intedit 0..359 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,30 999: MinOrient=359 notices 3 dialogs 0 shows intedit 0..359 at 359
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,68 7: MaxOrient=7 notices 1 dialogs 0 shows intedit 0..359 at 7
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,68 -3: MaxOrient=0 notices 1 dialogs 0 shows intedit 0..359 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,68 x: nothing notices 0 dialogs 0 shows intedit 0..359 at 0
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TIntEdit@152,68 999: MaxOrient=359 notices 3 dialogs 0 shows intedit 0..359 at 359
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,148 end: OrientVar=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,148 home: OrientVar=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,148 right: OrientVar=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,28 end: MinOrient=359 notices 1 dialogs 0 shows bar 0..359 at 359 freq 30
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,28 home: MinOrient=0 notices 1 dialogs 0 shows bar 0..359 at 0 freq 30
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,28 right: MinOrient=1 notices 1 dialogs 0 shows bar 0..359 at 1 freq 30
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,66 end: MaxOrient=359 notices 1 dialogs 0 shows bar 0..359 at 359 freq 30
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,66 home: MaxOrient=0 notices 1 dialogs 0 shows bar 0..359 at 0 freq 30
work panel/TPageControl@0,0/TTabSheet:Richting/TGroupBox@2,0/TTrackBar@4,66 right: MaxOrient=1 notices 1 dialogs 0 shows bar 0..359 at 1 freq 30
work panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TBitBtn@102,68 click: nothing notices 0 dialogs 1 shows glyph 0x0 #2166136261
work panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TBitBtn@8,68 click: nothing notices 0 dialogs 0 shows glyph 0x0 #2166136261
work panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TComboBox@8,34 down: BrushDensity=7 BgType=1 BgColor=1193046 BrushType=1 BrushRelief=2 BrushColor=6636321 MinSize=5 MaxSize=60 SizeType=3 SizeVar=11 MinOrient=10 MaxOrient=200 OrientType=4 OrientVar=33 MinTransp=12 MaxTransp=44 TranspType=5 TranspVar=55 ColorHVar=66 ColorSVar=77 ColorBVar=88 PlaceVert=41 PlaceHorz=42 PlaceType=6 PaperRelief=99 PaperThreshold=17 Brush='ander.bmp' Paper='ruw.bmp' notices 1 dialogs 0 shows combo Grof\r\n at 0 drop 20
work panel/TPageControl@0,0/TTabSheet:Standaard/TGroupBox@2,0/TComboBox@8,34 end: nothing notices 0 dialogs 0 shows combo Grof\r\n at 0 drop 20
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TComboBox@6,108 down: TranspType=1 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 1 drop 12
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TComboBox@6,108 end: TranspType=11 notices 1 dialogs 0 shows combo Willekeurig\r\nHelderheid\r\nKleur schaduw\r\nIntensiteit\r\nVerticale positie\r\nHorizontale positie\r\nRadius\r\nRadiaal\r\nRoodkanaal\r\nGroenkanaal\r\nBlauwkanaal\r\nGrijskanaal\r\n at 11 drop 12
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,150 7: TranspVar=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,150 -3: TranspVar=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,150 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,150 999: TranspVar=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,30 7: MinTransp=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,30 -3: MinTransp=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,30 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,30 999: MinTransp=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,68 7: MaxTransp=7 notices 1 dialogs 0 shows intedit 0..100 at 7
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,68 -3: MaxTransp=0 notices 1 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,68 x: nothing notices 0 dialogs 0 shows intedit 0..100 at 0
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TIntEdit@152,68 999: MaxTransp=100 notices 3 dialogs 0 shows intedit 0..100 at 100
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,148 end: TranspVar=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,148 home: TranspVar=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,148 right: TranspVar=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,28 end: MinTransp=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,28 home: MinTransp=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,28 right: MinTransp=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,66 end: MaxTransp=100 notices 1 dialogs 0 shows bar 0..100 at 100 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,66 home: MaxTransp=0 notices 1 dialogs 0 shows bar 0..100 at 0 freq 10
work panel/TPageControl@0,0/TTabSheet:Transparantie/TGroupBox@2,0/TTrackBar@4,66 right: MaxTransp=1 notices 1 dialogs 0 shows bar 0..100 at 1 freq 10
)fixture";
