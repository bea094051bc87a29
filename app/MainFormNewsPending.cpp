// Stands in for the news panel's creation until the news commands are in the program; their
// definition replaces this one.
#include "app/MainForm.h"

__attribute__((weak)) void TMainForm::CreateNewsPanel() {}
