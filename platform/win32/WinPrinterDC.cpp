// Printer DCs: the PDF printer (Qt's PDF writer), the system's printers (Qt's print support, a
// module loaded on first use) and test printers, behind the GDI's printer device; the print job
// calls.
#include "platform/win32/WinPrintJob.h"

#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinPrintSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>

#include <cstring>
#include <map>
#include <mutex>

using namespace lwplatform::gdi;

namespace lwplatform {
// Printers() lists the PDF printer under this constant and CreateDCA compares against it, so a
// name picked from the list leads back to PdfPrinterDevice.
const char* const kPdfPrinterName = "PDF";
}

namespace {

// Equal to the first resolution Printers() lists for the PDF printer, so a DC made without
// settings gets the same one.
constexpr int kPdfDefaultDpi = 600;

// The settings a DC is made with, from a DEVMODEA.
struct PrinterSettingsWinPrinterDC {
    short paper = DMPAPER_A4;
    bool landscape = false;
    int dpi = 0; // 0: the printer's default
    int copies = 1;
};

// A field counts only when its dmFields bit is set and, for paper, resolution and copies, its
// value is above zero; otherwise the default stays. A negative dmPrintQuality, which Windows uses
// for quality levels such as draft or high, thus leaves dpi at 0 and the printer's own default
// applies. Resolutions are capped at 4800.
PrinterSettingsWinPrinterDC SettingsOf(const void* devMode)
{
    PrinterSettingsWinPrinterDC s;
    if (!devMode)
        return s;
    DEVMODEA m;
    // Copying into a local record puts no alignment demand on the caller's block, but all
    // sizeof(DEVMODEA) bytes of it must be readable.
    std::memcpy(&m, devMode, sizeof m);
    if ((m.dmFields & DM_PAPERSIZE) && m.dmPaperSize > 0)
        s.paper = m.dmPaperSize;
    if (m.dmFields & DM_ORIENTATION)
        s.landscape = m.dmOrientation == DMORIENT_LANDSCAPE;
    if ((m.dmFields & DM_PRINTQUALITY) && m.dmPrintQuality > 0)
        s.dpi = std::min<int>(m.dmPrintQuality, 4800);
    if ((m.dmFields & DM_COPIES) && m.dmCopies > 0)
        s.copies = m.dmCopies;
    return s;
}

// Qt maps the Windows paper number to its own page size: 9 gives A4, 1 gives Letter. A number Qt
// does not know gives an invalid size, which is replaced by A4 so that the page never has an empty
// extent.
QPageSize PageSizeOf(short paper)
{
    const QPageSize size(QPageSize::id(static_cast<int>(paper)));
    return size.isValid() ? size : QPageSize(QPageSize::A4);
}

// A device drawing through a QPainter on a Qt paint device that exists only during the job.
class QtPrinterDevice : public PrinterDevice {
public:
    void DrawImage(const QRect& dest, const QImage& image, bool smooth) override
    {
        if (!painter_)
            return;
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // RGB32 carries no alpha, so the image covers what lies beneath it whatever its fourth
        // byte holds, as a plain source copy does.
        painter_->drawImage(QRectF(dest), image.convertToFormat(QImage::Format_RGB32));
    }
    void DrawGlyphs(QPointF baseline, const QFont& font, const QString& text, const std::vector<double>& advances,
                    QColor color) override
    {
        if (!painter_)
            return;
        painter_->setFont(font);
        painter_->setPen(color);
        double x = baseline.x();
        // Each character is placed on its own, so the caller's advances decide the spacing and not
        // Qt's layout. From x = 100 with advances 12 and 10, three characters land at 100, 112 and
        // 122. Where advances run out the step is 0.
        for (qsizetype i = 0; i < text.size(); ++i) {
            painter_->drawText(QPointF(x, baseline.y()), QString(text[i]));
            x += i < static_cast<qsizetype>(advances.size()) ? advances[static_cast<size_t>(i)] : 0.0;
        }
    }
    void LineMetrics(const QFont& font, int* ascent, int* height) const override
    {
        // Measured against the print device, so the font is resolved at the printer's resolution.
        // The height is ascent plus descent without line gap, rounded from the sum: 92.4 and 23.3
        // give an ascent of 92 and a height of 116.
        const QFontMetricsF fm(font, MeasureDevice());
        *ascent = static_cast<int>(std::lround(fm.ascent()));
        *height = static_cast<int>(std::lround(fm.ascent() + fm.descent()));
    }
    std::vector<double> Cumulative(const QFont& font, const QString& text) const override
    {
        const QFontMetricsF fm(font, MeasureDevice());
        std::vector<double> out;
        out.reserve(static_cast<size_t>(text.size()));
        // Entry i - 1 is the width of the first i characters taken together, not a sum of single
        // widths, so the running totals include kerning between neighbours.
        for (qsizetype i = 1; i <= text.size(); ++i)
            out.push_back(fm.horizontalAdvance(text, static_cast<int>(i)));
        return out;
    }
    bool InJob() const override { return inJob_; }
    int StartPage() override
    {
        // Pages cannot nest: a page must be ended before the next one starts, and both need a job
        // begun by StartJob.
        if (!inJob_ || pageOpen_)
            return SP_ERROR;
        // The painter is made with the first page and kept for the whole job. Beginning it already
        // opens page one, so NewPage() is called from the second page on. A failed begin drops the
        // painter, and the next StartPage tries again from the start.
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(JobDevice())) {
                painter_.reset();
                return SP_ERROR;
            }
        } else if (!NewPage()) {
            return SP_ERROR;
        }
        pageOpen_ = true;
        return 1;
    }
    int EndPage() override
    {
        if (!pageOpen_)
            return SP_ERROR;
        // Only the bookkeeping changes here. The page break itself waits for the next StartPage,
        // so the last page is not followed by a blank one.
        pageOpen_ = false;
        ++finishedPages_;
        return 1;
    }
    int EndJob() override
    {
        if (!inJob_)
            return SP_ERROR;
        // Dropping a job without finished pages still answers 1 to the caller, since ending it
        // succeeded.
        if (finishedPages_ == 0)
            return AbortJob() > 0 ? 1 : SP_ERROR;
        // The painter must end before Finish(), which may destroy the device it paints on.
        if (painter_)
            painter_->end();
        painter_.reset();
        Finish(true);
        inJob_ = false;
        return 1;
    }
    int AbortJob() override
    {
        if (!inJob_)
            return SP_ERROR;
        // There is no painter when the job is aborted before its first page, yet Finish(false)
        // still runs to drop what the job has set up.
        if (painter_)
            painter_->end();
        painter_.reset();
        Finish(false);
        inJob_ = false;
        pageOpen_ = false;
        return 1;
    }

protected:
    virtual QPaintDevice* MeasureDevice() const = 0;
    virtual QPaintDevice* JobDevice() = 0;
    virtual bool NewPage() = 0;
    virtual void Finish(bool keep) = 0;
    // Called as the last step of a successful StartJob, so a StartJob that fails earlier leaves no
    // job open.
    void BeginJob()
    {
        inJob_ = true;
        pageOpen_ = false;
        finishedPages_ = 0;
    }

private:
    std::unique_ptr<QPainter> painter_;
    bool inJob_ = false;
    bool pageOpen_ = false;
    int finishedPages_ = 0;
};

// The platform's PDF printer: Qt's PDF writer, the output file asked for at the job's start.
class PdfPrinterDevice final : public QtPrinterDevice {
public:
    explicit PdfPrinterDevice(const PrinterSettingsWinPrinterDC& s)
        : size_(PageSizeOf(s.paper)), landscape_(s.landscape), dpi_(s.dpi > 0 ? s.dpi : kPdfDefaultDpi)
    {
        // Text can be measured before StartDoc, when no output file exists yet. This second
        // writer, aimed at a memory buffer and set to the same resolution, serves only for metrics
        // and lives as long as the device.
        measureBuffer_.open(QIODevice::WriteOnly);
        measure_ = std::make_unique<QPdfWriter>(&measureBuffer_);
        measure_->setResolution(dpi_);
    }
    // The abort runs here and not in the base destructor because AbortJob() calls the virtual
    // Finish(), which is pure in the base and needs this class's members still alive.
    ~PdfPrinterDevice() override { QtPrinterDevice::AbortJob(); }

    int Caps(int index) const override
    {
        // The page in device pixels from its size in millimetres (Qt's own pixel size goes through
        // whole points and loses up to a point on each side).
        const QSizeF mm = size_.size(QPageSize::Millimeter);
        // For A4 at 600 dots per inch, 210 mm x 600 / 25.4 rounds to 4961 pixels and 297 mm to
        // 7016; landscape swaps the two.
        QSize px(static_cast<int>(std::lround(mm.width() * dpi_ / 25.4)), static_cast<int>(std::lround(mm.height() * dpi_ / 25.4)));
        if (landscape_)
            px.transpose();
        switch (index) {
        // Printable and physical size are the same because the job's layout is set up with zero
        // margins.
        case HORZRES:
        case PHYSICALWIDTH: return px.width();
        case VERTRES:
        case PHYSICALHEIGHT: return px.height();
        case LOGPIXELSX:
        case LOGPIXELSY: return dpi_;
        // Back to whole millimetres, with 25.4 written as 254 / 10 to stay in integers: 4961 x 254
        // / 6000 gives 210.
        case HORZSIZE: return static_cast<int>(px.width() * 254LL / (dpi_ * 10LL));
        case VERTSIZE: return static_cast<int>(px.height() * 254LL / (dpi_ * 10LL));
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case TECHNOLOGY: return DT_RASPRINTER;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
        default: return 0;
        }
    }
    int StartJob(const std::string& name, const std::string& output) override
    {
        if (InJob())
            return SP_ERROR;
        std::string windowsPath = output;
        if (windowsPath.empty()) {
            char file[MAX_PATH] = "";
            // The dialog of this printer, titled as such, stands over the window that prints: its
            // help request (F1) goes to that window's owners as any dialog's does.
            const std::string title = lwplatform::DialogTextOf(lwplatform::DialogText::PrintOutputTitle);
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = GetActiveWindow();
            ofn.lpstrTitle = title.c_str();
            // Pairs of label and pattern, each ended by a zero, with one more zero to close the
            // list.
            ofn.lpstrFilter = "PDF (*.pdf)\0*.pdf\0\0";
            ofn.nFilterIndex = 1;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            ofn.lpstrDefExt = "pdf";
            ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR; // printing leaves the current folder alone
            if (!GetSaveFileNameA(&ofn)) {
                // Callers tell this from a real failure by the error code, so it must be set
                // before SP_ERROR is returned.
                SetLastError(ERROR_CANCELLED);
                return SP_ERROR;
            }
            windowsPath = file;
        }
        DWORD error = 0;
        const std::string host = lwplatform::ToHostPath(windowsPath, &error);
        // An empty host path means the Windows path could not be converted. The converter's own
        // error is passed on, or ERROR_PATH_NOT_FOUND when it gave none.
        if (host.empty()) {
            SetLastError(error ? error : ERROR_PATH_NOT_FOUND);
            return SP_ERROR;
        }
        file_ = QString::fromStdString(host);
        writer_ = std::make_unique<QPdfWriter>(file_);
        writer_->setResolution(dpi_);
        // Size, orientation and the zero margins must agree with Caps(), from which the program
        // works out its page coordinates; a margin here would shift everything it draws.
        writer_->setPageLayout(QPageLayout(size_, landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        writer_->setTitle(QString::fromStdString(name));
        writer_->setCreator(QStringLiteral("Lumidarwell"));
        BeginJob();
        return 1;
    }

protected:
    QPaintDevice* MeasureDevice() const override { return measure_.get(); }
    QPaintDevice* JobDevice() override { return writer_.get(); }
    bool NewPage() override { return writer_ && writer_->newPage(); }
    void Finish(bool keep) override
    {
        // The writer goes first so that it has let go of the file before the file is removed.
        // Clearing file_ afterwards keeps a later call from removing a finished document.
        writer_.reset();
        if (!keep && !file_.isEmpty())
            QFile::remove(file_);
        file_.clear();
    }

private:
    QPageSize size_;
    bool landscape_ = false;
    int dpi_ = kPdfDefaultDpi;
    // Declared before measure_, which writes into it: members are destroyed in reverse order, so
    // the writer goes before its buffer.
    QBuffer measureBuffer_;
    std::unique_ptr<QPdfWriter> measure_;
    std::unique_ptr<QPdfWriter> writer_;
    QString file_;
};

// A printer of the system's print service through Qt's print support.
class SystemPrinterDevice final : public QtPrinterDevice {
public:
    explicit SystemPrinterDevice(std::unique_ptr<lwplatform::SystemPrinter> printer) : printer_(std::move(printer)) {}
    ~SystemPrinterDevice() override { QtPrinterDevice::AbortJob(); }

    int Caps(int index) const override
    {
        const int resolution = printer_->Resolution();
        const QPageLayout layout = printer_->PageLayout();
        // The printable area inside the margins, against the full sheet below. Its top left corner
        // is answered as PHYSICALOFFSETX and PHYSICALOFFSETY, the distance from the sheet's edge
        // to the program's origin.
        const QRect paint = layout.paintRectPixels(resolution);
        const QRect full = layout.fullRectPixels(resolution);
        switch (index) {
        case HORZRES: return paint.width();
        case VERTRES: return paint.height();
        case PHYSICALWIDTH: return full.width();
        case PHYSICALHEIGHT: return full.height();
        case PHYSICALOFFSETX: return paint.x();
        case PHYSICALOFFSETY: return paint.y();
        case LOGPIXELSX:
        case LOGPIXELSY: return resolution;
        // A printable width of 4800 pixels at 600 dots per inch gives 4800 x 254 / 6000 = 203 mm.
        // The lower bound of 1 keeps a resolution of 0 from dividing by zero.
        case HORZSIZE: return static_cast<int>(paint.width() * 254LL / (std::max(1, resolution) * 10LL));
        case VERTSIZE: return static_cast<int>(paint.height() * 254LL / (std::max(1, resolution) * 10LL));
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case TECHNOLOGY: return DT_RASPRINTER;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
        default: return 0;
        }
    }
    int StartJob(const std::string& name, const std::string& output) override
    {
        if (InJob())
            return SP_ERROR;
        printer_->SetDocName(QString::fromStdString(name));
        // Without an output name the job goes wherever the printer is set up to send it. A name
        // that cannot be converted returns before BeginJob(), so no job is left open.
        if (!output.empty()) {
            DWORD error = 0;
            const std::string host = lwplatform::ToHostPath(output, &error);
            if (host.empty()) {
                SetLastError(error ? error : ERROR_PATH_NOT_FOUND);
                return SP_ERROR;
            }
            printer_->SetOutputFileName(QString::fromStdString(host));
        }
        BeginJob();
        return 1;
    }

protected:
    QPaintDevice* MeasureDevice() const override { return printer_->Device(); }
    QPaintDevice* JobDevice() override { return printer_->Device(); }
    bool NewPage() override { return printer_->NewPage(); }
    void Finish(bool keep) override
    {
        // A kept job needs nothing more here once its painter has ended; Abort() also runs for a
        // job that never started a page.
        if (!keep)
            printer_->Abort();
    }

private:
    std::unique_ptr<lwplatform::SystemPrinter> printer_;
};

// A test printer: drawing into pixels, calls recorded.
class TestPrinterDevice final : public PrinterDevice {
public:
    TestPrinterDevice(const lwplatform::test::TestPrinterSpec& spec, std::shared_ptr<lwplatform::test::TestPrinterLog> log)
        : spec_(spec), log_(std::move(log))
    {
    }
    ~TestPrinterDevice() override
    {
        // A DC deleted in mid-job thus leaves an AbortDoc entry in the log, which a test can
        // check.
        if (inJob_)
            TestPrinterDevice::AbortJob();
    }
    int Caps(int index) const override
    {
        switch (index) {
        case HORZRES:
        case PHYSICALWIDTH: return spec_.width;
        case VERTRES:
        case PHYSICALHEIGHT: return spec_.height;
        case LOGPIXELSX: return spec_.dpiX;
        case LOGPIXELSY: return spec_.dpiY;
        // Whole millimetres, rounded down: 1200 pixels at 600 dots per inch give 50 (50.8).
        // CreateDCA refuses a spec whose resolution is not positive, so the divisor is above zero
        // on a registered DC.
        case HORZSIZE: return spec_.width * 254 / (spec_.dpiX * 10);
        case VERTSIZE: return spec_.height * 254 / (spec_.dpiY * 10);
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case TECHNOLOGY: return DT_RASPRINTER;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
        default: return 0;
        }
    }
    int StartJob(const std::string& name, const std::string& /*output*/) override
    {
        if (inJob_ || spec_.failStartDoc) {
            SetLastError(ERROR_GEN_FAILURE);
            return SP_ERROR;
        }
        log_->calls.push_back("StartDoc " + name);
        inJob_ = true;
        finished_ = 0;
        return 1;
    }
    int StartPage() override
    {
        if (!inJob_ || pageOpen_ || spec_.failStartPage)
            return SP_ERROR;
        log_->calls.push_back("StartPage");
        log_->width = spec_.width;
        log_->height = spec_.height;
        // Every page starts opaque white and overwrites the one before, so the log holds the
        // pixels of the latest page only. Its size is stored along with it because PixelAt() and
        // Begin() index by it.
        log_->pixels.assign(static_cast<size_t>(spec_.width) * static_cast<size_t>(spec_.height), 0xFFFFFFFFu);
        pageOpen_ = true;
        return 1;
    }
    int EndPage() override
    {
        if (!pageOpen_)
            return SP_ERROR;
        log_->calls.push_back("EndPage");
        pageOpen_ = false;
        // This count belongs to the current job and decides in EndJob() between ending and
        // aborting; the log's count keeps growing over all jobs on that log.
        ++finished_;
        ++log_->finishedPages;
        return 1;
    }
    int EndJob() override
    {
        if (!inJob_)
            return SP_ERROR;
        // A job without a finished page is logged as "AbortDoc" and not as "EndDoc", as the real
        // printers drop such a job.
        if (finished_ == 0)
            return AbortJob();
        log_->calls.push_back("EndDoc");
        inJob_ = false;
        return 1;
    }
    int AbortJob() override
    {
        if (!inJob_)
            return SP_ERROR;
        log_->calls.push_back("AbortDoc");
        inJob_ = false;
        pageOpen_ = false;
        return 1;
    }
    bool InJob() const override { return inJob_; }
    void DrawImage(const QRect& dest, const QImage& image, bool smooth) override
    {
        // The call is recorded even when no page is open; only the drawing needs one. Right and
        // bottom are exclusive as in any RECT: left 10 and width 100 give 110, where
        // QRect::right() would answer 109.
        log_->images.push_back({RECT{dest.left(), dest.top(), dest.left() + dest.width(), dest.top() + dest.height()},
                                image.width(), image.height(), smooth});
        QPainter* p = Begin();
        if (!p)
            return;
        p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        p->drawImage(QRectF(dest), image.convertToFormat(QImage::Format_RGB32));
        delete p;
    }
    void DrawGlyphs(QPointF baseline, const QFont& font, const QString& text, const std::vector<double>& advances,
                    QColor color) override
    {
        int ascent = 0, height = 0;
        LineMetrics(font, &ascent, &height);
        lwplatform::test::TestPrinterText t;
        t.x = static_cast<int>(std::lround(baseline.x()));
        // Qt places text by its baseline, while the log keeps the top of the line: a baseline at
        // 140 with an ascent of 40 is recorded as 100.
        t.y = static_cast<int>(std::lround(baseline.y())) - ascent;
        t.text = text.toStdString();
        t.advances = advances;
        t.color = RGB(color.red(), color.green(), color.blue());
        t.pixelSize = font.pixelSize();
        log_->texts.push_back(t);
        QPainter* p = Begin();
        if (!p)
            return;
        p->setFont(font);
        p->setPen(color);
        double x = baseline.x();
        for (qsizetype i = 0; i < text.size(); ++i) {
            p->drawText(QPointF(x, baseline.y()), QString(text[i]));
            x += i < static_cast<qsizetype>(advances.size()) ? advances[static_cast<size_t>(i)] : 0.0;
        }
        delete p;
    }
    void LineMetrics(const QFont& font, int* ascent, int* height) const override
    {
        // fixedAdvance switches both fixed measures on; fixedLineHeight alone has no effect. A
        // line height of 50 gives an ascent of 40.
        if (spec_.fixedAdvance > 0) {
            *height = std::max(1, spec_.fixedLineHeight);
            *ascent = *height * 4 / 5;
            return;
        }
        const QFontMetricsF fm(font);
        *ascent = static_cast<int>(std::lround(fm.ascent()));
        *height = static_cast<int>(std::lround(fm.ascent() + fm.descent()));
    }
    std::vector<double> Cumulative(const QFont& font, const QString& text) const override
    {
        std::vector<double> out;
        if (spec_.fixedAdvance > 0) {
            // With a fixed advance of 10, three characters give 10, 20 and 30 whatever the font.
            for (qsizetype i = 1; i <= text.size(); ++i)
                out.push_back(static_cast<double>(i) * spec_.fixedAdvance);
            return out;
        }
        const QFontMetricsF fm(font);
        for (qsizetype i = 1; i <= text.size(); ++i)
            out.push_back(fm.horizontalAdvance(text, static_cast<int>(i)));
        return out;
    }

private:
    // A painter on the page's pixels while a page is open (the caller deletes it).
    QPainter* Begin()
    {
        if (!pageOpen_ || log_->pixels.empty())
            return nullptr;
        // The image wraps the log's own pixels without a copy, so painting shows in the log at
        // once. It is rebuilt for each painter because StartPage() may have moved or resized the
        // vector. Rows are width x 4 bytes with no padding.
        image_ = QImage(reinterpret_cast<uchar*>(log_->pixels.data()), log_->width, log_->height, log_->width * 4,
                        QImage::Format_ARGB32);
        return new QPainter(&image_);
    }

    lwplatform::test::TestPrinterSpec spec_;
    std::shared_ptr<lwplatform::test::TestPrinterLog> log_;
    // A member and not a local of Begin(), because the painter handed out refers to it and must
    // not outlive it.
    QImage image_;
    bool inJob_ = false;
    bool pageOpen_ = false;
    int finished_ = 0;
};

struct TestPrinterEntryWinPrinterDC {
    lwplatform::test::TestPrinterSpec spec;
    std::shared_ptr<lwplatform::test::TestPrinterLog> log;
};

std::mutex& TestPrinterMutex()
{
    static std::mutex m;
    return m;
}
std::map<std::string, TestPrinterEntryWinPrinterDC>& TestPrinters()
{
    static std::map<std::string, TestPrinterEntryWinPrinterDC> printers;
    return printers;
}

// Null for a DC without a printer, such as a memory DC, so the job calls below answer SP_ERROR for
// it.
DC* PrinterDCOf(HDC handle)
{
    DC* dc = AsDC(handle);
    return dc && dc->printer ? dc : nullptr;
}

} // namespace

HDC CreateDCA(LPCSTR /*driver*/, LPCSTR device, LPCSTR /*output*/, const void* devMode)
{
    if (!device || !*device)
        return nullptr;
    if (!lwplatform::EnsureGuiApplication())
        return nullptr;
    // At most 4096 bytes of the name are read, even if no zero ends it.
    const std::string name(device, strnlen(device, 4096));
    const PrinterSettingsWinPrinterDC settings = SettingsOf(devMode);
    std::shared_ptr<PrinterDevice> printer;
    {
        // Test printers are looked up first, so one installed under the PDF printer's name or a
        // system printer's name stands in for it and the print module is not loaded. The device
        // takes a copy of the spec and a share of the log, so removing the entry later does not
        // disturb the DC.
        std::lock_guard<std::mutex> lock(TestPrinterMutex());
        const auto found = TestPrinters().find(name);
        if (found != TestPrinters().end())
            printer = std::make_shared<TestPrinterDevice>(found->second.spec, found->second.log);
    }
    if (!printer && name == lwplatform::kPdfPrinterName)
        printer = std::make_shared<PdfPrinterDevice>(settings);
    if (!printer) {
        lwplatform::PrintSupport* support = lwplatform::GetPrintSupport();
        std::unique_ptr<lwplatform::SystemPrinter> system =
            support ? support->MakePrinter(name, settings.dpi, PageSizeOf(settings.paper), settings.landscape,
                                           settings.copies)
                    : nullptr;
        if (!system)
            return nullptr;
        printer = std::make_shared<SystemPrinterDevice>(std::move(system));
    }
    // Programs divide by these values when they scale a page, and so does Caps() for the
    // millimetre sizes, so a device without a positive extent and resolution gets no DC.
    if (printer->Caps(HORZRES) <= 0 || printer->Caps(VERTRES) <= 0 || printer->Caps(LOGPIXELSX) <= 0 ||
        printer->Caps(LOGPIXELSY) <= 0)
        return nullptr;
    auto dc = std::make_unique<DC>();
    // The probe lives just long enough for its state to be copied; it is deleted before the new DC
    // is registered.
    const HDC probe = CreateCompatibleDC(nullptr); // the stock objects of a fresh DC
    if (DC* fresh = AsDC(probe))
        dc->s = fresh->s;
    DeleteDC(probe);
    // The copied state may still name the bitmap selected into the probe. A printer DC draws
    // through its printer device and has no bitmap of its own.
    dc->s.bitmap = nullptr;
    dc->memory = false;
    dc->printer = std::move(printer);
    return static_cast<HDC>(Register(std::move(dc)));
}

int StartDocA(HDC handle, const DOCINFOA* info)
{
    DC* dc = PrinterDCOf(handle);
    // The record's size is checked before any other field is read. Both the 32-bit size of 20 and
    // this build's own size are accepted, so callers that pass the old constant still work.
    if (!dc || !info || (info->cbSize != DOCINFOA_SIZE_32 && info->cbSize != static_cast<int>(sizeof(DOCINFOA)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // A null document name or output becomes an empty string; for the output, that makes the PDF
    // printer ask for a file.
    const std::string name = info->lpszDocName ? std::string(info->lpszDocName, strnlen(info->lpszDocName, 4096)) : "";
    const std::string output = info->lpszOutput ? std::string(info->lpszOutput, strnlen(info->lpszOutput, 4096)) : "";
    return dc->printer->StartJob(name, output);
}

int StartPage(HDC handle)
{
    DC* dc = PrinterDCOf(handle);
    return dc ? dc->printer->StartPage() : SP_ERROR;
}

int EndPage(HDC handle)
{
    DC* dc = PrinterDCOf(handle);
    return dc ? dc->printer->EndPage() : SP_ERROR;
}

int EndDoc(HDC handle)
{
    DC* dc = PrinterDCOf(handle);
    return dc ? dc->printer->EndJob() : SP_ERROR;
}

int AbortDoc(HDC handle)
{
    DC* dc = PrinterDCOf(handle);
    return dc ? dc->printer->AbortJob() : SP_ERROR;
}

namespace lwplatform::test {

COLORREF TestPrinterLog::PixelAt(int x, int y) const
{
    // Before the first page width and height are 0, so every point lies outside and answers
    // CLR_INVALID.
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty())
        return CLR_INVALID;
    const std::uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    // The pixel holds red in its high colour byte, a COLORREF in its lowest: 0xFF112233 becomes
    // 0x00332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::shared_ptr<TestPrinterLog> InstallTestPrinter(const TestPrinterSpec& spec)
{
    auto log = std::make_shared<TestPrinterLog>();
    std::lock_guard<std::mutex> lock(TestPrinterMutex());
    // Replacing an entry gives the name a new log. DCs made earlier keep writing to the old one,
    // which lives as long as they or the test hold it.
    TestPrinters()[spec.name] = TestPrinterEntryWinPrinterDC{spec, log};
    return log;
}

void RemoveTestPrinters()
{
    std::lock_guard<std::mutex> lock(TestPrinterMutex());
    TestPrinters().clear();
}

} // namespace lwplatform::test
