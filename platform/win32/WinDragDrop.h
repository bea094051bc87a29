// Drags from other programs into our windows. The screen back end turns the display's drag events
// over one of its Qt windows into these calls (screen coordinates; key state MK_…; allowed effects
// DROPEFFECT_…); the data reach the registered drop target of the window under the point as an
// IDataObject offering the clipboard formats of the MIME data (WinClipboard.h). Each call answers
// the effect the target chose (DROPEFFECT_NONE when there is no target or it refuses).
// Files (text/uri-list) dropped where no window has a drop target are posted as WM_DROPFILES to
// the window under the point or its nearest ancestor that accepts files (DragAcceptFiles); the
// drop then answers DROPEFFECT_COPY.
//
// Drags from our windows to other programs: on a real display, when the cursor of a DoDragDrop leaves
// every window of ours, the drag is handed to the display's drag and drop (Qt) with the data
// object's formats as MIME data; the other program's answer becomes the drag's result (copy or
// move: DRAGDROP_S_DROP, refused: DRAGDROP_S_CANCEL). Headless, a drag stays among our windows.
#pragma once

#include "platform/com/Ole.h"

class QMimeData;

namespace lwplatform {

// The MIME data must stay alive until ExternalDragLeave or ExternalDrop.
DWORD ExternalDragEnter(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed);
DWORD ExternalDragOver(POINT screenPoint, DWORD keyState, DWORD allowed);
void ExternalDragLeave();
DWORD ExternalDrop(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed);

// MIME data holding every global-memory format a data object offers (its EnumFormatEtc), in the
// types of WinClipboard.h; formats without a MIME form are left out. Owned by the caller.
QMimeData* MimeDataFromDataObject(IDataObject* data);

// An IDataObject over MIME data (one reference for the caller; the MIME data must outlive it).
IDataObject* CreateMimeDataObject(const QMimeData* mime);

} // namespace lwplatform
