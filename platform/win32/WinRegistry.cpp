#include "platform/win32/WinRegistry.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::shared_ptr<Key>> subkeys;
    bool deleted = false;
};

struct OpenKey {
    std::shared_ptr<Key> key;
    REGSAM access = 0;
};

struct RegistryWinRegistry {
    std::shared_ptr<Key> classesRoot;
    std::shared_ptr<Key> currentUser;
    std::shared_ptr<Key> localMachine;
    std::map<ULONG_PTR, OpenKey> open;
    ULONG_PTR nextHandle = 0x1000;
};

std::mutex& MWinRegistry()
{
    static std::mutex m;
    return m;
}

void SetString(Key& key, const std::string& name, const std::string& text)
{
    Value v;
    v.name = name;
    v.type = REG_SZ;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    key.values.push_back(std::move(v));
}

std::shared_ptr<Key> Child(Key& parent, const std::string& name, bool create)
{
    for (auto& k : parent.subkeys)
        if (lwplatform::EqualsNoCase(k->name, name))
            return k;
    if (!create)
        return nullptr;
    auto k = std::make_shared<Key>();
    k->name = name;
    parent.subkeys.push_back(k);
    return k;
}

std::vector<std::string> SplitPath(const char* path)
{
    std::vector<std::string> parts;
    if (!path)
        return parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*p == '\0')
                break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// The keys the program reads, as a fresh system of ours has them.
void Seed(RegistryWinRegistry& r)
{
    r.classesRoot = std::make_shared<Key>();
    r.currentUser = std::make_shared<Key>();
    r.localMachine = std::make_shared<Key>();
    r.open.clear();
    // The HTML help control's class: its module is the help stand-in, named as a system module.
    std::shared_ptr<Key> k = r.classesRoot;
    for (const char* name : {"CLSID", "{adb880a6-d8ff-11cf-9377-00aa003b7a11}", "InprocServer32"})
        k = Child(*k, name, true);
    SetString(*k, "", "%SystemRoot%\\System32\\hhctrl.ocx");
    SetString(*k, "ThreadingModel", "Apartment");
}

RegistryWinRegistry& RWinRegistry()
{
    static RegistryWinRegistry* registry = [] {
        auto* r = new RegistryWinRegistry;
        Seed(*r);
        return r;
    }();
    return *registry;
}

// The key behind a handle (a predefined root or an open key); null for a bad handle.
std::shared_ptr<Key> Resolve(HKEY key, REGSAM* access)
{
    RegistryWinRegistry& r = RWinRegistry();
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        if (access)
            *access = KEY_ALL_ACCESS;
        return key == HKEY_CLASSES_ROOT ? r.classesRoot : key == HKEY_CURRENT_USER ? r.currentUser : r.localMachine;
    }
    auto it = r.open.find(value);
    if (it == r.open.end() || it->second.key->deleted)
        return nullptr;
    if (access)
        *access = it->second.access;
    return it->second.key;
}

HKEY NewHandle(const std::shared_ptr<Key>& key, REGSAM access)
{
    RegistryWinRegistry& r = RWinRegistry();
    const ULONG_PTR handle = r.nextHandle;
    r.nextHandle += 4;
    r.open[handle] = OpenKey{key, access};
    return reinterpret_cast<HKEY>(handle);
}

Value* FindValue(Key& key, const char* name)
{
    const std::string n = name ? name : "";
    for (Value& v : key.values)
        if (lwplatform::EqualsNoCase(v.name, n))
            return &v;
    return nullptr;
}

} // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(MWinRegistry());
    std::shared_ptr<Key> k = Resolve(key, nullptr);
    if (!k)
        return ERROR_INVALID_HANDLE;
    for (const std::string& part : SplitPath(subKey)) {
        k = Child(*k, part, false);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(k, access);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(MWinRegistry());
    std::shared_ptr<Key> k = Resolve(key, nullptr);
    if (!k)
        return ERROR_INVALID_HANDLE;
    bool created = false;
    for (const std::string& part : SplitPath(subKey)) {
        std::shared_ptr<Key> next = Child(*k, part, false);
        if (!next) {
            next = Child(*k, part, true);
            created = true;
        }
        k = next;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(k, access);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    std::lock_guard<std::mutex> guard(MWinRegistry());
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return RWinRegistry().open.erase(reinterpret_cast<ULONG_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(MWinRegistry());
    REGSAM access = 0;
    std::shared_ptr<Key> k = Resolve(key, &access);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    const Value* v = FindValue(*k, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    const auto size = static_cast<DWORD>(v->data.size());
    if (!data) {
        if (dataSize)
            *dataSize = size;
        return ERROR_SUCCESS;
    }
    if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (size)
        std::memcpy(data, v->data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && dataSize != 4)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(MWinRegistry());
    REGSAM access = 0;
    std::shared_ptr<Key> k = Resolve(key, &access);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Value* v = FindValue(*k, valueName);
    if (!v) {
        k->values.push_back(Value{valueName ? valueName : "", REG_NONE, {}});
        v = &k->values.back();
    }
    v->type = type;
    v->data.assign(data, data + dataSize);
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (v->data.empty() || v->data.back() != 0))
        v->data.push_back(0);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::lock_guard<std::mutex> guard(MWinRegistry());
    REGSAM access = 0;
    std::shared_ptr<Key> k = Resolve(key, &access);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string n = valueName ? valueName : "";
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (lwplatform::EqualsNoCase(it->name, n)) {
            k->values.erase(it);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    std::lock_guard<std::mutex> guard(MWinRegistry());
    std::shared_ptr<Key> parent = Resolve(key, nullptr);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    const std::vector<std::string> parts = SplitPath(subKey);
    if (parts.empty())
        return ERROR_INVALID_PARAMETER;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = Child(*parent, parts[i], false);
        if (!parent)
            return ERROR_FILE_NOT_FOUND;
    }
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
        if (lwplatform::EqualsNoCase((*it)->name, parts.back())) {
            if (!(*it)->subkeys.empty())
                return ERROR_ACCESS_DENIED;
            (*it)->deleted = true;
            parent->subkeys.erase(it);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

namespace lwplatform::test {
void ResetRegistry()
{
    std::lock_guard<std::mutex> guard(MWinRegistry());
    Seed(RWinRegistry());
}
} // namespace lwplatform::test
