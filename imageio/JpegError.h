// Error handling shared by the JPEG routines: the library's error exit jumps back into the routine
// that started the (de)compressor, messages are never printed, and a progress monitor ends the
// decoding of files with too many progressive scans (and ticks the thread's long work, see
// lwplatform::BusyWork). The routine that calls setjmp keeps no object with a destructor in its
// frame, and everything it needs after the jump lives outside the frame.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/win32/WinBusy.h"

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // A decompressor met data that ended early or was corrupt (the library fills in the rest), and
    // the output row it had reached then.
    bool damaged;
    JDIMENSION damageRow;
    // Blocks of arithmetic-coded data that decoded corrupt (their coefficients ran past the block).
    int corruptBlocks;
};

// The largest number of scans a progressive file may have.
constexpr int JpegMaxScans = 500;

struct JpegScanLimit {
    jpeg_progress_mgr pub;
    int maxScans;
};

extern "C" {

inline void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

inline void JpegNoOutput(j_common_ptr) {}

// Counts warnings as the library's own routine does and notes the first one that means lost
// picture data. Warnings about odd but readable files (unknown revisions, extra bytes between
// markers, colour transform codes) do not count as damage.
inline void JpegNoteWarnings(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    ++manager->pub.num_warnings;
    const int code = manager->pub.msg_code;
    const bool lost = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
                      code == JWRN_MUST_RESYNC || code == JWRN_ARITH_BAD_CODE;
    if (code == JWRN_ARITH_BAD_CODE)
        ++manager->corruptBlocks;
    if (lost && !manager->damaged && cinfo->is_decompressor) {
        manager->damaged = true;
        manager->damageRow = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
    }
}

inline void JpegScanLimitMonitor(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const auto* limit = reinterpret_cast<const JpegScanLimit*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > limit->maxScans)
        (*cinfo->err->error_exit)(cinfo);
    // The scans of a progressive file are read before its first row comes out: a long read keeps
    // the program on the screen meanwhile (nothing jumps out of this call once past the check).
    lwplatform::BusyWork::TickCurrent();
}

} // extern "C"

// The standard error manager with the jump and without printing.
inline jpeg_error_mgr* InitJpegErrors(JpegErrorManager& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.output_message = JpegNoOutput;
    errors.pub.emit_message = JpegNoteWarnings;
    errors.damaged = false;
    errors.damageRow = 0;
    errors.corruptBlocks = 0;
    return &errors.pub;
}

// Bounds the scans of a decompressor (call after jpeg_create_decompress).
inline void LimitJpegScans(jpeg_decompress_struct& cinfo, JpegScanLimit& limit)
{
    limit.pub.progress_monitor = JpegScanLimitMonitor;
    limit.pub.pass_counter = 0;
    limit.pub.pass_limit = 0;
    limit.pub.completed_passes = 0;
    limit.pub.total_passes = 0;
    limit.maxScans = JpegMaxScans;
    cinfo.progress = &limit.pub;
}
