// The values of a named parameter set: GParam is one value, GParamValue<T> an
// array of one or more elements of T, and the seven concrete kinds below give
// each element type its type tag and type name. GParamSet (tag 9) is a value
// too, so sets nest.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GString.h"

class GParam {
public:
    virtual ~GParam() = default;

    // Type tag: 2 UChar, 3 Int, 4 UInt, 5 Float, 6 Double, 7 Bool, 8 String, 9 set.
    virtual std::uint8_t GetType() const = 0;
    // The type name, followed by "[count]" when the count is not 0.
    virtual GString GetDescription() const = 0;
    virtual bool IsEqual(const GParam& other) const = 0;
    // A new value of the same kind with the same contents, owned by the caller.
    virtual GParam* Clone() const = 0;
    // A text form of the value; empty for every kind.
    virtual GString GetValueText() const { return GString(""); }
};

template <class T>
class GParamValue : public GParam {
public:
    GParamValue() = default;
    GParamValue(const GParamValue&) = delete;
    GParamValue& operator=(const GParamValue&) = delete;
    ~GParamValue() override { delete[] m_values; }

    // The type name without the count.
    virtual GString GetTypeName() const = 0;
    // A new empty value of the same kind.
    virtual GParamValue<T>* NewEmpty() const = 0;

    GString GetDescription() const override
    {
        GString d = GetTypeName();
        if (m_count != 0) {
            GString n;
            n.Format("[%d]", m_count);
            d += n;
        }
        return d;
    }

    bool IsEqual(const GParam& other) const override
    {
        if (other.GetType() != GetType())
            return false;
        const auto& o = static_cast<const GParamValue<T>&>(other);
        if (o.m_count != m_count)
            return false;
        for (std::int32_t i = m_count - 1; i >= 0; --i)
            if (!(m_values[i] == o.m_values[i]))
                return false;
        return true;
    }

    GParam* Clone() const override
    {
        std::unique_ptr<GParamValue<T>> copy(NewEmpty());
        if (!copy)
            throw GExNoMemory();
        copy->Store(m_values, m_count);
        return copy.release();
    }

    std::int32_t GetCount() const { return m_count; }
    const T* GetValues() const { return m_values; }

    // Replaces the contents by the n elements at values. An array of the same
    // length is reused; otherwise the new array is made before the old one is
    // given up, so a failed allocation (GExNoMemory) leaves the value as it was.
    // False, nothing changed, for a negative count or missing elements.
    bool Store(const T* values, std::int32_t n)
    {
        if (n < 0 || (n > 0 && values == nullptr))
            return false;
        if (n == m_count && kReusable) {
            CopyInto(m_values, values, n);
            return true;
        }
        T* fresh = nullptr;
        if (n > 0) {
            fresh = new (std::nothrow) T[static_cast<std::size_t>(n)];
            if (!fresh)
                throw GExNoMemory();
            try {
                CopyInto(fresh, values, n);
            } catch (...) {
                delete[] fresh;
                throw;
            }
        }
        delete[] m_values;
        m_values = fresh;
        m_count = n;
        return true;
    }

    // Copies the stored elements to values when the count is n.
    bool Fetch(T* values, std::int32_t n) const
    {
        if (n != m_count || (n > 0 && values == nullptr))
            return false;
        for (std::int32_t i = n - 1; i >= 0; --i)
            values[i] = m_values[i];
        return true;
    }

private:
    // The array can be refilled in place without ever holding a half-written
    // state: plain elements copy without failing, strings are copied aside and
    // moved in. Other element types always get a new array.
    static constexpr bool kReusable =
        std::is_nothrow_copy_assignable_v<T> || std::is_nothrow_move_assignable_v<T>;

    // Elements are copied last to first.
    static void CopyInto(T* target, const T* source, std::int32_t n)
    {
        if constexpr (std::is_nothrow_copy_assignable_v<T> || !std::is_nothrow_move_assignable_v<T>) {
            for (std::int32_t i = n - 1; i >= 0; --i)
                target[i] = source[i];
        } else {
            std::vector<T> staged;
            try {
                staged.reserve(static_cast<std::size_t>(n));
                for (std::int32_t i = 0; i < n; ++i)
                    staged.push_back(source[i]);
            } catch (const std::bad_alloc&) {
                throw GExNoMemory();
            }
            for (std::int32_t i = n - 1; i >= 0; --i)
                target[i] = std::move(staged[static_cast<std::size_t>(i)]);
        }
    }

    T* m_values = nullptr;
    std::int32_t m_count = 0;
};

#define LW_GPARAM_KIND(Kind, Element, Tag, Name)                                   \
    class Kind : public GParamValue<Element> {                                     \
    public:                                                                        \
        static constexpr std::uint8_t kType = Tag;                                 \
        std::uint8_t GetType() const override { return kType; }                   \
        GString GetTypeName() const override { return GString(Name); }            \
        GParamValue<Element>* NewEmpty() const override { return new (std::nothrow) Kind(); } \
    }

LW_GPARAM_KIND(GParamUChar, unsigned char, 2, "UChar");
LW_GPARAM_KIND(GParamInt, std::int32_t, 3, "Int");
LW_GPARAM_KIND(GParamUInt, std::uint32_t, 4, "UInt");
LW_GPARAM_KIND(GParamFloat, float, 5, "Float");
LW_GPARAM_KIND(GParamDouble, double, 6, "Double");
LW_GPARAM_KIND(GParamBool, bool, 7, "Bool");
LW_GPARAM_KIND(GParamString, GString, 8, "String");

#undef LW_GPARAM_KIND
