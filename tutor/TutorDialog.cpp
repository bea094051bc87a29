/*
 * Fills the registered slots from the template first, then runs the casts that copy them into the
 * typed member pointers.
 */
#include "tutor/TutorDialog.h"

TutorDialog::TutorDialog(GcContainer* owner, const char* resourceName) : GcDialog(owner, resourceName) {}

TutorDialog::~TutorDialog() = default;

void TutorDialog::BindOrThrow()
{
    if (!BindComponents())
        throw ExGcDialogTemplateError();
    for (const auto& assign : m_assignments)
        if (!assign())
            throw ExGcDialogTemplateError();
    m_assignments.clear();
}
