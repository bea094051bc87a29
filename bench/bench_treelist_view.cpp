// The tree-list view beside Qt's item views over a QStandardItemModel with the same rows, rendered
// offscreen: a full repaint of an 800 x 600 view of 10,000 rows in the detail mode (beside a
// QTreeView) and in the icon-column mode (beside a QListView in icon mode), a wheel scroll through
// the whole list, and hit-testing 10,000 points in a laid-out tree of 100,000 items beside
// QTreeView::indexAt. The QApplication is made before anything of the platform runs, so that the
// platform uses it.
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVTLCBaseListbox.h"
#include "kvgui/Controls/KVTLCView.h"
#include "kvgui/Controls/KVTreeListCtrl.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kHitItems = 100000;
constexpr int kPoints = 10000;
constexpr int kWidth = 800, kHeight = 600;

// The static arguments must outlive the application, which refers to them, and the platform has to
// be chosen before it is constructed.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_treelist_view";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Five digits with leading zeros cover every index used here, up to 99999, and keep all labels the
// same length.
std::string Label(int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "Row %05d", i);
    return text;
}

class Row : public CKV_KVTLCViewItem {
public:
    explicit Row(int i) : number(i) { text = Label(i).c_str(); }
    // The text is worked out on each request, not stored: row 42 gives "84 KB" in column 1, and
    // row 9999 gives 29997 % 9973, "78 KB", in column 2. Output is cut to the caller's size.
    bool GetColumnText(int column, char* buffer, int size) override
    {
        std::snprintf(buffer, static_cast<size_t>(size), "%d KB", number * (column + 1) % 9973);
        return true;
    }
    int number;
};

// A parent window, a list box and its view of 10,000 rows in a mode.
struct ListFixture {
    explicit ListFixture(int mode)
    {
        App();
        parent.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, 0);
        const RECT r{0, 0, kWidth, kHeight};
        box.Init(&parent, &r, 5);
        box.GetView()->SetColumns("0,1,2", "20,300,200", "\"\",\"Name\",\"Size\"");
        box.GetView()->SetViewMode(mode);
        for (int i = 0; i < kRows; ++i)
            box.AppendRow(new Row(i));
        // The tree belongs to the view; the fixture only borrows the pointer.
        tree = static_cast<CKVTreeListCtrl*>(box.GetView()->GetTreeList());
        screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        // Made from the screen's context, not the memory one: a new memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
        bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
        // The former bitmap is kept because ours has to be selected out of the context before it
        // can be deleted.
        old = ::SelectObject(dc, bitmap);
    }
    ~ListFixture()
    {
        box.DeleteAllRows();
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    CWnd parent;
    CKV_KVTLCBaseListbox box;
    CKVTreeListCtrl* tree = nullptr;
    HDC screen = nullptr, dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// Columns 1 and 2 use the same formula as Row::GetColumnText, so both sides draw equal text: row
// 5000 gives 10000 % 9973, "27 KB", in column 1. The model owns the items set into it.
std::unique_ptr<QStandardItemModel> Model(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    for (int i = 0; i < rows; ++i) {
        model->setItem(i, 0, new QStandardItem(QString::fromStdString(Label(i))));
        model->setItem(i, 1, new QStandardItem(QString("%1 KB").arg(i * 2 % 9973)));
        model->setItem(i, 2, new QStandardItem(QString("%1 KB").arg(i * 3 % 9973)));
    }
    return model;
}

// The benchmark's argument is the view mode given to the fixture; the Qt counterpart takes the
// same numbers, 2 for the tree and 6 for the icon list.
void BM_View_Repaint(benchmark::State& state)
{
    ListFixture list(static_cast<int>(state.range(0)));
    for (auto _ : state)
        list.tree->PaintTo(list.dc);
}
BENCHMARK(BM_View_Repaint)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_QtView_Repaint(benchmark::State& state)
{
    App();
    // Declared before the view, so it is destroyed after it; setModel does not take ownership.
    auto model = Model(kRows);
    std::unique_ptr<QAbstractItemView> view;
    if (state.range(0) == 2) {
        view = std::make_unique<QTreeView>();
    } else {
        auto* icons = new QListView();
        icons->setViewMode(QListView::IconMode);
        // Filling downwards and wrapping into a new column gives the columns of icons that the
        // other view's mode has.
        icons->setFlow(QListView::TopToBottom);
        icons->setWrapping(true);
        view.reset(icons);
    }
    view->setModel(model.get());
    view->resize(kWidth, kHeight);
    view->show();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        view->render(&painter);
    }
}
BENCHMARK(BM_QtView_Repaint)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_View_WheelThroughList(benchmark::State& state)
{
    ListFixture list(2);
    const HWND window = list.tree->m_hWnd;
    for (auto _ : state) {
        list.tree->SetScrollY(0, false);
        // No scroll position is -1, so the first pass always runs. The loop ends when a wheel step
        // leaves the position as it was, so the bottom is painted once more: 0, 60, 100, 100 makes
        // three paints for two moves.
        int last = -1;
        while (list.tree->GetScrollCurrent().y != last) {
            last = list.tree->GetScrollCurrent().y;
            ::SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
            list.tree->PaintTo(list.dc);
        }
    }
}
BENCHMARK(BM_View_WheelThroughList)->Unit(benchmark::kMillisecond);

void BM_QTreeView_WheelThroughList(benchmark::State& state)
{
    App();
    auto model = Model(kRows);
    QTreeView view;
    view.setModel(model.get());
    view.resize(kWidth, kHeight);
    view.show();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QScrollBar* bar = view.verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(0);
        int last = -1;
        while (bar->value() != last) {
            last = bar->value();
            // Three single steps stand for one wheel notch, Qt's default. The bar holds the value
            // at its maximum, and the unchanged value then ends the loop.
            bar->setValue(bar->value() + 3 * bar->singleStep());
            QPainter painter(&image);
            view.render(&painter);
        }
    }
}
BENCHMARK(BM_QTreeView_WheelThroughList)->Unit(benchmark::kMillisecond);

// The fixed seed gives both hit-test benchmarks the same points, all within the 800 x 600 view.
std::vector<QPoint> Points()
{
    std::mt19937 random(11);
    std::vector<QPoint> points;
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight));
    return points;
}

void BM_TreeList_HitTest(benchmark::State& state)
{
    App();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, 0);
    const RECT r{0, 0, kWidth, kHeight};
    auto* tree = static_cast<CKVTreeListCtrl*>(CreateTreeListCtrl(&parent, &r, nullptr, nullptr, 3, 0, 0, 0));
    tree->SetStyle(KVTV_TVS_HASBUTTONS);
    tree->SetRect(0x80000003, &r);
    HTREEITEM top = TVI_ROOT;
    for (int i = 0; i < kHitItems; ++i) {
        // Every tenth item is a parent and the nine after it are its children: 10,000 groups two
        // levels deep. The Qt benchmark builds the same shape.
        if (i % 10 == 0)
            top = tree->InsertItem(Label(i).c_str(), TVI_ROOT, TVI_LAST);
        else
            tree->InsertItem(Label(i).c_str(), top, TVI_LAST);
    }
    // Expansion comes before the scroll, because the content's height, half of which is the
    // target, depends on the children being open.
    tree->ExpandEx(TVI_ROOT, TVE_EXPAND, TRUE);
    // From the middle of the list, a hit has to be found among many rows above and below rather
    // than near the start.
    tree->SetScrollY(tree->GetContentSize().cy / 2, false);
    const std::vector<QPoint> points = Points();
    for (auto _ : state)
        for (const QPoint& p : points)
            benchmark::DoNotOptimize(tree->HitTest(p.x(), p.y(), nullptr));
    state.SetItemsProcessed(state.iterations() * kPoints);
    // Timing is over by now. The control came from CreateTreeListCtrl, so it goes back through
    // DestroyTreeListCtrl and not through delete.
    tree->DeleteAllItems();
    DestroyTreeListCtrl(tree);
}
BENCHMARK(BM_TreeList_HitTest)->Unit(benchmark::kMillisecond);

void BM_QTreeView_IndexAt(benchmark::State& state)
{
    App();
    QStandardItemModel model;
    QStandardItem* top = nullptr;
    for (int i = 0; i < kHitItems; ++i) {
        auto* item = new QStandardItem(QString::fromStdString(Label(i)));
        if (i % 10 == 0) {
            model.appendRow(item);
            top = item;
        } else {
            // The first index is a multiple of ten, so a parent exists before any child is added.
            top->appendRow(item);
        }
    }
    QTreeView view;
    view.setModel(&model);
    view.resize(kWidth, kHeight);
    view.expandAll();
    view.show();
    // The maximum is only meaningful once the tree is expanded and shown, so this comes last; it
    // puts the view halfway, as in the other benchmark.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const std::vector<QPoint> points = Points();
    for (auto _ : state)
        for (const QPoint& p : points)
            benchmark::DoNotOptimize(view.indexAt(p));
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_QTreeView_IndexAt)->Unit(benchmark::kMillisecond);

} // namespace
