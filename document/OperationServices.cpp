/*
 * Holds the installed mask loader and progress dialog factory; each setter hands back the previous
 * one, so a caller can reinstall it later.
 */
#include "document/OperationServices.h"

#include <utility>

namespace LW {

namespace {
MaskLoader* g_maskLoader = nullptr;

ProgressDialogFactory& DialogFactory()
{
    // Built on first use, so it is ready even for calls during static initialisation.
    static ProgressDialogFactory factory;
    return factory;
}
} // namespace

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
