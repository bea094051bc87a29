// Drags from other programs into our windows. The screen back end turns the display's drag events
// over one of its Qt windows into these calls (screen coordinates; key state MK_…; allowed effects
// DROPEFFECT_…); the data reach the registered drop target of the window under the point as an
// IDataObject offering the clipboard formats of the MIME data (WinClipboard.h). Each call answers
// the effect the target chose (DROPEFFECT_NONE when there is no target or it refuses).
//
// Drags from our windows to other programs are not carried yet: DoDragDrop keeps a drag inside the
// program's windows.
#pragma once

#include "platform/com/Ole.h"

class QMimeData;

namespace lwplatform {

// The MIME data must stay alive until ExternalDragLeave or ExternalDrop.
DWORD ExternalDragEnter(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed);
DWORD ExternalDragOver(POINT screenPoint, DWORD keyState, DWORD allowed);
void ExternalDragLeave();
DWORD ExternalDrop(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed);

// An IDataObject over MIME data (one reference for the caller; the MIME data must outlive it).
IDataObject* CreateMimeDataObject(const QMimeData* mime);

} // namespace lwplatform
