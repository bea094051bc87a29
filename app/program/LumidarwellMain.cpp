// The program's entry: the resources registered, the services made, the shell installed, the main
// window created through the application object with the object manager docked, shown, the
// message loop, and the teardown in reverse.
#include "app/Core.h"
#include "app/MainForm.h"
#include "app/ObjectManager.h"
#include "app/ShellServices.h"
#include "libs/GCL/GclInit.h"
#include "libs/GUI/SkinFormKinds.h"
#include "libs/GUI/SkinSrv.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

int main()
{
    if (!lwres::RegisterProgramResources())
        return 1;
    GclInitialize(GetModuleHandleA(nullptr));
    Application->Initialize();

    Core core;
    TheCore = &core;
    if (!core.Init()) {
        TheCore = nullptr;
        GclUninitialize();
        return 1;
    }
    SetSkinSrv(core.GetSkinSrv());
    InstallShellServices(core);

    TMainForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    SetMainSkinForm(mainForm);
    core.objectManager = new TObjectManager(nullptr);
    mainForm->AfterCreate();
    mainForm->Show();
    Application->Run();

    SetMainSkinForm(nullptr);
    delete mainForm;
    UninstallShellServices();
    SetSkinSrv(nullptr);
    core.DeleteServices();
    TheCore = nullptr;
    GclUninitialize();
    return 0;
}
