// The pictures of the seven bevel profiles, "fx\bevel_profile_0.bmp" to "fx\bevel_profile_6.bmp"
// below the program folder, 32 x 32 pixels each, for the lists and buttons that offer a choice of
// profile.
#pragma once

#include "libs/GCL/GFileName.h"

class LoaderSrv;
class TImageList;

constexpr int kBevelProfilePictureSize = 32;

// The file of profile index below the program folder (with its trailing separator).
GFileName BevelProfilePictureFile(const GFileName& programFolder, int profile);

// Makes the list 32 x 32 and fills it with the seven pictures read through the load service, in
// profile order. A picture that is missing or unreadable is added white, so that the indexes stay
// the profiles. Answers how many were read.
int LoadBevelProfilePictures(TImageList& list, LoaderSrv& service, const GFileName& programFolder);
