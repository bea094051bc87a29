// The tree list's element pool beside new/delete and a pmr pool, and its insertion, expansion,
// layout and sorting of 100,000 items beside QTreeWidget doing the same through its model
// (offscreen). The QApplication is made before anything of the platform runs, so that the
// platform uses it.
#include "kvgui/Controls/KVTreeListCtrl.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory_resource>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 1000000;
constexpr int kItems = 100000;

// Made on the first call and shared by every later one. QApplication keeps references to argc and
// argv, so these are static and live as long as it does.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_treelist";
    static char* argv[] = {name, nullptr};
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // A platform already set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The generator has a fixed seed, so each run and both trees get the same labels in the same
// order.
const std::vector<std::string>& Labels()
{
    static const std::vector<std::string> labels = [] {
        std::mt19937 random(7);
        std::vector<std::string> out;
        for (int i = 0; i < kItems; ++i) {
            std::string s = "Item ";
            // Capitals and small letters alternate after the common "Item ", so a comparison of
            // two labels passes five equal characters before it can find a difference.
            for (int k = 0; k < 8; ++k)
                s += static_cast<char>((k % 2 ? 'a' : 'A') + random() % 26);
            out.push_back(s);
        }
        return out;
    }();
    return labels;
}

void BM_Pool_TreeElements(benchmark::State& state)
{
    std::vector<TreeElement*> made(kElements);
    for (auto _ : state) {
        // The pool is made and destroyed within the timed loop, so each iteration starts without
        // memory kept from the one before and pays for giving it back.
        listmanager pool;
        for (auto& e : made)
            e = pool.CreateTreeElement(1);
        // Elements are freed in the order they were made, not in reverse; the other two pool
        // benchmarks do the same, to keep the pattern equal.
        for (auto* e : made)
            pool.FreeTreeElement(e);
        benchmark::DoNotOptimize(made.data());
    }
    // One item is a creation together with its release, so the rate counts pairs.
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Pool_TreeElements)->Unit(benchmark::kMillisecond);

void BM_Pool_NewDelete(benchmark::State& state)
{
    std::vector<TreeElement*> made(kElements);
    for (auto _ : state) {
        for (auto& e : made)
            e = new TreeElement{};
        for (auto* e : made)
            delete e;
        benchmark::DoNotOptimize(made.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Pool_NewDelete)->Unit(benchmark::kMillisecond);

void BM_Pool_PmrUnsynchronized(benchmark::State& state)
{
    std::vector<TreeElement*> made(kElements);
    for (auto _ : state) {
        std::pmr::unsynchronized_pool_resource pool;
        // The resource gives raw memory, so the element is constructed in place, and the empty
        // braces initialise it as in the new/delete case. No destructor runs before deallocate,
        // which must get the same size and alignment as allocate.
        for (auto& e : made)
            e = new (pool.allocate(sizeof(TreeElement), alignof(TreeElement))) TreeElement{};
        for (auto* e : made)
            pool.deallocate(e, sizeof(TreeElement), alignof(TreeElement));
        benchmark::DoNotOptimize(made.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Pool_PmrUnsynchronized)->Unit(benchmark::kMillisecond);

// Every pool hands out initialised elements, as an item needs one.

// Flat: every item at the top level. Deep: chains of ten levels.
bool Deep(const benchmark::State& state) { return state.range(0) != 0; }

void BM_TreeList_InsertExpandLayout(benchmark::State& state)
{
    App();
    const auto& labels = Labels();
    for (auto _ : state) {
        CKVTreeListCtrl tree(nullptr, nullptr, nullptr, 0, 0, 0);
        const RECT area{0, 0, 400, 300};
        tree.SetRect(3, &area);
        HTREEITEM parent = TVI_ROOT;
        for (int i = 0; i < kItems; ++i) {
            // In the deep case each item becomes the parent of the next, and every tenth starts
            // again at the root: items 0 to 9 form one chain, item 10 begins another, 10,000
            // chains in all.
            if (Deep(state) && i % 10 == 0)
                parent = TVI_ROOT;
            HTREEITEM h = tree.InsertItem(labels[static_cast<size_t>(i)].c_str(), parent, TVI_LAST);
            if (Deep(state))
                parent = h;
        }
        tree.ExpandEx(TVI_ROOT, TVE_EXPAND, TRUE);
        // Asking for the size within the timed part makes any layout put off until then count too.
        benchmark::DoNotOptimize(tree.GetContentSize());
        // The tree is destroyed at the end of the iteration, after timing has resumed; emptying it
        // here keeps the removal of 100,000 items out of the result.
        state.PauseTiming();
        tree.DeleteAllItems();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TreeList_InsertExpandLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QTreeWidget_InsertExpandLayout(benchmark::State& state)
{
    App();
    const auto& labels = Labels();
    for (auto _ : state) {
        QTreeWidget tree;
        tree.resize(400, 300);
        // Null stands for the top level, where the item is constructed with the tree itself as its
        // parent.
        QTreeWidgetItem* parent = nullptr;
        for (int i = 0; i < kItems; ++i) {
            if (Deep(state) && i % 10 == 0)
                parent = nullptr;
            const QString text = QString::fromStdString(labels[static_cast<size_t>(i)]);
            auto* item = parent ? new QTreeWidgetItem(parent, QStringList(text)) : new QTreeWidgetItem(&tree, QStringList(text));
            if (Deep(state))
                parent = item;
        }
        tree.expandAll();
        // Qt puts layout off until it is needed, and this tree is never shown, so the layout is
        // forced here.
        tree.doItemsLayout();
        benchmark::DoNotOptimize(tree.viewport()->size());
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QTreeWidget_InsertExpandLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TreeList_SortLabels(benchmark::State& state)
{
    App();
    const auto& labels = Labels();
    CKVTreeListCtrl tree(nullptr, nullptr, nullptr, 0, 0, 0);
    for (const auto& s : labels)
        tree.InsertItem(s.c_str(), TVI_ROOT, TVI_LAST);
    // The direction flips each time, so that after the first sort of shuffled labels every
    // iteration has to reverse a sorted list and none finds its work already done.
    bool ascending = true;
    for (auto _ : state) {
        tree.SortChildren(TVI_ROOT, ascending, FALSE);
        ascending = !ascending;
    }
    tree.DeleteAllItems();
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TreeList_SortLabels)->Unit(benchmark::kMillisecond);

void BM_QTreeWidget_SortLabels(benchmark::State& state)
{
    App();
    const auto& labels = Labels();
    QTreeWidget tree;
    // Constructing the item with the tree as parent inserts it and makes the tree its owner.
    for (const auto& s : labels)
        new QTreeWidgetItem(&tree, QStringList(QString::fromStdString(s)));
    bool ascending = true;
    for (auto _ : state) {
        tree.sortItems(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QTreeWidget_SortLabels)->Unit(benchmark::kMillisecond);

} // namespace
