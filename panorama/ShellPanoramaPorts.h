// The panorama merge dialog as the main window uses it. Its command does nothing while the program
// has installed no factory for it.
#pragma once

#include "document/Panorama.h"
#include "document/Picture.h"

// The panorama dialog, shown modally and deleted after. Its list and crop choice are read after OK.
class MergeImagesPort {
public:
    virtual ~MergeImagesPort() = default;
    virtual int ShowModal() = 0;
    // The pictures left to right; the dialog owns the elements.
    virtual const LW::MergeElemVector& GetMergeList() const = 0;
    // The "crop to the common height" check box.
    virtual bool IsCropChecked() const = 0;
};
