// Installs the shell's answers to the interfaces the lower layers declared toward it (effect host,
// picture and modal-session shells, load-service shell, display-gamma settings, the kit's parking
// panel and panel colour, the memory service), all from the settings record, the Core and its
// usage log; also every new picture's view, the object manager's layer thumbnails drawn by that
// view, and the object manager's refresh after a picture window renamed a layer.
#pragma once

class Core;

// The core must outlive the installation; UninstallShellServices removes everything again.
void InstallShellServices(Core& core);
void UninstallShellServices();
