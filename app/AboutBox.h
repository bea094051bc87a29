// TAboutBox: the modal information window of the Help menu: the program's title and version, the
// legal notices and contact links, the credits of the picture libraries and the machine's memory
// at the moment the box is made.
#pragma once

#include "kit/SkinFormKinds.h"

class GSkin;
class GcImage;
class GcWebLink;
class ModalResultButton;
class TLabel;
class TPanel;

class TAboutBox : public DialogSkinForm {
public:
    // The logo is the snippet "Logo" of the skin, by default the main window's form skin.
    explicit TAboutBox(TComponent* owner, const GSkin* skin = nullptr);
    ~TAboutBox() override;
    AnsiString ClassName() const override { return "TAboutBox"; }

    TPanel* Panel;
    TLabel* Title;
    TLabel* Version;
    TLabel* Credits;
    TLabel* PhysicalMemory;
    TLabel* SwapMemory;
    GcWebLink* WebLink;
    GcWebLink* UsLink;
    GcWebLink* EuropeLink;
    GcImage* Logo;
    ModalResultButton* OkButton;

    // The information addresses of the links.
    static constexpr const char* kUsAddress = "mailto:info-us@example.org";
    static constexpr const char* kEuropeAddress = "mailto:info-eu@example.org";

private:
    TLabel* AddLabel(const AnsiString& text, int left, int top, int width, int height, bool wrap);
    GcWebLink* AddLink(const GString& address, int left, int top, int width, int height);
};
