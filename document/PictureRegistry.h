// The in-process ids of live pictures. A layer record names its owner by this id, never by an
// address: reading a record back finds the owner only while that picture still lives. Ids are
// never reused within a process (0 means none).
#pragma once

#include <cstdint>

namespace LW {

class Picture;

namespace PictureRegistry {

// A new id for a picture that has just been made.
std::uint32_t Register(Picture* picture);
// Forgets the id; called when the picture is destroyed.
void Unregister(std::uint32_t id);
// The live picture of that id, or null.
Picture* Find(std::uint32_t id);

} // namespace PictureRegistry
} // namespace LW
