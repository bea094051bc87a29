// The library framework's root class with run-time class information: every class declared with
// DECLARE_DYNCREATE can be asked for its run-time class, tested with IsKindOf and created by its
// class name.
#pragma once

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class (owned by the caller); null for a class that cannot be created.
    CObject* CreateObject() const;
    // True when this class is the other one or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* baseClass) const;
    // The creatable class registered under the name (exact bytes), or null.
    static const CRuntimeClass* FromName(const char* className);
};

// Registers a creatable class under its name at static initialisation.
struct CRuntimeClassRegistration {
    explicit CRuntimeClassRegistration(const CRuntimeClass* runtimeClass);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(className) (&className::class##className)

#define DECLARE_DYNCREATE(className)                                    \
public:                                                                 \
    static const CRuntimeClass class##className;                        \
    const CRuntimeClass* GetRuntimeClass() const override;              \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(className, baseClassName)                                             \
    CObject* className::CreateObject() { return new className; }                                  \
    const CRuntimeClass className::class##className = {#className, static_cast<int>(sizeof(className)), \
                                                       &className::CreateObject,                  \
                                                       RUNTIME_CLASS(baseClassName)};             \
    const CRuntimeClass* className::GetRuntimeClass() const { return RUNTIME_CLASS(className); } \
    static const CRuntimeClassRegistration s_registration##className(RUNTIME_CLASS(className));
