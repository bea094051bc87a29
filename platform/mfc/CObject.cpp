/*
 * Keeps the list of creatable classes and follows the chains of base classes. Static
 * CRuntimeClassRegistration objects fill the list, FromName searches it, and CreateObject calls
 * the function in the record found.
 */
#include "platform/mfc/CObject.h"

#include <cstring>
#include <vector>

namespace {

// Built at first use, so registrations from other source files work whichever is initialised
// first.
std::vector<const CRuntimeClass*>& RegistryCObject()
{
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

} // namespace

// The null base ends the walk in IsDerivedFrom; the null function makes CreateObject answer null.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == baseClass)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className)
        return nullptr;
    // Of two classes registered under one name, the earlier is found.
    for (const CRuntimeClass* c : RegistryCObject())
        if (std::strcmp(c->m_lpszClassName, className) == 0)
            return c;
    return nullptr;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* runtimeClass)
{
    RegistryCObject().push_back(runtimeClass);
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
