#include "document/Selection.h"

#include <cstring>
#include <new>

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

Selection::Selection(const GSize& size) : PixChannel(size)
{
    if (unsigned char* p = GetBits())
        std::memset(p, 0, static_cast<size_t>(GetByteSize()));
}

Selection::Selection(const Selection& other) : PixChannel(other), bounds(other.bounds) {}

Selection::Selection(GStream& stream, bool& ok) : Selection(GSize(1, 1))
{
    ok = Read(stream);
}

Selection::~Selection() = default;

Selection* Selection::Clone() const
{
    try {
        return new Selection(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Selection::OnSizeChanged()
{
    // Every operation that replaces the samples with a block of another size ends here; the
    // bounds follow the new samples.
    UpdateBounds();
}

void Selection::UpdateBounds()
{
    bounds.Clear();
    bounds.Unite(PixChannel::GetBounds());
}

bool Selection::SetSize(const GSize& newSize)
{
    if (newSize == size)
        return true;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    if (chunk)
        std::memset(chunk->GetData(), 0, static_cast<size_t>(chunk->GetSize()));
    ReplacePixels(std::move(chunk), newSize);
    UpdateBounds();
    return true;
}

bool Selection::Write(GStream& stream) const
{
    return bounds.Write(stream) && PixChannel::Write(stream);
}

bool Selection::Read(GStream& stream)
{
    ClipRect stored;
    if (!stored.Read(stream))
        return false;
    // PixMap::Read changes the samples only when the whole record was read.
    if (!PixChannel::Read(stream))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::Rotate90()
{
    const bool ok = PixChannel::Rotate90();
    UpdateBounds();
    return ok;
}

bool Selection::FlipHorizontal()
{
    const bool ok = PixChannel::FlipHorizontal();
    UpdateBounds();
    return ok;
}

bool Selection::FlipVertical()
{
    const bool ok = PixChannel::FlipVertical();
    UpdateBounds();
    return ok;
}

bool Selection::Soften(int radius, bool showProgress)
{
    if (!PixChannel::Soften(radius, showProgress))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::GrowShrink(int radius)
{
    if (!PixChannel::GrowShrink(radius))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::Assign(const PixChannel& other)
{
    const bool ok = PixChannel::Assign(other);
    UpdateBounds();
    return ok;
}

void Selection::CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    PixChannel::CopyRect(src, srcRect, pos);
    UpdateBounds();
}

void Selection::CopyAlphaRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    PixChannel::CopyAlphaRect(src, srcRect, pos);
    UpdateBounds();
}

void Selection::FillRect(const GRect& r, unsigned char value)
{
    PixChannel::FillRect(r, value);
    UpdateBounds();
}

void Selection::Fill(unsigned char value)
{
    PixChannel::Fill(value);
    UpdateBounds();
}

bool Selection::Crop(const GRect& r)
{
    const bool ok = PixChannel::Crop(r);
    UpdateBounds();
    return ok;
}

bool Selection::ResizeCanvas(const GSize& newSize, int anchor, unsigned char fill)
{
    const bool ok = PixChannel::ResizeCanvas(newSize, anchor, fill);
    UpdateBounds();
    return ok;
}

bool Selection::Resample(const GSize& newSize, int filter, GProgressListener* progress)
{
    const bool ok = PixChannel::Resample(newSize, filter, progress);
    UpdateBounds();
    return ok;
}

bool Selection::Rotate180()
{
    PixChannel::FlipHorizontal();
    PixChannel::FlipVertical();
    UpdateBounds();
    return true;
}

bool Selection::Rotate270()
{
    PixChannel::FlipHorizontal();
    PixChannel::FlipVertical();
    const bool ok = PixChannel::Rotate90();
    if (!ok) {
        // Undo the half turn so a failed call leaves the mask as it was.
        PixChannel::FlipHorizontal();
        PixChannel::FlipVertical();
    }
    UpdateBounds();
    return ok;
}

bool Selection::ReadRect(GStream& stream, const GRect& r)
{
    const bool ok = PixChannel::ReadRect(stream, r);
    UpdateBounds();
    return ok;
}

bool Selection::SelectAll()
{
    PixChannel::Fill(255);
    UpdateBounds();
    return true;
}

bool Selection::Clear()
{
    PixChannel::Fill(0);
    UpdateBounds();
    return true;
}

bool Selection::Invert()
{
    if (unsigned char* p = GetBits()) {
        const size_t n = static_cast<size_t>(GetByteSize());
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>(~p[i]);
    }
    UpdateBounds();
    return true;
}

bool Selection::SelectRectangle(unsigned char, const GRect&, int)
{
    return false;
}

bool Selection::SelectEllipse(unsigned char, const GRect&, int)
{
    return false;
}
