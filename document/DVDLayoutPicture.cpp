#include "document/DVDLayoutPicture.h"

#include "document/Layer.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinSync.h"

namespace LW {

namespace {

// Takes file name, format and background pixels of source into a new picture of its size.
void TakeFrom(Picture& picture, const Picture& source)
{
    picture.SetFileName(source.GetFileName());
    picture.SetFormat(source.GetFormat());
    picture.GetBackground()->CopyPixels(*source.GetBackground());
}

} // namespace

DVDLayoutPicture::DVDLayoutPicture(const GSize& size) : Picture(size) {}

DVDLayoutPicture::~DVDLayoutPicture()
{
    // The platform confines the name to this user's events; an empty name opens nothing.
    if (eventName.GetLength() == 0)
        return;
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, eventName.c_str());
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

GString DVDLayoutPicture::GetName() const
{
    return LoadGStr(DVDLayoutNameStringId);
}

DVDLayoutAlphaPicture::DVDLayoutAlphaPicture(const Picture& source) : DVDLayoutPicture(source.GetBackground()->GetSize())
{
    TakeFrom(*this, source);
}

DVDLayoutBackgroundPicture::DVDLayoutBackgroundPicture(const Picture& background, const Picture& alpha)
    : DVDLayoutPicture(background.GetBackground()->GetSize())
{
    TakeFrom(*this, background);
    overlay.reset(alpha.GetBackground()->Clone());
    if (!overlay)
        throw GExNoMemory();
}

DVDLayoutBackgroundPicture::~DVDLayoutBackgroundPicture() = default;

} // namespace LW
