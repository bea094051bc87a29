// PictureSidecar: what a picture keeps of the edit sidecar of its file (the ".jpx" file beside it).
// The picture only owns one and deletes it with itself, so the document needs no more of it than a
// polymorphic base; the sidecar's values and corrections live in the class the image input and
// output derives from it.
#pragma once

class PictureSidecar {
public:
    PictureSidecar() = default;
    PictureSidecar(const PictureSidecar&) = delete;
    PictureSidecar& operator=(const PictureSidecar&) = delete;
    virtual ~PictureSidecar() = default;
};
