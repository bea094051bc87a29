// The tutor's template dialogs' common part: typed member pointers bound to the template's
// component names.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "kit/GcDialog.h"

class TutorDialog : public GcDialog {
public:
    ~TutorDialog() override;

protected:
    // Loads the named template resource (ExGcDialogTemplateError when it cannot be read).
    TutorDialog(GcContainer* owner, const char* resourceName);

    // Names a member pointer for the next BindOrThrow; it receives the component of that name when
    // the component is of the pointer's class.
    template <class T>
    void Bind(const char* name, T*& field)
    {
        GcComponent*& slot = m_slots[GString(name)];
        RegisterComponent(GString(name), &slot);
        m_assignments.push_back([&field, &slot] {
            field = dynamic_cast<T*>(slot);
            return field != nullptr;
        });
    }
    // Binds every named pointer; raises ExGcDialogTemplateError when a name is missing from the
    // template (after the kit's "[GcDialog] Component missed: " message) or names a component of
    // another class.
    void BindOrThrow();

private:
    std::map<GString, GcComponent*> m_slots;
    std::vector<std::function<bool()>> m_assignments;
};
