// The batch script reader on arbitrary bytes, read from a file as the batch dialog reads it, with
// the name refresh against a fixed live description that every effect id answers: every record it
// accepts must be well formed, its entries must stay inside it, and writing the records back must
// give bytes that read as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser/BatchAction.h"
#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/EffectParamRecord.h"
#include "fuzz/FuzzCodecHarness.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GStoreFile.h"

namespace {

// One number, one switch, one text and another number: the live description of every id.
class FuzzBatchEffect : public LW::Effect {
public:
    explicit FuzzBatchEffect(EffectId id) : id(id) {}
    void GetParams(GParamSet&) const override {}
    void SetParams(const GParamSet&) override {}
    void SetDefaults() override {}
    EffectId GetId() const override { return id; }
    std::uint16_t GetGroup() const override { return 1000; }
    GString GetName() const override { return "Fuzz"; }
    bool IsNeutral() const override { return true; }
    void OnPanelChanged() override {}
    EffectParamRecord* GetParamRecord() override
    {
        record.Reset(id);
        record.AddInt("Number", -100, 100, 5);
        record.AddSwitch("Switch", true);
        record.AddText("Text", "abc");
        record.AddInt("Other", 0, 255, 7);
        return &record;
    }

private:
    EffectId id;
    EffectParamRecord record;
};

class FuzzBatchFactory : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int) override { return id % 5 == 4 ? nullptr : new FuzzBatchEffect(id); }
};

void CheckBatchAction(const BatchAction& a)
{
    if (!BatchAction::IsWellFormed(a.Bytes(), a.Length()))
        std::abort();
    std::size_t end = BatchAction::kHeaderSize;
    for (const BatchAction::Entry& e : a.Entries()) {
        if (e.offset != end)
            std::abort();
        (void)a.EntryName(e);
        (void)a.EntryText(e);
        end += e.kind == 0 ? 80 : e.kind == 1 ? 72 : 324;
    }
    if (a.Type() == kBatchEffect && end != a.Length())
        std::abort();
    if (a.Type() == kBatchResize || a.Type() == kBatchPageSize) {
        const GSize s = BatchTargetSize(a, 300000, 7, a.Type() == kBatchResize);
        if (s.cx < 1 || s.cy < 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static FuzzBatchFactory factory;
    LW::SetEffectFactory(&factory);
    // A script read only in part is told through the store rule's teller: quiet here.
    static const bool quiet = [] {
        GSetStoreTeller([](const GString&) {});
        return true;
    }();
    (void)quiet;
    const GFileName name = lwfuzz::WriteInput("batch", "input.vms", data, size);
    const ScriptReadResult read = ReadScript(name);
    for (const BatchAction& a : read.actions)
        CheckBatchAction(a);
    const std::vector<std::uint8_t> again = ScriptBytes(read.actions);
    const ScriptReadResult reread = ParseScript(again.data(), again.size());
    if (reread.status != ScriptStatus::Ok || reread.actions.size() != read.actions.size())
        std::abort();
    for (std::size_t i = 0; i < read.actions.size(); ++i)
        if (!(reread.actions[i] == read.actions[i]))
            std::abort();
    return 0;
}
