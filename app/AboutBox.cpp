/*
 * Builds a fixed-size modal box in its constructor: a lowered panel carries the texts, links and
 * logo, and the OK button sits in the strip below it. The text helpers load resource strings and
 * fill in figures and library versions, while AddLabel and AddLink put the results on the panel.
 * Panel must therefore exist before either is called. Labels, panel and divider are owned by the
 * form as components; the links, logo and button are deleted in the destructor.
 */
#include "app/AboutBox.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/Core.h"
#include "app/ShellDialogParts.h"
#include "imageio/LibraryVersions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSystem.h"
#include "kit/GFormSkin.h"
#include "kit/GcImage.h"
#include "kit/SkinSrv.h"
#include "kit/TWebLink.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kStrCaption = 50097;
constexpr int kStrVersion = 50139;
constexpr int kStrRights = 49352;
constexpr int kStrWebAddress = 50331;
constexpr int kStrOk = 49860;
constexpr int kStrWebsite = 50274;
constexpr int kStrUs = 50275;
constexpr int kStrEurope = 50276;
constexpr int kStrProtection = 49383;
constexpr int kStrTrademark = 49163;
constexpr int kStrOtherTrademarks = 49204;
constexpr int kStrCredits = 50076;
constexpr int kStrPhysical = 49890;
constexpr int kStrSwap = 49256;
constexpr int kStrFree = 49516;

// The three address rows of the left-hand column (below the copyright text): a caption, and the
// link on the line under it, which leaves the link the column's whole width.
constexpr int kLinkRowTop = 146;
// The captions stand at 146, 186 and 226 and their links 15 lower, at 161, 201 and 241. A caption
// is 13 high, so the first ends at 159, just above its link.
constexpr int kLinkRowHeight = 40;
constexpr int kLinkOffset = 15;
constexpr int kLinkLeft = 16;
// The links end before the right-hand column, which starts at 248.
constexpr int kLinkWidth = 248 - 6 - kLinkLeft;

// Red 218, green 219, blue 224.
constexpr TColor kPanelColor = static_cast<TColor>(14736346);

// Both amounts arrive in bytes and are divided down to whole kB, so 8589934592 bytes show as
// 8388608 kB. A 64-bit count divided by 1024 has at most 17 digits, so both numbers fit the buffer
// with room to spare.
AnsiString MemoryLine(int id, std::uint64_t total, std::uint64_t available)
{
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ": %llu kB, %llu kB ", static_cast<unsigned long long>(total / 1024),
                  static_cast<unsigned long long>(available / 1024));
    return LoadRStr(id) + numbers + LoadRStr(kStrFree);
}

// The credits with the library versions in place of its "%s" marks, in order.
AnsiString CreditsText()
{
    // Each version is copied into a std::string here, because the pointer from c_str() dies with
    // the temporary it came from.
    const std::string versions[] = {JpegLibraryVersion().c_str(), PngLibraryVersion().c_str(),
                                    TiffLibraryVersion().c_str()};
    std::string text = LoadRStr(kStrCredits).c_str();
    std::size_t at = 0;
    for (const std::string& version : versions) {
        // With fewer marks than versions the loop stops and the remaining versions are left out;
        // surplus marks stay in the text as they are.
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, version);
        // The search resumes behind the inserted version, so a "%s" inside a version would not be
        // taken for the next mark.
        at += version.size();
    }
    return AnsiString(text.c_str());
}

void UseHeavyFont(TLabel* label, int height)
{
    TFont font;
    font.SetName("Arial Black");
    font.SetHeight(height);
    font.SetColor(clBlack);
    label->SetFont(font);
}

// Returns null when there is neither a given skin nor a main form skin to fall back on; the
// constructor hands that null on to GcImage.
GBitmap* SkinLogo(const GSkin* skin)
{
    if (!skin) {
        SkinSrv* skins = TheCore ? TheCore->GetSkinSrv() : nullptr;
        skin = skins ? skins->GetMainFormSkin() : nullptr;
    }
    return skin ? skin->GetSnippet("Logo") : nullptr;
}

} // namespace

TAboutBox::TAboutBox(TComponent* owner, const GSkin* skin) : DialogSkinForm(owner)
{
    SetClientSize(this, 501, 371);
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    // The layout below is in fixed pixels, so the form must not be rescaled to the screen's font
    // size.
    SetScaled(false);
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    SetFont(font);
    SetCaption(Core::FormatWithTitle(kStrCaption, true, true));

    Panel = new TPanel(this);
    // The panel leaves 4 pixels at the left, top and right (4 + 493 + 4 = 501). It ends at 337,
    // which leaves 34 pixels below for the button.
    PlaceInClient(this, Panel, 4, 4, 493, 333);
    Panel->SetBevelOuter(bvLowered);
    Panel->SetColor(kPanelColor);
    Panel->SetFont(font);

    Title = AddLabel(Core::GetProgramTitle(true, false).c_str(), 15, 16, 193, 28, false);
    UseHeavyFont(Title, -20);
    Version = AddLabel(LoadRStr(kStrVersion) + " " + GetProductVersionString(4).c_str(), 16, 40, 55, 18, false);
    UseHeavyFont(Version, -13);
    AddLabel(LoadRStr(kStrRights), 16, 64, 83, 13, false);
    // Each link under its caption, as wide as its address, at most up to the right-hand column.
    WebLink = AddLink(LoadGStr(kStrWebAddress), kLinkLeft, kLinkRowTop + kLinkOffset, kLinkWidth, 13);
    UsLink = AddLink(kUsAddress, kLinkLeft, kLinkRowTop + kLinkRowHeight + kLinkOffset, kLinkWidth, 13);
    EuropeLink = AddLink(kEuropeAddress, kLinkLeft, kLinkRowTop + 2 * kLinkRowHeight + kLinkOffset, kLinkWidth, 13);
    // Centred under the panel: (501 - 65) / 2 = 218.
    OkButton = new ModalResultButton(this, LoadGStr(kStrOk), 218, 344, 65, 25, kModalOk);
    // Enter and Escape both close the box.
    SetDialogButtons(OkButton, nullptr);

    Logo = new GcImage(nullptr, SkinLogo(skin));
    Logo->MoveTo(380, 28);
    Logo->SetParentWindow(Panel);

    AddLabel(LoadRStr(kStrWebsite) + ":", 16, kLinkRowTop, kLinkWidth, 13, false);
    AddLabel(LoadRStr(kStrUs) + ":", 16, kLinkRowTop + kLinkRowHeight, kLinkWidth, 13, false);
    AddLabel(LoadRStr(kStrEurope) + ":", 16, kLinkRowTop + 2 * kLinkRowHeight, kLinkWidth, 13, false);
    AddLabel(LoadRStr(kStrProtection), 16, 100, 209, 39, true);
    AddLabel(LoadRStr(kStrTrademark), 248, 100, 233, 45, true);
    AddLabel(LoadRStr(kStrOtherTrademarks), 248, 144, 233, 65, true);
    Credits = AddLabel(CreditsText(), 248, 208, 232, 52, true);

    auto* divider = new TBevel(this);
    divider->SetParent(Panel);
    divider->SetBounds(8, 288, 478, 41);
    // Only the top edge of the bevel is drawn, so it appears as a line at 288 whatever its height.
    divider->SetShape(bsTopLine);

    const GMemoryStatus memory = GetMemoryStatus();
    PhysicalMemory = AddLabel(MemoryLine(kStrPhysical, memory.totalPhys, memory.availPhys), 16, 296, 72, 13, false);
    SwapMemory = AddLabel(MemoryLine(kStrSwap, memory.totalPageFile, memory.availPageFile), 16, 312, 84, 13, false);
}

// The form's default button is unset before OkButton is deleted, so the form keeps no pointer to a
// deleted button.
TAboutBox::~TAboutBox()
{
    delete WebLink;
    delete UsLink;
    delete EuropeLink;
    delete Logo;
    SetDialogButtons(nullptr, nullptr);
    delete OkButton;
}

// The label belongs to the form, so the caller must not delete it. Wrapping text keeps exactly the
// given bounds, which is why automatic sizing is turned off before the caption is set.
TLabel* TAboutBox::AddLabel(const AnsiString& text, int left, int top, int width, int height, bool wrap)
{
    auto* label = new TLabel(this);
    label->SetParent(Panel);
    label->SetBounds(left, top, width, height);
    if (wrap) {
        label->SetAutoSize(false);
        label->SetWordWrap(true);
    }
    label->SetCaption(text);
    return label;
}

GcWebLink* TAboutBox::AddLink(const GString& address, int left, int top, int width, int height)
{
    auto* link = new GcWebLink(nullptr);
    link->SetCaption(address);
    link->SetParentWindow(Panel);
    // As wide as the address in the link's font, at most the width given.
    if (TWebLink* label = link->GetLink()) {
        // The bitmap serves only as a canvas to measure on, so one pixel is enough. It needs the
        // label's own font, or the width would be that of another typeface.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*label->Font());
        width = std::min(width, measure.Canvas()->TextWidth(address.c_str()) + 2);
    }
    link->SetBounds(left, top, width, height);
    return link;
}
