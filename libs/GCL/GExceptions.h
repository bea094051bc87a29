// The exceptions of the foundation library. None carries data: the type is the whole message.
// Everything else reports failure through false or zero results.
#pragma once

#include <exception>

// A buffer could not be allocated (strings, pixel maps).
class GExNoMemory : public std::exception {
public:
    const char* what() const noexcept override { return "GExNoMemory"; }
};

// A file stream could not be opened.
class GExFileStreamError : public std::exception {
public:
    const char* what() const noexcept override { return "GExFileStreamError"; }
};

// A named shared-memory block could not be made or mapped.
class GExSharedMemory : public std::exception {
public:
    const char* what() const noexcept override { return "GExSharedMemory"; }
};
