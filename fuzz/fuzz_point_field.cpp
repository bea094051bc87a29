// Fuzz target: the point field set up from the input (points with any coordinates, ranges,
// plotting and drag rectangles, catch radius, flags, pictures and the layer order), then pressed,
// dragged, double-clicked, right-clicked and wheeled, fed joystick messages with any words, and
// polled from a joystick device whose 80-byte states come from the input, and painted in both
// painting models.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Controls/KVPointField.h"
#include "platform/standins/dinput8/JoystickDevice.h"
#include "platform/win32/WinJoystick.h"

#include <bit>
#include <cstring>

namespace {

using lwfuzz::Bytes;
using lwfuzz::Picture;

// Any double, NaN and infinities included, or a plain small one.
double PointFieldFuzzDouble(Bytes& b)
{
    // The low bit of the first byte chooses the kind of number: odd gives a whole number from
    // -32768 to 32767, so the word 0xFFFF becomes -1.0, and even takes a raw bit pattern.
    if (b.U8() & 1)
        return static_cast<double>(static_cast<std::int16_t>(b.U16()));
    // Two 32-bit draws fill all 64 bits, so the exponent is free as well: the pattern
    // 0x7FF0000000000000 comes out as positive infinity.
    const std::uint64_t bits = b.U32() | (static_cast<std::uint64_t>(b.U32()) << 32);
    return std::bit_cast<double>(bits);
}

// A joystick device whose answers and states come from the input.
class PointFieldFuzzJoystick : public IJoystickDevice {
public:
    // Keeps a reference, not a copy: device reads and the test body draw from one cursor, so a
    // poll between two steps shifts the bytes the next step sees. The Bytes object must outlive
    // the device.
    explicit PointFieldFuzzJoystick(Bytes& b) : m_bytes(b) {}
    HRESULT Acquire() override { return Answer(); }
    HRESULT Unacquire() override { return S_OK; }
    HRESULT Poll() override { return Answer(); }
    HRESULT GetDeviceState(DWORD size, void* state) override
    {
        // A wrong size is refused before any input byte is used or the buffer is touched.
        if (size != sizeof(JoystickState80))
            return JOYDEV_INVALIDPARAM;
        auto* bytes = static_cast<std::uint8_t*>(state);
        for (DWORD i = 0; i < size; ++i)
            bytes[i] = m_bytes.U8();
        // The answer is drawn after the buffer is filled, so a failure can come with a fully
        // written state, which the caller has to cope with.
        return Answer();
    }
    // Frees nothing, because the device is a local of the test function.
    ULONG Release() override { return 0; }

private:
    HRESULT Answer()
    {
        // Half of the remainders succeed: a byte of 6 leaves 2 and gives S_OK, while 4 leaves 0
        // and reports the input as lost.
        switch (m_bytes.U8() % 4) {
        case 0:
            return JOYDEV_INPUTLOST;
        case 1:
            return JOYDEV_NOTACQUIRED;
        default:
            return S_OK;
        }
    }
    Bytes& m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    lwfuzz::FuzzParent();
    lwfuzz::Library();
    Bytes b(data, size);
    // The parent is kept from one input to the next and created again only when it has no window
    // handle.
    static CWnd parent;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    PointFieldFuzzJoystick device(b);
    JoystickSetDeviceForTesting(&device);
    lwplatform::test::SetJoystickAttached(true);
    {
        // This scope destroys the field while the device is still installed; the device is taken
        // away only afterwards.
        CKV_PointField field;
        const RECT r = b.Rect();
        if (field.Create("", WS_CHILD | WS_VISIBLE, r, &parent, 7)) {
            // Kept apart from the field so that the loop can ask whether the window still exists
            // after a message.
            HWND window = field.GetSafeHwnd();
            field.SetInputRange(PointFieldFuzzDouble(b), PointFieldFuzzDouble(b));
            field.SetOutputRange(PointFieldFuzzDouble(b), PointFieldFuzzDouble(b));
            field.SetPlotRect(b.Rect());
            field.SetDragRect(b.Rect());
            field.SetCatchRadius(b.Value());
            field.SetFlags(b.U32());
            field.EnableInfoBox(b.U8() & 1);
            field.EnableRightClick(b.U8() & 1);
            field.SetJoystickRange(b.Value(), b.Value(), b.Value(), b.Value());
            field.SetLayerOrder({b.U8() & 31u, b.U8() & 31u, b.U8() & 31u, b.U8() & 31u, b.U8() & 31u});
            field.SetPictures({Picture(b), Picture(b)}, {POINT{b.Small(), b.Small()}});
            const int count = b.U8() % 6;
            for (int i = 0; i < count; ++i) {
                PointFieldPoint p;
                p.x = PointFieldFuzzDouble(b);
                p.y = PointFieldFuzzDouble(b);
                p.resetX = PointFieldFuzzDouble(b);
                p.resetY = PointFieldFuzzDouble(b);
                // The cast makes a byte of 200 into -56, so the value can be negative or far above
                // the two pictures given.
                p.picture = static_cast<std::int8_t>(b.U8());
                p.hidden = b.U8() & 1;
                p.flags = b.U8();
                p.priority = b.U32();
                p.orderKey = b.Value();
                // The characters are filled to the very end, so a text need not contain a
                // terminating zero.
                for (auto& text : p.texts)
                    for (std::size_t k = 0; k < text.size(); ++k)
                        text[k] = static_cast<char>(b.U8());
                field.AddPoint(p);
            }
            // The first index runs from 0 to 7 with at most five points added, so absent points
            // are addressed too.
            field.SetControlValue(static_cast<float>(PointFieldFuzzDouble(b)), b.U8() % 8, b.U8() % 3);
            field.GetControlValue(b.U8() % 8, b.U8() % 3);
            field.CaptureJoystick(true);
            // The remainder plus one gives 1 to 100, never zero.
            field.StartJoystickPolling(1 + b.U8() % 100);
            const int steps = b.U8() % 12;
            for (int i = 0; i < steps && ::IsWindow(window); ++i) {
                // For mouse messages the low word is x and the high word y, both signed:
                // 0x0010FFFB means x = -5, y = 16.
                const LPARAM at = static_cast<LPARAM>(b.U32());
                switch (b.U8() % 10) {
                case 0: field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at); break;
                case 1: field.SendMessage(WM_MOUSEMOVE, b.U8() & MK_LBUTTON, at); break;
                case 2: field.SendMessage(WM_LBUTTONUP, 0, at); break;
                case 3: field.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at); break;
                case 4: field.SendMessage(WM_RBUTTONDOWN, 0, at); break;
                case 5: field.SendMessage(0x4E0, b.U32(), at); break;
                case 6: field.SendMessage(MM_JOY1MOVE, b.U32(), at); break;
                case 7: field.SendMessage(b.U8() & 1 ? MM_JOY1BUTTONDOWN : MM_JOY1BUTTONUP, b.U32(), at); break;
                case 8: lwplatform::InjectJoystick(static_cast<std::int16_t>(b.U16()), b.U16(), b.U8()); break;
                // Remainder 9 takes the mouse capture away, possibly in the middle of a drag.
                default: ::ReleaseCapture(); break;
                }
                // The clock moves before the queue is drained, so what falls due can be handled
                // within the same step.
                lwplatform::test::AdvanceClock(b.U8());
                lwfuzz::Drain();
                // Checked again because the messages just handled may have destroyed the window;
                // RDW_UPDATENOW paints before the call returns.
                if (::IsWindow(window))
                    field.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            }
            field.StopJoystickPolling();
        }
    }
    lwplatform::test::SetJoystickAttached(false);
    // The device lives on this function's stack, so the pointer must be cleared before returning.
    JoystickSetDeviceForTesting(nullptr);
    lwfuzz::Drain();
    return 0;
}
