// News rows of the markup engine: 200 rows of a bold title, a line break and 300 words, laid out
// at a width of 355 pixels and drawn into a memory DC through the GDI render target; beside
// QTextDocument laying out and drawing the same text at the same width into a QImage.
#include <benchmark/benchmark.h>

#include "kvgui/News/KVEntityBuilder.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "platform/win32/WinGdi.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 200, kWords = 300, kWidth = 355, kHeight = 1400;

std::vector<std::string> Words(int row)
{
    static const char* const pool[] = {"news", "print", "colour", "layer", "photo", "brush", "sharper", "edit",
                                       "picture", "a", "the", "quality", "tips", "gradient", "mask"};
    std::vector<std::string> words;
    for (int i = 0; i < kWords; ++i)
        words.push_back(pool[(row * 7 + i * 3) % 15]);
    return words;
}

std::string Markup(int row)
{
    std::string m = "<textblock><bold>Title of row " + std::to_string(row) + "</bold><linebreak/>";
    for (const std::string& w : Words(row))
        m += w + " ";
    return m + "</textblock>";
}

QString Html(int row)
{
    QString h = QStringLiteral("<b>Title of row %1</b><br>").arg(row);
    for (const std::string& w : Words(row))
        h += QString::fromStdString(w) + QLatin1Char(' ');
    return h;
}

struct Canvas {
    Canvas()
    {
        lwplatform::EnsureGuiApplication();
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Built, laid out and drawn: every run is measured in each iteration.
void BM_MarkupBuildLayoutDraw(benchmark::State& state)
{
    Canvas canvas;
    std::vector<std::string> markups;
    for (int r = 0; r < kRows; ++r)
        markups.push_back(Markup(r));
    for (auto _ : state) {
        auto target = std::make_shared<GDIRenderTarget>(canvas.dc);
        for (const std::string& m : markups) {
            EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
            SharedRef<IGraphicalEntity> root = builder.generateEntities(m);
            FormattingEntity layout;
            const RECT rect{0, 0, kWidth, kHeight};
            layout.Format(root, target, &rect);
            const POINT origin{0, 0};
            layout.Draw(target, &origin);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MarkupBuildLayoutDraw)->Unit(benchmark::kMillisecond);

// Built once: laid out again and drawn (the runs keep their measured sizes).
void BM_MarkupLayoutDraw(benchmark::State& state)
{
    Canvas canvas;
    auto target = std::make_shared<GDIRenderTarget>(canvas.dc);
    std::vector<SharedRef<IGraphicalEntity>> roots;
    for (int r = 0; r < kRows; ++r) {
        EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
        roots.push_back(builder.generateEntities(Markup(r)));
    }
    for (auto _ : state) {
        for (const SharedRef<IGraphicalEntity>& root : roots) {
            FormattingEntity layout;
            const RECT rect{0, 0, kWidth, kHeight};
            layout.Format(root, target, &rect);
            const POINT origin{0, 0};
            layout.Draw(target, &origin);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MarkupLayoutDraw)->Unit(benchmark::kMillisecond);

// QTextDocument: the same texts, laid out anew (contents marked dirty) and drawn.
void BM_QTextDocumentLayoutDraw(benchmark::State& state)
{
    lwplatform::EnsureGuiApplication();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<std::unique_ptr<QTextDocument>> documents;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    for (int r = 0; r < kRows; ++r) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(font);
        doc->setDocumentMargin(0);
        doc->setHtml(Html(r));
        doc->setTextWidth(kWidth);
        documents.push_back(std::move(doc));
    }
    for (auto _ : state) {
        QPainter painter(&image);
        for (auto& doc : documents) {
            doc->markContentsDirty(0, doc->characterCount());
            doc->drawContents(&painter);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QTextDocumentLayoutDraw)->Unit(benchmark::kMillisecond);

} // namespace
