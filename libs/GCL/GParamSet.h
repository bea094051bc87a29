// GParamSet: named, typed parameter values, the stored form of effect settings,
// loader and encoder options and presets. Producers write values by name;
// consumers read them by name and type. Reading a missing name, or a value of
// another kind or element count, is a programming error: it shows the debug
// message box and returns false, leaving the caller's variables unchanged.
// Writing never complains: a value of another kind is replaced.
//
// The set owns every value in it. Its name takes no part in copying, comparing
// or merging. Running out of memory while storing or cloning throws
// GExNoMemory; a failed write leaves the set as it was.
#pragma once

#include <cstdint>

#include "libs/GCL/GMap.h"
#include "libs/GCL/GParam.h"
#include "libs/GCL/GString.h"

class GParamSet : public GParam {
public:
    static constexpr std::uint8_t kType = 9;

    GParamSet() = default;
    // Clones of the other's values; the name is not copied.
    GParamSet(const GParamSet& other);
    ~GParamSet() override;

    // Replaces all entries by clones of the other's; the name stays.
    GParamSet& operator=(const GParamSet& other);

    std::uint8_t GetType() const override { return kType; }
    // "ParamSet"
    GString GetDescription() const override;
    // True for a set with the same names holding equal values.
    bool IsEqual(const GParam& other) const override;
    // A new unnamed set equal to this one.
    GParamSet* Clone() const override;

    const GString& GetName() const { return m_name; }
    void SetName(const GString& name) { m_name = name; }

    // Copies every entry of other into this set, replacing entries of the same
    // name (whatever their kind); entries only this set has stay. Null merges
    // nothing.
    void Merge(const GParamSet* other);

    bool SetUCharArray(const GString& name, const unsigned char* values, int n);
    bool GetUCharArray(const GString& name, unsigned char* values, int n) const;

    bool SetInt(const GString& name, std::int32_t value);
    bool SetIntArray(const GString& name, const std::int32_t* values, int n);
    bool GetInt(const GString& name, std::int32_t& value) const;
    bool GetIntArray(const GString& name, std::int32_t* values, int n) const;

    bool SetUIntArray(const GString& name, const std::uint32_t* values, int n);
    bool GetUIntArray(const GString& name, std::uint32_t* values, int n) const;

    bool SetFloat(const GString& name, float value);
    bool GetFloat(const GString& name, float& value) const;

    bool SetDoubleArray(const GString& name, const double* values, int n);
    bool GetDoubleArray(const GString& name, double* values, int n) const;

    bool SetBool(const GString& name, bool value);
    bool GetBool(const GString& name, bool& value) const;
    // True when an entry of that name holds a Bool; reports nothing.
    bool HasBool(const GString& name) const;

    bool SetString(const GString& name, const GString& value);
    bool GetString(const GString& name, GString& value) const;

    // A nested set, stored as a clone (its name is not kept); reading replaces
    // the entries of value by clones of the stored set's.
    bool SetParamSet(const GString& name, const GParamSet& value);
    bool GetParamSet(const GString& name, GParamSet& value) const;

    // Number of entries, and the value stored under a name (null when absent).
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const GParam* Find(const GString& name) const;

private:
    template <class Kind, class T>
    bool SetValues(const GString& name, const T* values, int n);
    template <class Kind, class T>
    bool GetValues(const GString& name, T* values, int n) const;
    // Enters value under name, deleting a value it replaces; takes ownership
    // even when it throws.
    void Put(const GString& name, GParam* value);
    void DeleteAll();

    GString m_name;
    GMap<GString, GParam*> m_entries;
};
