// GTmpFileStream: a new temporary file that exists exactly as long as the stream. Files are named
// "~lumidarwell" + ten random digits + ".tmp" in the private temporary folder, created exclusively,
// and held open without sharing, which marks them as in use for other instances.
#pragma once

#include "libs/GCL/GFileStream.h"

class GTmpFileStream : public GFileStream {
public:
    // Throws GExFileStreamError when no temporary file can be created.
    GTmpFileStream();
    // Closes and deletes the file.
    ~GTmpFileStream() override;

    // A fresh candidate name (folder, "~lumidarwell", ten digits, ".tmp"); drawn again while a
    // file of that name exists.
    static GFileName MakeTempName();
    // True when name (without folder) has the form of a temporary-file name.
    static bool IsTempFileName(const char* name);
    // Deletes the temporary files of earlier runs that no running instance holds open.
    static void DeleteStale();
    // Closes and deletes the files of every temporary stream of this process still alive, for the
    // end of a run: a stream nobody deleted would otherwise leave its file behind. The streams stay
    // valid objects (closed; reads and writes fail) and their destruction later does no harm.
    static void DeleteOwn();
};
