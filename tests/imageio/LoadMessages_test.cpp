// The reason a failed open gives: a variant the codec does not read is "not supported" whichever
// read found it out, never "damaged"; damage and memory keep their own texts.
#include "imageio/LoadMessages.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "libs/GCL/GResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadertest;
using pnmoracle::Bytes;
using pnmoracle::TempDir;
using pnmoracle::WinName;
using pnmoracle::WriteHostFile;

namespace {

// The text of the id with its %s (the quoted file) left out: what the message must begin with.
std::string Opening(int id)
{
    const std::string text = LoadGStr(id).c_str();
    return text.substr(0, text.find("%s"));
}

} // namespace

TEST(LoadMessages, TheReasonFollowsTheStatusOfEitherRead)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    FakeShell shell;
    LoaderSrv service;
    const std::string file = dir.File("picture.tif");
    WriteHostFile(file, Bytes(64, 0x80));
    struct Case {
        const char* what;
        std::uint8_t result;
        GImageStatus status;
        bool headerRead;
        int id;
    };
    const std::vector<Case> cases = {
        {"a variant the header read refuses", LoaderSrv::Unsupported, ImgUnsupported, false, UnsupportedVariantStringId},
        {"a variant only the pixel read finds", LoaderSrv::Failed, ImgUnsupported, true, UnsupportedVariantStringId},
        {"damaged pixels", LoaderSrv::Failed, ImgReadWriteError, true, DamagedFileStringId},
        {"a damaged header", LoaderSrv::Failed, ImgInvalidHeader, true, DamagedFileStringId},
        {"too large", LoaderSrv::Failed, ImgNoMemory, true, TooLargeStringId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderSrv::LoadReport report;
        report.status = c.status;
        report.format = ImageFormatTIFF;
        report.headerRead = c.headerRead;
        const std::string text = LoadFailureText(service, WinName(file), c.result, report).c_str();
        EXPECT_EQ(text.rfind(Opening(c.id), 0), 0u) << text;
    }
}
