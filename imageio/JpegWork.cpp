/*
 * Reads the marker structure of JPEG data without decoding a coefficient, and works out from it
 * how much decoding the data asks for. A source hands out windows of bytes, from memory or from a
 * stream; the walk moves through them, keeping the stream offset across windows. The caller asks
 * for the next marker in a loop and may fetch a segment's body before asking again; a body left
 * unread is passed over, and so is the entropy-coded data after a scan header. The shape of a
 * whole JPEG is gathered by such a loop, its scan totals being taken from the walk afterwards.
 */
#include "imageio/JpegWork.h"

#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace jpegwork {

// A negative size counts as unknown and gets the whole cap. Otherwise the result is 1024 bytes per
// file byte, at least 16 MiB but never above the cap: 10,000 bytes would give 10,240,000 and are
// raised to 16,777,216, while 100,000 bytes give 102,400,000 if the cap allows it.
std::uint64_t CoefficientMemory(std::int64_t fileBytes, std::uint64_t cap)
{
    constexpr std::uint64_t kCoefficientBytesPerFileByte = 8 * 128;
    constexpr std::uint64_t kLeast = std::uint64_t{16} << 20;
    if (fileBytes < 0)
        return cap;
    const std::uint64_t held = static_cast<std::uint64_t>(fileBytes);
    // Dividing the cap instead of multiplying the size keeps the product below from overflowing.
    if (held > cap / kCoefficientBytesPerFileByte)
        return cap;
    return std::min(cap, std::max(kLeast, held * kCoefficientBytesPerFileByte));
}

namespace {

bool IsFrameMarker(std::uint8_t m)
{
    // C4, C8 and CC lie in the range of the frame markers but stand for Huffman tables, a reserved
    // code and arithmetic conditioning.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsRestartMarker(std::uint8_t m)
{
    return m >= 0xD0 && m <= 0xD7;
}

// The blocks of one pass over a frame of width x height whose components have the sampling
// factors given (H, V pairs): each component's blocks in whole MCUs.
std::uint64_t BlocksOfFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* components, int count)
{
    // Each component takes three bytes, the middle one holding H in the high and V in the low four
    // bits. Starting at 1 keeps the divisors below from being zero when the factors are. Example:
    // 100 x 50 with factors 2x2, 1x1, 1x1 has MCUs of 16 x 16, so 7 columns, 4 rows and 6 blocks
    // per MCU: 168 blocks.
    int hMax = 1, vMax = 1;
    for (int c = 0; c < count; ++c) {
        hMax = std::max(hMax, components[3 * c + 1] >> 4);
        vMax = std::max(vMax, components[3 * c + 1] & 15);
    }
    const std::uint64_t mcuColumns = (std::uint64_t{width} + 8u * static_cast<unsigned>(hMax) - 1) / (8u * static_cast<unsigned>(hMax));
    const std::uint64_t mcuRows = (std::uint64_t{height} + 8u * static_cast<unsigned>(vMax) - 1) / (8u * static_cast<unsigned>(vMax));
    std::uint64_t perMcu = 0;
    for (int c = 0; c < count; ++c)
        perMcu += static_cast<std::uint64_t>(components[3 * c + 1] >> 4) * (components[3 * c + 1] & 15);
    return mcuColumns * mcuRows * std::max<std::uint64_t>(perMcu, 1);
}

} // namespace

// The whole range goes out as one window; the next call returns 0, which the walk takes as the
// end.
std::size_t MemorySource::Fetch(const std::uint8_t*& bytes)
{
    bytes = m_data;
    const std::size_t length = m_length;
    m_data += length;
    m_length = 0;
    return length;
}

bool MemorySource::Skip(std::uint64_t count)
{
    // The walk asks for a skip only beyond its current window, and that window already reached the
    // end of the data.
    return count == 0;
}

std::int64_t MemorySource::Left() const
{
    return static_cast<std::int64_t>(m_length);
}

StreamSource::StreamSource(GStream& stream) : m_stream(stream), m_buffer(std::size_t{1} << 15) {}

// Each call overwrites the buffer, so pointers into the previous window then show other bytes. A
// read error and the end of the stream both give 0.
std::size_t StreamSource::Fetch(const std::uint8_t*& bytes)
{
    const std::int32_t got = m_stream.Read(m_buffer.data(), static_cast<std::int32_t>(m_buffer.size()));
    if (got <= 0)
        return 0;
    bytes = m_buffer.data();
    return static_cast<std::size_t>(got);
}

bool StreamSource::Skip(std::uint64_t count)
{
    const std::int64_t left = m_stream.BytesLeft();
    if (count == 0)
        return true;
    // A negative count of bytes left means the length is unknown; then the seek alone decides.
    if (left >= 0 && count > static_cast<std::uint64_t>(left))
        return false;
    return count <= INT32_MAX && m_stream.Seek(static_cast<std::int32_t>(count), 1);
}

std::int64_t StreamSource::Left() const
{
    return m_stream.BytesLeft();
}

bool MarkerWalk::Refill()
{
    // The finished window's length goes into the base offset before the window is replaced, or
    // Position would fall behind. At the end the null window adds nothing, so repeated calls do no
    // harm.
    m_windowAt += static_cast<std::uint64_t>(m_end - m_window);
    const std::uint8_t* bytes = nullptr;
    const std::size_t length = m_source.Fetch(bytes);
    if (length == 0) {
        m_window = m_p = m_end = nullptr;
        return false;
    }
    m_window = m_p = bytes;
    m_end = bytes + length;
    return true;
}

bool MarkerWalk::NextByte(std::uint8_t& byte)
{
    if (m_p == m_end && !Refill())
        return false;
    byte = *m_p++;
    return true;
}

std::uint64_t MarkerWalk::Position() const
{
    return m_windowAt + static_cast<std::uint64_t>(m_p - m_window);
}

bool MarkerWalk::PassOver(std::uint64_t count)
{
    const auto buffered = static_cast<std::uint64_t>(m_end - m_p);
    if (count <= buffered) {
        m_p += count;
        return true;
    }
    // Only the part beyond the window is left to the source: with 40 bytes buffered and 100 to
    // pass, it skips 60.
    count -= buffered;
    m_windowAt += static_cast<std::uint64_t>(m_end - m_window);
    m_window = m_p = m_end = nullptr;
    if (!m_source.Skip(count))
        return false;
    m_windowAt += count;
    return true;
}

// Through a scan's entropy-coded data to the marker that ends it (kept as pending); false when
// the bytes end first.
bool MarkerWalk::WalkScanData()
{
    for (;;) {
        if (m_p == m_end && !Refill())
            return false;
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(m_p, 0xFF, static_cast<std::size_t>(m_end - m_p)));
        if (!found) {
            m_entropyBytes += static_cast<std::uint64_t>(m_end - m_p);
            m_p = m_end;
            continue;
        }
        m_entropyBytes += static_cast<std::uint64_t>(found - m_p);
        m_p = found + 1;
        // Any number of FF fill bytes may precede the code, and the code may lie in the next
        // window.
        std::uint8_t code = 0xFF;
        while (code == 0xFF) {
            if (!NextByte(code))
                return false;
        }
        // FF 00 is a data byte FF with its stuffed zero, and restart markers belong to the scan;
        // neither ends it.
        if (code == 0x00 || IsRestartMarker(code)) {
            m_entropyBytes += 2;
            m_restarts += code != 0x00 ? 1 : 0;
            continue;
        }
        m_pending = true;
        m_pendingCode = code;
        // Points at the FF directly before the code: for FF FF DA at offsets 10 to 12, Position is
        // 13 and the marker is at 11.
        m_pendingAt = Position() - 2;
        return true;
    }
}

bool MarkerWalk::Next(Marker& marker)
{
    if (m_ended)
        return false;
    // The order matters: first the rest of the previous body, then the scan data behind it, and
    // only then the search for a marker. Otherwise bytes inside a segment could pass for markers.
    const std::uint64_t bodyLeft = m_bodyLeft;
    m_bodyLeft = 0;
    if (!PassOver(bodyLeft)) {
        m_ended = true;
        return false;
    }
    if (m_scanFollows) {
        m_scanFollows = false;
        if (!WalkScanData()) {
            m_ended = true;
            return false;
        }
    }
    marker = Marker();
    // The scan walk has already consumed this marker's bytes, so it is handed out from the saved
    // code and offset.
    if (m_pending) {
        m_pending = false;
        marker.code = m_pendingCode;
        marker.at = m_pendingAt;
    } else {
        for (;;) {
            if (m_p == m_end && !Refill()) {
                m_ended = true;
                return false;
            }
            if (*m_p != 0xFF) {
                // On to the next 0xFF of the stretch at once.
                const auto* found =
                    static_cast<const std::uint8_t*>(std::memchr(m_p, 0xFF, static_cast<std::size_t>(m_end - m_p)));
                const std::uint8_t* to = found ? found : m_end;
                marker.extraneous += static_cast<std::uint64_t>(to - m_p);
                m_p = to;
                continue;
            }
            ++m_p;
            std::uint8_t code = 0xFF;
            while (code == 0xFF) {
                if (!NextByte(code)) {
                    m_ended = true;
                    return false;
                }
            }
            marker.code = code;
            marker.at = Position() - 2;
            break;
        }
    }
    const std::uint8_t code = marker.code;
    // These codes have no length field. EOI is still returned to the caller, but the following
    // call gives false.
    if (code == 0x00 || code == 0x01 || code == 0xD8 || code == 0xD9 || IsRestartMarker(code)) {
        m_ended = code == 0xD9;
        return true;
    }
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!NextByte(high) || !NextByte(low)) {
        m_ended = m_cut = true;
        return false;
    }
    const std::uint32_t length = std::uint32_t{high} << 8 | low;
    const auto buffered = static_cast<std::uint64_t>(m_end - m_p);
    const std::int64_t left = m_source.Left();
    // The length field counts its own two bytes, so less than 2 is invalid. A body larger than
    // what remains is refused here when the source knows its size: length 100 needs 98 bytes, and
    // 30 buffered plus 50 left are too few.
    if (length < 2 || (left >= 0 && length - 2 > buffered + static_cast<std::uint64_t>(left))) {
        m_ended = m_cut = true;
        return false;
    }
    marker.segment = true;
    marker.bodyLength = length - 2;
    m_bodyLeft = marker.bodyLength;
    if (code == 0xDA) {
        ++m_scans;
        m_scanFollows = true;
    }
    return true;
}

// Gives a segment's body once, to be called before the next Next. Null means that the bytes ended
// inside the body; with no body bytes left the pointer has nothing to read behind it.
const std::uint8_t* MarkerWalk::Body()
{
    const std::uint64_t length = m_bodyLeft;
    if (length == 0)
        return m_body.data();
    m_bodyLeft = 0;
    // A body wholly inside the window is returned in place, without a copy, and holds only until
    // the window is refilled; one that crosses windows is gathered in m_body.
    if (static_cast<std::uint64_t>(m_end - m_p) >= length) {
        const std::uint8_t* body = m_p;
        m_p += length;
        return body;
    }
    m_body.clear();
    while (m_body.size() < length) {
        if (m_p == m_end && !Refill()) {
            m_ended = true;
            return nullptr;
        }
        const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(m_end - m_p), length - m_body.size());
        m_body.insert(m_body.end(), m_p, m_p + step);
        m_p += step;
    }
    return m_body.data();
}

// With frameOnly the walk stops at the first frame marker, even one too short to use, so the scan
// totals cover only what came before it. Without it a later usable frame replaces the values of an
// earlier one.
StreamShape ShapeOf(const std::uint8_t* data, std::size_t length, bool frameOnly)
{
    StreamShape shape;
    MemorySource source(data, length);
    MarkerWalk walk(source);
    Marker marker;
    while (walk.Next(marker)) {
        if (!marker.segment || !IsFrameMarker(marker.code))
            continue;
        if (marker.bodyLength >= 6) {
            const std::uint8_t* body = walk.Body();
            if (!body)
                break;
            const int count = body[5];
            // The body holds precision, height, width and component count in 6 bytes, then 3 bytes
            // per component; three components need 15. The check keeps BlocksOfFrame inside the
            // body.
            if (marker.bodyLength >= 6 + 3 * static_cast<std::uint32_t>(count)) {
                shape.frame = true;
                shape.progressive = marker.code == 0xC2 || marker.code == 0xC6 || marker.code == 0xCA || marker.code == 0xCE;
                shape.blocks = BlocksOfFrame(lw::LoadBE16(body + 3), lw::LoadBE16(body + 1), body + 6, count);
            }
        }
        if (frameOnly)
            break;
    }
    shape.scans = walk.Scans();
    shape.entropyBytes = walk.EntropyBytes();
    return shape;
}

} // namespace jpegwork
