// Small types shared by the kit's components: size constraints, the cursor icon byte and the
// component collections.
#pragma once

#include "libs/GCL/GPtrOwnerSet.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GVector.h"

#include <cstdint>
#include <map>

class GcComponent;
class GString;
class TWinControl;

// A component's smallest and largest width and height. The defaults allow any size up to 65536.
struct GcSizeConstraints {
    int minWidth = 0;
    int maxWidth = 65536;
    int minHeight = 0;
    int maxHeight = 65536;

    GcSizeConstraints() = default;
    GcSizeConstraints(int minW, int minH, int maxW, int maxH)
        : minWidth(minW), maxWidth(maxW), minHeight(minH), maxHeight(maxH)
    {
    }
    GcSizeConstraints(const GSize& minSize, const GSize& maxSize)
        : minWidth(minSize.cx), maxWidth(maxSize.cx), minHeight(minSize.cy), maxHeight(maxSize.cy)
    {
    }
    bool operator==(const GcSizeConstraints&) const = default;

    // A value below the minimum gives the minimum, one above the maximum the maximum.
    int ClampWidth(int width) const { return width < minWidth ? minWidth : (width > maxWidth ? maxWidth : width); }
    int ClampHeight(int height) const { return height < minHeight ? minHeight : (height > maxHeight ? maxHeight : height); }
};

// Names a mouse cursor: 0 and -2 the arrow, -1 to -14 system cursors, positive values the
// application cursors of the kit's cursor table (GcCursorMap.h).
using GMouseCursorIcon = std::int8_t;

// The components one component owns: destroying the set deletes every member. (Made and
// destroyed out of line, where GcComponent is complete.)
class GcComponentSet : public GPtrOwnerSet<GcComponent*> {
public:
    GcComponentSet();
    ~GcComponentSet() override;
};

// Components in order, not owned (a container's layout children).
class GcComponentVector : public GVector<GcComponent*> {
public:
    using GVector<GcComponent*>::GVector;
};

// VCL window controls in order, not owned (controls embedded in a container's host).
class WinControlVector : public GVector<TWinControl*> {
public:
    using GVector<TWinControl*>::GVector;
};

// Components of a template dialog by name, and the owning code's member pointers by name (ordered by
// name, byte-wise; neither owns anything).
using GDlgCompPtrMap = std::map<GString, GcComponent*>;
using GDlgCompPtrPtrMap = std::map<GString, GcComponent**>;
