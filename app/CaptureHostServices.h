// The main window's side of screen capture (capture/CaptureHost.h): captures saved into a folder or
// opened as new pictures by the main window, the hot key's window, the settings file and the
// program's name. Installed with the shell services.
#pragma once

void InstallCaptureHost();
void UninstallCaptureHost();
// The print layout window's host (app/LayoutPrintHostServices.cpp).
void InstallLayoutPrintHost();
void UninstallLayoutPrintHost();
