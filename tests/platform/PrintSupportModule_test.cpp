// The system's printers through the print support module: loaded on the first printer list or
// system printer, not with the platform; the platform's own printers need no module. CTest runs
// each test in a process of its own, so the first use here is the process's first.
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrintSupport.h"
#include "platform/win32/WinPrinter.h"

#include <gtest/gtest.h>

#include <QPageSize>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool MappedPrintSupportModule(const char* library)
{
    std::ifstream maps("/proc/self/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str().find(std::string("/") + library) != std::string::npos;
}

TEST(PrintSupportModuleTest, TheFirstPrinterListLoadsTheModuleAndItsLibrariesNotBefore)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    // The window system runs without it; the PDF printer's device context needs no module.
    EXPECT_FALSE(lwplatform::PrintSupportLoaded());
    EXPECT_FALSE(MappedPrintSupportModule("libQt6PrintSupport.so"));
    EXPECT_FALSE(MappedPrintSupportModule("libQt6Widgets.so"));
    const HDC pdf = CreateDCA(nullptr, lwplatform::kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(pdf, nullptr);
    EXPECT_GT(GetDeviceCaps(pdf, HORZRES), 0);
    DeleteDC(pdf);
    EXPECT_FALSE(lwplatform::PrintSupportLoaded());

    const std::vector<lwplatform::PrinterDescription> printers = lwplatform::Printers();
    EXPECT_TRUE(lwplatform::PrintSupportLoaded());
    EXPECT_TRUE(MappedPrintSupportModule("liblwprintsupport.so"));
    EXPECT_TRUE(MappedPrintSupportModule("libQt6PrintSupport.so"));
    // The list still ends with the platform's PDF printer, and one printer is the default.
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back().name, lwplatform::kPdfPrinterName);
    EXPECT_EQ(std::count_if(printers.begin(), printers.end(),
                            [](const lwplatform::PrinterDescription& p) { return p.isDefault; }),
              1);
    // Asked again, the same module answers the same list.
    EXPECT_EQ(lwplatform::GetPrintSupport(), lwplatform::GetPrintSupport());
    EXPECT_EQ(lwplatform::Printers().size(), printers.size());
}

TEST(PrintSupportModuleTest, APrinterTheSystemDoesNotKnowGivesNoDeviceContextThroughTheModule)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    EXPECT_EQ(CreateDCA(nullptr, "No Such Printer 7f3a", nullptr, nullptr), nullptr);
    // Asking for a system printer loaded the module.
    EXPECT_TRUE(lwplatform::PrintSupportLoaded());
    ASSERT_NE(lwplatform::GetPrintSupport(), nullptr);
    EXPECT_EQ(lwplatform::GetPrintSupport()->MakePrinter("No Such Printer 7f3a", 300, QPageSize(QPageSize::A4),
                                                         false, 1),
              nullptr);
}

} // namespace
