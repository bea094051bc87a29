// GSyncObject: owns the system handle of a synchronisation object.
#pragma once

class GSyncObject {
public:
    explicit GSyncObject(void* handle = nullptr) : m_handle(handle) {}
    GSyncObject(const GSyncObject&) = delete;
    GSyncObject& operator=(const GSyncObject&) = delete;
    // Closes the handle.
    virtual ~GSyncObject();

    void* GetHandle() const { return m_handle; }

protected:
    void* m_handle;
};
