// The files the program keeps for the user (albums, saved kernels, brush and gradient files, batch
// scripts, descriptions …) follow one rule: a file the program could not read whole is never
// written over.
//
// A store's reader tells how its read went (GNoteStoreRead). A file it could not read, or read only
// in part, is remembered for the rest of the run, and the user is told once, in Dutch, which file,
// why, and the name it will be kept under. The store goes on with what could be read. Its next
// write (every replacing write goes through GSaveFile, which asks GPrepareStoreWrite first) sets
// the old file aside under "<name>.damaged" (or "<name>.damaged-N" when that exists) before the
// new one is made, so the user's file stays whole beside the new one. When it cannot be set aside
// (the folder takes no change), the write is refused and the file stays as it is; the user is told
// that once.
//
// A file that is read whole (or found missing) afterwards forgets an earlier note: it was mended
// or replaced from outside.
#pragma once

#include <functional>
#include <string>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

enum class GStoreRead {
    Whole,      // read to its end, every record whole
    Missing,    // no file of that name: the store starts empty
    Unreadable, // it is there but could not be read (no permission, not a file, a read error,
                // larger than the store can hold, no memory for it)
    Cut,        // it ends inside a record; the records before are kept
    Damaged,    // it holds a record the store does not know; what could be read is kept
};

// Notes how a store file was read (the file in Windows form, as the store names it).
void GNoteStoreRead(const GFileName& file, GStoreRead how);

// How a store file that could not be opened stands: Unreadable when a file of that name is there
// (no permission, a read error …); Missing when none is, or a folder or device stands in its place
// (nothing of the store's to keep: the store's write fails on it).
GStoreRead GStoreReadOfUnopened(const GFileName& file);

// Whether the store file is noted as not read whole and not set aside yet.
bool GStoreNotWhole(const GFileName& file);

// Called before a file is replaced: a store file noted as not read whole is set aside now. True
// when the file may be written (nothing noted, or set aside); false when it could not be set aside
// (`hostError`, when given, gets the host's error number): the file stays as it was.
bool GPrepareStoreWrite(const GFileName& file, int* hostError = nullptr);

// Sets a host file aside under "<name>.damaged" or "<name>.damaged-N" (the first name not taken).
// True when it was moved; `aside` gets the name used (or the one that would have been used).
bool GSetHostFileAside(const std::string& hostPath, std::string* aside, int* hostError = nullptr);

// Who tells the user: the program installs its error box at start; without a teller the window
// system's error box is shown. An empty function restores that. Returns the previous teller.
std::function<void(const GString&)> GSetStoreTeller(std::function<void(const GString&)> teller);
