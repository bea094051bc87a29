#include "document/OperationServices.h"

#include <utility>

namespace LW {

namespace {
EffectFactory* g_factory = nullptr;
MaskLoader* g_maskLoader = nullptr;

ProgressDialogFactory& DialogFactory()
{
    static ProgressDialogFactory factory;
    return factory;
}
} // namespace

EffectFactory* SetEffectFactory(EffectFactory* factory)
{
    return std::exchange(g_factory, factory);
}

EffectFactory* GetEffectFactory()
{
    return g_factory;
}

Effect* CreateEffect(EffectId id, int preset)
{
    return g_factory ? g_factory->CreateEffect(id, preset) : nullptr;
}

MaskLoader* SetMaskLoader(MaskLoader* loader)
{
    return std::exchange(g_maskLoader, loader);
}

MaskLoader* GetMaskLoader()
{
    return g_maskLoader;
}

ProgressDialogFactory SetProgressDialogFactory(ProgressDialogFactory factory)
{
    return std::exchange(DialogFactory(), std::move(factory));
}

ProgressDialog* CreateProgressDialog()
{
    const ProgressDialogFactory& factory = DialogFactory();
    return factory ? factory() : nullptr;
}

} // namespace LW
