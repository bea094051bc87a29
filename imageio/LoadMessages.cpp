/*
 * Turns the outcome of a load into the text shown to the user. LoadFailureText tests the possible
 * causes in a fixed order and the first that fits wins; it opens the file again to look at its
 * first bytes when the header could not be read. DamagedFileQuestion works from the codec's row
 * counts alone.
 */
#include "imageio/LoadMessages.h"

#include <cstddef>

#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"

namespace {

// The name in quotes, a path in the form the user's own system shows it.
GString QuotedOfLoadMessages(const GString& name)
{
    GString quoted("\"");
    quoted += lwplatform::DisplayPath(name.c_str()).c_str();
    quoted += "\"";
    return quoted;
}

// The text of the id with the quoted name for its %s.
GString NamedTextOfLoadMessages(int id, const GString& name)
{
    GString text;
    text.Format(LoadGStr(id).c_str(), QuotedOfLoadMessages(name).c_str());
    return text;
}

} // namespace

// Judges by the first 512 bytes at most. Bytes from 0x80 up pass, which lets UTF-8 through, while
// one zero byte is enough for Other.
FileContentKind ProbeFileContent(const GFileName& fileName)
{
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream)
        return FileContentKind::Other;
    unsigned char buffer[512];
    const std::int32_t got = stream->Read(buffer, static_cast<std::int32_t>(sizeof buffer));
    // A read of 0 bytes means an empty file, a negative count a failed read.
    if (got <= 0)
        return got == 0 ? FileContentKind::Empty : FileContentKind::Other;
    for (std::int32_t i = 0; i < got; ++i) {
        const unsigned char c = buffer[i];
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
        if (control || c == 0x7f)
            return FileContentKind::Other;
    }
    return FileContentKind::Text;
}

GString LoadFailureText(const LoaderSrv& loader, const GFileName& fileName, std::uint8_t result,
                        const LoaderSrv::LoadReport& report)
{
    if (!report.headerRead) {
        switch (ProbeFileContent(fileName)) {
        case FileContentKind::Empty:
            return NamedTextOfLoadMessages(EmptyFileStringId, fileName);
        case FileContentKind::Text:
            return NamedTextOfLoadMessages(TextFileStringId, fileName);
        case FileContentKind::Other:
            break;
        }
    }
    if (report.status == ImgNoMemory)
        return NamedTextOfLoadMessages(TooLargeStringId, fileName);
    // A variant the codec does not read is that, whether the header read or the pixel read found
    // it out: the file is not damaged.
    if (result == LoaderSrv::Unsupported || report.status == ImgUnsupported)
        return NamedTextOfLoadMessages(UnsupportedVariantStringId, fileName);
    if (report.format == ImageFormatNone)
        return NamedTextOfLoadMessages(UnknownFormatStringId, fileName);
    // A codec was chosen but could not read the header, so the text names the format the file was
    // taken for.
    if (!report.headerRead) {
        GString text;
        text.Format(LoadGStr(NotOfFormatStringId).c_str(), QuotedOfLoadMessages(fileName).c_str(),
                    loader.GetFormatName(report.format).c_str());
        return text;
    }
    return NamedTextOfLoadMessages(DamagedFileStringId, fileName);
}

GString DamagedFileQuestion(const GFileName& fileName, const LoaderSrv::LoadReport& report)
{
    const GImageLoader::ReadDefect& defect = report.defect;
    if (!defect.damaged)
        return GString();
    // Row counts that give no sensible share get the text without numbers; this also keeps a zero
    // out of the division below.
    if (defect.rows == 0 || defect.rowsRead == 0 || defect.rowsRead >= defect.rows)
        return NamedTextOfLoadMessages(KeepWhatWasReadStringId, fileName);
    GString text;
    // The product is made in 64 bits, so that large row counts do not overflow. The percentage
    // rounds down: 999 of 1000 rows give 99, so a partial picture is not announced as 100.
    text.Format(LoadGStr(KeepRowsReadStringId).c_str(), QuotedOfLoadMessages(fileName).c_str(),
                static_cast<unsigned>(defect.rowsRead), static_cast<unsigned>(defect.rows),
                static_cast<unsigned>(static_cast<std::uint64_t>(defect.rowsRead) * 100u / defect.rows));
    return text;
}

GString InvalidFileNameText(const GString& name)
{
    return NamedTextOfLoadMessages(InvalidNameStringId, name);
}
