// The filter plug-in interface as this platform's host and the plug-ins built for it declare it:
// the parameter block a plug-in's entry point receives, the callback suites it may call, the
// selectors, filter cases, input and output handling codes and error codes.
//
// The plug-ins are libraries of this machine built against this header, so the record uses the
// natural 64-bit layout: pointers and the data word kept across the calls of a run are
// pointer-sized, and rectangles and points carry 32-bit coordinates. Plug-ins read and write the
// fields by name; nothing stores or streams the record.
#pragma once

#include <cstdint>

namespace fplug {

// Entry point selectors, in the order the host calls them.
enum : std::int16_t {
    kSelectorParameters = 1,
    kSelectorPrepare = 2,
    kSelectorStart = 3,
    kSelectorContinue = 4,
    kSelectorFinish = 5,
};

// Filter cases: the kind of data a run filters. The host offers 1 to 3.
enum : std::int16_t {
    kFilterCaseFlatImageNoSelection = 1,
    kFilterCaseFlatImageWithSelection = 2,
    kFilterCaseFloatingSelection = 3,
    kFilterCaseEditableTransparencyNoSelection = 4,
    kFilterCaseEditableTransparencyWithSelection = 5,
    kFilterCaseProtectedTransparencyNoSelection = 6,
    kFilterCaseProtectedTransparencyWithSelection = 7,
};
inline constexpr int kFilterCaseCount = 7;

// Input handling codes (how transparent pixels reach the plug-in).
enum : std::uint8_t {
    kInputCantFilter = 0,
    kInputStraightData = 1,
    kInputBlackMat = 2,
    kInputGrayMat = 3,
    kInputWhiteMat = 4,
    kInputDefringe = 5,
    kInputBlackZap = 6,
    kInputGrayZap = 7,
    kInputWhiteZap = 8,
    kInputFillMask = 9,
    kInputBackgroundZap = 10,
    kInputForegroundZap = 11,
};

// Output handling codes (how the plug-in's result is written back).
enum : std::uint8_t {
    kOutputCantFilter = 0,
    kOutputStraightData = 1,
    kOutputBlackMat = 2,
    kOutputGrayMat = 3,
    kOutputWhiteMat = 4,
    kOutputFillMask = 9,
};

// Bit 0 of a filter case's first flags byte: the plug-in writes every output pixel itself, so the
// host need not fill the output buffer first.
inline constexpr std::uint8_t kFlagDontCopyToDestination = 0x01;

// Results.
enum : std::int16_t {
    kNoError = 0,
    kUserCanceled = -128,
    kMemoryFull = -108,
};

// The image mode the host offers: RGB colour.
inline constexpr std::int16_t kImageModeRGB = 3;
// Bit of the first byte of a plug-in's supported modes: RGB colour.
inline constexpr std::uint8_t kModeBitRGB = 0x10;

// Colour services: the choose-colour selector and the RGB colour space (-1: the caller's space).
inline constexpr std::int16_t kColorServicesChooseColor = 0;
inline constexpr std::int16_t kColorSpaceRGB = 0;
inline constexpr std::int16_t kColorSpaceChosen = -1;

struct Rect32 {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct Point32 {
    std::int32_t v; // rows
    std::int32_t h; // columns
};

struct Color16 {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

using Fixed = std::int32_t; // 16.16 fixed point
using BufferID = void*;
using Handle = void*;

// One mask of a pixel map's mask chain.
struct PixelMask {
    const PixelMask* next;
    const void* maskData;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t maskDescription; // 4: the bytes are inverted (255 - value)
};
inline constexpr std::int32_t kMaskDescriptionInverted = 4;

// The pixels displayPixels draws: three planes of bytes.
struct PixelMap {
    std::int32_t version; // 1 or higher: the mask chain and its phase are read
    Rect32 bounds;
    std::int32_t imageMode;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t planeBytes;
    const void* baseAddr;
    const PixelMask* masks;
    std::int32_t maskPhaseRow;
    std::int32_t maskPhaseCol;
};

struct ColorServicesInfo {
    std::int16_t selector;
    std::int16_t sourceSpace;
    std::int16_t resultSpace;
    std::int16_t colorComponents[4];
    const char* pickerPrompt;
};

struct BufferProcs {
    std::int16_t bufferProcsVersion; // 2
    std::int16_t numBufferProcs;     // 5
    std::int16_t (*allocateProc)(std::int32_t size, BufferID* bufferID);
    void* (*lockProc)(BufferID bufferID, bool moveHigh);
    void (*unlockProc)(BufferID bufferID);
    void (*freeProc)(BufferID bufferID);
    std::int32_t (*spaceProc)();
};

struct HandleProcs {
    std::int16_t handleProcsVersion; // 1
    std::int16_t numHandleProcs;     // 8
    Handle (*newProc)(std::int32_t size);
    void (*disposeProc)(Handle handle);
    std::int32_t (*getSizeProc)(Handle handle);
    std::int16_t (*setSizeProc)(Handle handle, std::int32_t newSize);
    void* (*lockProc)(Handle handle, bool moveHigh);
    void (*unlockProc)(Handle handle);
    void (*recoverSpaceProc)(std::int32_t size);
    void (*disposeRegularHandleProc)(Handle handle);
};

struct ImageServicesProcs {
    std::int16_t imageServicesProcsVersion; // 1
    std::int16_t numImageServicesProcs;     // 4
    std::int16_t (*interpolate1DProc)(void* params);
    std::int16_t (*interpolate2DProc)(void* params);
    std::int16_t (*interpolate1DMultiProc)(void* params);
    std::int16_t (*interpolate2DMultiProc)(void* params);
};

struct PropertyProcs {
    std::int16_t propertyProcsVersion; // 1
    std::int16_t numPropertyProcs;     // 2
    std::int16_t (*getPropertyProc)(std::uint32_t signature, std::uint32_t key, std::int32_t index,
                                    std::intptr_t* simpleProperty, Handle* complexProperty);
    std::int16_t (*setPropertyProc)(std::uint32_t signature, std::uint32_t key, std::int32_t index,
                                    std::intptr_t simpleProperty, Handle complexProperty);
};

struct ChannelPortProcs {
    std::int16_t channelPortProcsVersion; // 1
    std::int16_t numChannelPortProcs;     // 3
    std::int16_t (*readPixelsProc)(void* port, void* params);
    std::int16_t (*writeBasePixelsProc)(void* port, void* params);
    std::int16_t (*readPortForWritePortProc)(void** readPort, void* writePort);
};

// What the host hands to the plug-in's own dialogs: the main window.
struct PlatformData {
    void* hwnd;
};

struct FilterRecord {
    std::int32_t serialNumber;
    bool (*abortProc)();
    void (*progressProc)(std::int32_t done, std::int32_t total);
    Handle parameters;
    Point32 imageSize;
    std::int16_t planes;
    Rect32 filterRect;
    Color16 background;
    Color16 foreground;
    std::int32_t maxSpace;
    std::int32_t bufferSpace;
    Rect32 inRect;
    std::int16_t inLoPlane;
    std::int16_t inHiPlane;
    Rect32 outRect;
    std::int16_t outLoPlane;
    std::int16_t outHiPlane;
    void* inData;
    std::int32_t inRowBytes;
    void* outData;
    std::int32_t outRowBytes;
    bool isFloating;
    bool haveMask;
    bool autoMask;
    Rect32 maskRect;
    void* maskData;
    std::int32_t maskRowBytes;
    std::uint8_t backColor[4];
    std::uint8_t foreColor[4];
    std::uint32_t hostSig;
    void (*hostProc)(std::int16_t selector, std::intptr_t* data);
    std::int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point32 floatCoord;
    Point32 wholeSize;
    PlatformData* platformData;
    BufferProcs* bufferProcs;
    void* resourceProcs;
    void (*processEvent)(void* event);
    std::int16_t (*displayPixels)(const PixelMap* source, const Rect32* srcRect, std::int32_t dstRow,
                                  std::int32_t dstCol, void* platformContext);
    HandleProcs* handleProcs;
    std::int16_t filterCase;
    std::int16_t (*advanceState)();
    std::int16_t (*getPropertyObsolete)(std::uint32_t signature, std::uint32_t key, std::int32_t index,
                                        std::intptr_t* simpleProperty, Handle* complexProperty);
    std::int8_t samplingSupport; // 1: integral sampling
    Fixed inputRate;
    Fixed maskRate;
    std::int16_t (*colorServices)(ColorServicesInfo* info);
    std::int16_t inLayerPlanes;
    std::int16_t outLayerPlanes;
    std::int16_t inColumnBytes;
    std::int16_t outColumnBytes;
    std::int16_t inPlaneBytes;
    std::int16_t outPlaneBytes;
    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    char* errorString; // 256 bytes
    ChannelPortProcs* channelPortProcs;
    void* documentInfo;
};

// The entry point: selector, parameter block, the data word kept across a run's calls, result.
using EntryProc = void (*)(std::int16_t selector, FilterRecord* record, std::intptr_t* data, std::int16_t* result);

} // namespace fplug
