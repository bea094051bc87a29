// The small window shown while repeated screen capture is armed; its one button ends it.
#pragma once

#include "kit/SkinFormKinds.h"

class GcButton;

class TCaptureStatusDialog : public DialogSkinForm {
public:
    explicit TCaptureStatusDialog(TComponent* owner);
    ~TCaptureStatusDialog() override;
    AnsiString ClassName() const override { return "TCaptureStatusDialog"; }

    GcButton* EndButton = nullptr;
};
