// JPX: the edit sidecar of a picture's file (the ".jpx" file beside it), which the load and save
// service reads and writes. The picture only owns one and deletes it with itself, so the document
// needs no more of it than a polymorphic base; the sidecar's fields live in the class that the
// load and save service derives from it.
#pragma once

class JPX {
public:
    JPX() = default;
    JPX(const JPX&) = delete;
    JPX& operator=(const JPX&) = delete;
    virtual ~JPX() = default;
};
