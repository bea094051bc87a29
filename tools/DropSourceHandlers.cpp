/*
 * Both handlers make their block in the constructor's base call, where a null source gives a null
 * block and so sets ok to false.
 */
#include "tools/DropSourceHandlers.h"

#include "document/Clipboard.h"
#include "document/Layer.h"
#include "platform/win32/WinGlobal.h"

DropSourceBlockHandler::~DropSourceBlockHandler()
{
    // After GetData the block belongs to the drag, and freeing it here as well would free it
    // twice.
    if (block && !fetched)
        GlobalFree(block);
}

HGLOBAL DropSourceBlockHandler::GetData()
{
    fetched = block != nullptr;
    return block;
}

DropSourceLWLayer1Handler::DropSourceLWLayer1Handler(LW::Picture* picture, bool& ok)
    : DropSourceBlockHandler(picture ? LW::Clipboard::WriteLayer(picture) : nullptr)
{
    ok = IsOk();
}

GClipboardFormat DropSourceLWLayer1Handler::GetFormat() { return GCF_LAYER; }

DropSourceDIBHandler::DropSourceDIBHandler(const LW::Layer* layer, bool& ok)
    : DropSourceBlockHandler(layer ? LW::Clipboard::WriteDib(*layer) : nullptr)
{
    ok = IsOk();
}

GClipboardFormat DropSourceDIBHandler::GetFormat() { return GCF_DIB; }
