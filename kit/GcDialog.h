// GcDialog: a container that builds itself from an XML dialog template, an RCDATA resource of the
// program module found by name. Each Component element gives one kit component, made by the
// container that holds it, which reads its own attributes; panels nest; the components are kept by
// name so that a subclass can bind its member pointers to them.
//
// The templates are ISO-8859-1 (they declare it); our strings are UTF-8. The template text is
// converted once, here, from its declared encoding, so every text a component reads is UTF-8.
#pragma once

#include "kit/GcContainer.h"

#include <tinyxml.h>

#include <cstddef>
#include <stdexcept>

class ExGcDialogTemplateError : public std::runtime_error {
public:
    ExGcDialogTemplateError() : std::runtime_error("dialog template error") {}
};

// A parsed template. The text needs no terminating zero: exactly `size` bytes are read. Raises
// ExGcDialogTemplateError after the debug message "Error while parsing dialog template." when the
// text is not well-formed (or nests deeper than any dialog could).
class GcDialogTemplate : public TiXmlDocument {
public:
    GcDialogTemplate(const char* text, std::size_t size);
};

// The template bytes as UTF-8: bytes of a template that declares UTF-8 stay as they are; those of
// any other template (ISO-8859-1, or no declaration and bytes that are not UTF-8) are read as
// ISO-8859-1.
std::string TemplateTextToUtf8(const char* text, std::size_t size);

// The component a template's "class" names, owned by the container; null for an unknown class.
GcComponent* CreateTemplateComponent(GcContainer* owner, const GString& className);

class GcDialog : public GcContainer {
public:
    // Loads the named RCDATA resource of the program module; raises ExGcDialogTemplateError when it
    // is missing or its template cannot be loaded.
    GcDialog(GcContainer* owner, const char* resourceName);
    ~GcDialog() override;

    // Builds the dialog from a template text of `size` bytes: false when it does not parse, has no
    // top-level Dialog node or a component fails; layout then stays off.
    bool LoadTemplate(const char* text, std::size_t size);
    // Stores each registered name's component through its pointer, in name order; false at the
    // first name the template lacks (a debug message; later pointers are left alone).
    bool BindComponents();

    const GDlgCompPtrMap& GetTemplateComponents() const { return m_components; }

protected:
    // For a subclass that builds the dialog itself (tests register and load in steps).
    explicit GcDialog(GcContainer* owner);
    // Registers a member pointer of the owning code under a component name, before binding.
    void RegisterComponent(const GString& name, GcComponent** pointer) { m_registered[name] = pointer; }

private:
    bool LoadParsed(const char* text, std::size_t size);

    GDlgCompPtrPtrMap m_registered;
    GDlgCompPtrMap m_components;
};
