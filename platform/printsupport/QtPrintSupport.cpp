// The print support module: the system's printers through Qt's printer information and printer.
// Loaded by the platform library on the first use of a system printer (win32/WinPrintSupport.cpp).
#include "platform/win32/WinPrintSupport.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// Holds the printer by value, so the pointer from Device is valid only as long as this object
// lives.
class QtSystemPrinter final : public lwplatform::SystemPrinter {
public:
    QtSystemPrinter(const QString& name, int dpi, const QPageSize& size, bool landscape, int copies)
        : printer_(QPrinter::HighResolution)
    {
        // The printer is chosen first, so that the settings below are applied to it.
        printer_.setPrinterName(name);
        // A dpi of 0 or less keeps the resolution that the high-resolution mode chose.
        if (dpi > 0)
            printer_.setResolution(dpi);
        printer_.setPageSize(size);
        printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer_.setCopyCount(copies);
    }
    QPaintDevice* Device() override { return &printer_; }
    int Resolution() const override { return printer_.resolution(); }
    QPageLayout PageLayout() const override { return printer_.pageLayout(); }
    void SetDocName(const QString& name) override { printer_.setDocName(name); }
    void SetOutputFileName(const QString& file) override { printer_.setOutputFileName(file); }
    bool NewPage() override { return printer_.newPage(); }
    void Abort() override { printer_.abort(); }

private:
    QPrinter printer_;
};

class QtPrintSupport final : public lwplatform::PrintSupport {
public:
    std::vector<lwplatform::PrinterDescription> SystemPrinters() override
    {
        std::vector<lwplatform::PrinterDescription> list;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            lwplatform::PrinterDescription p;
            p.name = info.printerName().toStdString();
            // The driver is a fixed text and the port repeats the printer's name; neither is asked
            // of Qt.
            p.driver = "winspool";
            p.port = p.name;
            p.isDefault = info.isDefault();
            for (const QPageSize& size : info.supportedPageSizes()) {
                // Sizes without a Windows paper number give 0 and are left out. The upper bound
                // keeps the cast to short exact, and the search drops repeats: A4, number 9, is
                // listed once even if two sizes map to it.
                const int id = size.windowsId();
                if (id > 0 && id <= 0x7FFF && std::find(p.papers.begin(), p.papers.end(), id) == p.papers.end())
                    p.papers.push_back(static_cast<short>(id));
            }
            // Resolutions pass the same range and duplicate tests and keep the order in which Qt
            // reports them.
            for (int dpi : info.supportedResolutions())
                if (dpi > 0 && dpi <= 0x7FFF &&
                    std::find(p.resolutions.begin(), p.resolutions.end(), dpi) == p.resolutions.end())
                    p.resolutions.push_back(dpi);
            list.push_back(std::move(p));
        }
        return list;
    }

    std::unique_ptr<lwplatform::SystemPrinter> MakePrinter(const std::string& name, int dpi, const QPageSize& size,
                                                           bool landscape, int copies) override
    {
        // An unknown name gives a null info and so a null result, before any QPrinter is made.
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull())
            return nullptr;
        return std::make_unique<QtSystemPrinter>(info.printerName(), dpi, size, landscape, copies);
    }
};

} // namespace

// C linkage keeps the symbol's name unmangled and the visibility attribute exports it, so it can
// be looked up by name.
extern "C" __attribute__((visibility("default"))) lwplatform::PrintSupport* LwPrintSupportModule()
{
    // Built on the first call and shared by all later ones; the caller must not delete it.
    static QtPrintSupport support;
    return &support;
}
