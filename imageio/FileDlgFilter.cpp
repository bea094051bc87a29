/*
 * Makes one pass over the current load service's formats and turns those a predicate accepts into
 * dialog texts. Each constructor hands its own predicate, readable or writable, to the shared
 * Build, which fills the vector and both texts in step, so their order agrees. The texts are made
 * once, at construction.
 */
#include "imageio/FileDlgFilter.h"

#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"

namespace {

constexpr int AllFilesStringId = 49206;
constexpr int AllSupportedStringId = 49215;

// Drops the last character when it is `c`.
void CutLast(GString& text, char c)
{
    if (!text.IsEmpty() && text[text.GetLength() - 1] == c)
        text = text.Left(text.GetLength() - 1);
}

} // namespace

int FileDlgFilter::IndexOf(GImageFormat format) const
{
    for (int i = 0; i < static_cast<int>(size()); ++i)
        if ((*this)[i] == format)
            return i;
    return -1;
}

GString FileDlgFilter::MakeEntry(GImageFormat format)
{
    GString entry("*.");
    const LoaderSrv* service = GetCurrentLoaderSrv();
    const GString extensions = service ? service->GetExtensions(format) : GString();
    for (int i = 0; i < extensions.GetLength(); ++i) {
        // Each separator restarts the wildcard: "jpg;jpeg" becomes "*.jpg;*.jpeg", while an empty
        // extension text leaves just "*.".
        if (extensions[i] == ';')
            entry += ";*.";
        else
            entry += extensions[i];
    }
    return entry;
}

template <class Accept>
void FileDlgFilter::Build(Accept accept)
{
    const LoaderSrv* service = GetCurrentLoaderSrv();
    if (!service)
        return;
    for (GImageFormat format : service->GetFormats()) {
        if (!accept(*service, format))
            continue;
        push_back(format);
        const GString pattern = MakeEntry(format);
        const GString name = service->GetFormatName(format) + " (" + pattern + ")";
        m_filter += name + "|" + pattern + "|";
        m_list += name + "\n";
    }
    // Every entry was appended with its separator, so one is left over; with no accepted format
    // both texts are empty and stay so.
    CutLast(m_filter, '|');
    CutLast(m_list, '\n');
}

OpenFileDlgFilter::OpenFileDlgFilter(bool longForm)
{
    Build([](const LoaderSrv& service, GImageFormat format) { return service.IsReadable(format); });
    if (!longForm)
        return;
    // Relies on Build having filled the vector: "*.bmp" and "*.jpg;*.jpeg" join to
    // "*.bmp;*.jpg;*.jpeg".
    GString patterns;
    for (GImageFormat format : *this)
        patterns += MakeEntry(format) + ";";
    CutLast(patterns, ';');
    GString filter = LoadGStr(AllFilesStringId) + "|" + LoadGStr(AllSupportedStringId) + "|" + patterns;
    // Joining an empty format list would add a stray bar at the end.
    if (!m_filter.IsEmpty())
        filter += "|" + m_filter;
    m_filter = filter;
}

SaveFileDlgFilter::SaveFileDlgFilter()
{
    Build([](const LoaderSrv& service, GImageFormat format) { return service.IsWritable(format); });
}
