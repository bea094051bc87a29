/*
 * Saves the deformation of the layers a wrapped action changes, and on revert puts it back. Init
 * writes one record per changed layer and Toggle reads the records in the same order without any
 * layer index in them. The wrapped action must therefore report the same layer changes each time,
 * and has to be able to report them before Init runs here.
 */
#include "document/ActnBackupDeformation.h"

#include <exception>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GTmpFileStream.h"

namespace LW {

ActnBackupDeformationBase::ActnBackupDeformationBase(Picture* picture, PictureAction* wrapped)
    : PictureAction(picture), wrapped(wrapped)
{
}

ActnBackupDeformationBase::~ActnBackupDeformationBase() = default;

std::int64_t ActnBackupDeformationBase::GetMemorySize() const
{
    return StreamFileSize(stream.get());
}

bool ActnBackupDeformationBase::Init()
{
    if (!wrapped || !picture)
        return false;
    try {
        stream = std::make_unique<GTmpFileStream>();
    } catch (const std::exception&) {
        return false;
    }
    if (!stream->IsOk())
        return false;
    const LayersChanges changes = wrapped->GetLayersChanges();
    for (const auto& [index, change] : changes) {
        if (!change.pixelsChanged)
            continue;
        Layer* layer = picture->GetLayer(index);
        if (!layer)
            return false;
        const PixMapARGB32* source = layer->GetDeformedSource();
        const std::uint8_t flag = source ? 1 : 0;
        // A record is this flag byte, followed by the source map and the quad only when the flag
        // is 1.
        if (stream->Write(&flag, 1) != 1)
            return false;
        if (source) {
            const DeformQuad quad = layer->GetDeformation();
            if (!source->Write(*stream) || !quad.Write(*stream))
                return false;
        }
    }
    return stream->Flush();
}

bool ActnBackupDeformationBase::Toggle()
{
    if (!wrapped || !picture || !stream || !stream->Seek(0, 0))
        return false;
    const LayersChanges changes = wrapped->GetLayersChanges();
    bool any = false;
    for (const auto& [index, change] : changes) {
        if (!change.pixelsChanged)
            continue;
        any = true;
        Layer* layer = picture->GetLayer(index);
        if (!layer)
            return false;
        if (!applied) {
            // Performing does not read the stream: the source is dropped and the quad becomes the
            // layer's plain rectangle.
            layer->SetDeformedSource(nullptr);
            DeformQuad quad;
            quad.InitFromRect(layer->GetRect());
            layer->SetDeformation(quad);
            continue;
        }
        std::uint8_t flag = 0;
        if (stream->Read(&flag, 1) != 1)
            return false;
        if (flag != 1)
            continue;
        auto map = std::make_unique<PixMapARGB32>(GSize(1, 1));
        DeformQuad quad;
        if (!map->Read(*stream) || !quad.Read(*stream))
            return false;
        // Until this point the unique_ptr frees the map if a read fails; release ends that hold as
        // the layer receives it.
        layer->SetDeformedSource(map.release());
        layer->SetDeformation(quad);
    }
    // With no changed pixels in the list the toggle counts as failed, which makes an enclosing
    // compound roll back.
    if (!any)
        return false;
    applied = !applied;
    return true;
}

bool ActnBackupDeformationBaseWrapper::Build()
{
    // Only the backup is added here, so Init does not reach the wrapped action. AppendWrapped has
    // to come after Init to keep the backup first, and the wrapped action needs its own Init.
    return AddAction(new ActnBackupDeformationBase(picture, wrapped));
}

} // namespace LW
