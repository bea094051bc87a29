// The system's printers through the print support module: loaded on the first printer list or
// system printer, not with the platform; the platform's own printers need no module.
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrintSupport.h"
#include "platform/win32/WinPrinter.h"

#include <gtest/gtest.h>

#include <QPageSize>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The checks of the first printer list, in a process where nothing asked for a printer before;
// each failed check is written to the error stream and the process ends with 1.
[[noreturn]] void CheckTheFirstPrinterList()
{
    bool ok = true;
    const auto check = [&](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "not so: %s\n", what);
            ok = false;
        }
    };
    if (!lwplatform::EnsureGuiApplication()) {
        std::fprintf(stderr, "no window system\n");
        std::_Exit(2);
    }
    // The window system runs without it; the PDF printer's device context needs no module.
    check(!lwplatform::PrintSupportLoaded(), "the module is not loaded at the start");
    check(!MappedPrintSupportModule("libQt6PrintSupport.so"), "Qt's print support is not mapped at the start");
    check(!MappedPrintSupportModule("libQt6Widgets.so"), "Qt's widgets are not mapped at the start");
    const HDC pdf = CreateDCA(nullptr, lwplatform::kPdfPrinterName, nullptr, nullptr);
    check(pdf != nullptr, "the PDF printer gives a device context");
    if (pdf) {
        check(GetDeviceCaps(pdf, HORZRES) > 0, "the PDF printer's page has a width");
        DeleteDC(pdf);
    }
    check(!lwplatform::PrintSupportLoaded(), "the PDF printer loads no module");

    const std::vector<lwplatform::PrinterDescription> printers = lwplatform::Printers();
    check(lwplatform::PrintSupportLoaded(), "the first printer list loads the module");
    check(MappedPrintSupportModule("liblwprintsupport.so"), "the module is mapped after the first list");
    check(MappedPrintSupportModule("libQt6PrintSupport.so"), "Qt's print support is mapped after the first list");
    // The list still ends with the platform's PDF printer, and one printer is the default.
    check(!printers.empty() && printers.back().name == lwplatform::kPdfPrinterName, "the list ends with the PDF printer");
    check(std::count_if(printers.begin(), printers.end(),
                        [](const lwplatform::PrinterDescription& p) { return p.isDefault; }) == 1,
          "one printer is the default");
    // Asked again, the same module answers the same list.
    check(lwplatform::GetPrintSupport() == lwplatform::GetPrintSupport(), "one module answers");
    check(lwplatform::Printers().size() == printers.size(), "a second list is the same length");
    std::_Exit(ok ? 0 : 1);
}

// Where the whole test program runs in one process (the sanitizer trees), an earlier test may have
// loaded the module already: the checks run in a process started afresh for them.
TEST(PrintSupportModuleTest, TheFirstPrinterListLoadsTheModuleAndItsLibrariesNotBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckTheFirstPrinterList(), ::testing::ExitedWithCode(0), "");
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
