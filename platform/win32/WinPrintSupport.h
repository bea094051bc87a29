// The system's printers through Qt's print support, which lives in a module of its own
// (liblwprintsupport.so beside the platform library): it brings Qt's widgets with it, which nothing
// else needs, so it is loaded on the first use of a system printer and not at the start.
#pragma once

#include "platform/win32/WinPrinter.h"

#include <memory>
#include <string>
#include <vector>

#include <QPageLayout>
#include <QString>

class QPageSize;
class QPaintDevice;

namespace lwplatform {

// One printer of the system's print service, set up for a job.
class SystemPrinter {
public:
    virtual ~SystemPrinter() = default;
    virtual QPaintDevice* Device() = 0;
    virtual int Resolution() const = 0;
    virtual QPageLayout PageLayout() const = 0;
    virtual void SetDocName(const QString& name) = 0;
    virtual void SetOutputFileName(const QString& file) = 0;
    virtual bool NewPage() = 0;
    virtual void Abort() = 0;
};

// What the module offers.
class PrintSupport {
public:
    virtual ~PrintSupport() = default;
    // The system's printers (not the platform's PDF printer), each with its papers and resolutions
    // as the service names them.
    virtual std::vector<PrinterDescription> SystemPrinters() = 0;
    // The printer of the name set up with these settings; null when the service has none of it.
    virtual std::unique_ptr<SystemPrinter> MakePrinter(const std::string& name, int dpi, const QPageSize& size,
                                                       bool landscape, int copies) = 0;
};

// The module's service, loaded on the first call; null when the module cannot be loaded (then the
// system's printers are not offered).
PrintSupport* GetPrintSupport();
// Whether the module is loaded in this process.
bool PrintSupportLoaded();

} // namespace lwplatform

// The module's one entry (resolved by name).
extern "C" lwplatform::PrintSupport* LwPrintSupportModule();
