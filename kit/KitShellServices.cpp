/*
 * Holds two replaceable providers in function-local statics and asks them anew on each call,
 * falling back to the kit's own hidden panel or a fixed colour.
 */
#include "kit/KitShellServices.h"

#include "platform/vcl/ExtCtrls.h"

#include <utility>

namespace {

ParkingPanelProvider& ParkingProvider()
{
    static ParkingPanelProvider provider;
    return provider;
}

PanelColorProvider& ColorProvider()
{
    static PanelColorProvider provider;
    return provider;
}

// Never deleted: parked controls may still name it as their parent when static objects go.
TWinControl* KitParkingPanel()
{
    static TPanel* panel = [] {
        auto* p = new TPanel(nullptr);
        p->SetVisible(false);
        return p;
    }();
    return panel;
}

} // namespace

void SetParkingPanelProvider(ParkingPanelProvider provider)
{
    ParkingProvider() = std::move(provider);
}

TWinControl* GetParkingPanel()
{
    // The provider's answer is tested as well as its presence, so a null answer still leads to the
    // kit's panel and the caller gets a control either way.
    if (ParkingProvider())
        if (TWinControl* panel = ParkingProvider()())
            return panel;
    return KitParkingPanel();
}

void SetPanelColorProvider(PanelColorProvider provider)
{
    ColorProvider() = std::move(provider);
}

GColor GetPanelColor()
{
    if (ColorProvider())
        return ColorProvider()();
    return GColor(235, 236, 238, 255);
}
