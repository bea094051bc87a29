/*
 * Keeps values under names in one map of owned pointers and gives typed access to them. The
 * setters of plain values go through SetValues, which refills an entry of the same kind or hands a
 * new object to Put; their getters go through GetValues, which reports a miss or a mismatch.
 * Assignment, Merge and nesting store clones, so two sets never share a value object. Nested sets
 * bypass both templates, because a GParamSet is a GParam but not a GParamValue.
 */
#include "libs/GCL/GParamSet.h"

#include <memory>
#include <new>

#include "libs/GCL/GDebug.h"

namespace {

// Where the debug messages of a failed read say they come from.
const char* const kSourceName = "..\\..\\..\\libs\\GCL\\GParamSet";
constexpr int kLineMismatch = 347;
constexpr int kLineNotFound = 350;

} // namespace

GParamSet::GParamSet(const GParamSet& other) : GParam() { *this = other; }

GParamSet::~GParamSet() { DeleteAll(); }

// The map holds plain pointers, so clear alone would leak the values; it must follow the loop at
// once, since the entries dangle by then.
void GParamSet::DeleteAll()
{
    for (auto& entry : m_entries)
        delete entry.second;
    m_entries.clear();
}

void GParamSet::Put(const GString& name, GParam* value)
{
    // Owned from the first step, so a throw from the lookup or the insertion still deletes the
    // value.
    std::unique_ptr<GParam> owned(value);
    auto it = m_entries.find(name);
    if (it != m_entries.end()) {
        GParam* old = it->second;
        it->second = owned.release();
        // Entering the object that is already stored under this name must not delete it.
        if (old != it->second)
            delete old;
        return;
    }
    try {
        m_entries.insert(std::make_pair(name, owned.get()));
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
    // Given up only after the insertion succeeded; from here the map is the one owner.
    owned.release();
}

GParamSet& GParamSet::operator=(const GParamSet& other)
{
    // Besides saving work, this keeps a set from being cloned only to replace itself.
    if (&other == this)
        return *this;
    // The clones are made before anything of this set is given up, so running
    // out of memory leaves the set as it was.
    GMap<GString, GParam*> fresh;
    // The map does not delete its values, so the clones made before a failure have to be deleted
    // by hand.
    auto discard = [&fresh] {
        for (auto& entry : fresh)
            delete entry.second;
    };
    try {
        for (const auto& entry : other.m_entries) {
            std::unique_ptr<GParam> copy(entry.second->Clone());
            // A nested set's Clone returns null when its object cannot be allocated, while
            // GParamValue throws; both end as GExNoMemory.
            if (!copy)
                throw GExNoMemory();
            // If the insertion throws, copy still owns this clone and discard deletes the earlier
            // ones, so each is deleted once.
            fresh.insert(std::make_pair(entry.first, copy.get()));
            copy.release();
        }
    } catch (const std::bad_alloc&) {
        discard();
        throw GExNoMemory();
    } catch (...) {
        discard();
        throw;
    }
    // Nothing of other is read after this point, so other may be a set nested in this one. The
    // swap then leaves fresh empty, with nothing to delete.
    DeleteAll();
    m_entries.swap(fresh);
    return *this;
}

GString GParamSet::GetDescription() const { return GString("ParamSet"); }

bool GParamSet::IsEqual(const GParam& other) const
{
    if (other.GetType() != kType)
        return false;
    const auto& o = static_cast<const GParamSet&>(other);
    // With equal counts, finding each name of this set in the other proves the names are the same:
    // {a, b} against {a, c} passes here but fails on b.
    if (o.m_entries.size() != m_entries.size())
        return false;
    for (const auto& entry : m_entries) {
        auto it = o.m_entries.find(entry.first);
        if (it == o.m_entries.end() || !entry.second->IsEqual(*it->second))
            return false;
    }
    return true;
}

GParamSet* GParamSet::Clone() const
{
    // Null means that the set object itself could not be allocated; running out of memory while
    // copying the entries throws instead. Callers must handle both.
    std::unique_ptr<GParamSet> copy(new (std::nothrow) GParamSet());
    if (!copy)
        return nullptr;
    *copy = *this;
    return copy.release();
}

void GParamSet::Merge(const GParamSet* other)
{
    if (!other || other == this)
        return;
    // Entries go in one at a time, so those merged before an exception stay.
    for (const auto& entry : other->m_entries) {
        GParam* copy = entry.second->Clone();
        if (!copy)
            throw GExNoMemory();
        Put(entry.first, copy);
    }
}

// The pointer remains the set's. A typed write of the same kind changes the object in place, while
// a write of another kind, SetParamSet, Merge or assignment may delete it.
const GParam* GParamSet::Find(const GString& name) const
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second;
}

template <class Kind, class T>
bool GParamSet::SetValues(const GString& name, const T* values, int n)
{
    // Tested before the lookup, so a bad call changes nothing. A count of 0 is valid and stores an
    // empty array, even with null values.
    if (n < 0 || (n > 0 && values == nullptr))
        return false;
    auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second->GetType() == Kind::kType) {
        // The value object of the same kind is reused; Store keeps it intact
        // when it throws.
        return static_cast<Kind*>(it->second)->Store(values, n);
    }
    // A new value is complete before it replaces an entry of another kind.
    std::unique_ptr<Kind> fresh(new (std::nothrow) Kind());
    if (!fresh)
        return false;
    if (!fresh->Store(values, n))
        return false;
    // Reached for a new name or one held by another kind: SetInt on a name holding a Float deletes
    // the Float here.
    Put(name, fresh.release());
    return true;
}

template <class Kind, class T>
bool GParamSet::GetValues(const GString& name, T* values, int n) const
{
    const GParam* value = Find(name);
    if (!value) {
        ShowDebugMessage(GString("GParamSet: Parameter '") + name + "' (" + Kind().GetTypeName() + ") not found!",
                         kSourceName, kLineNotFound);
        return false;
    }
    // The tag must match before the cast. Fetch then demands the exact count, so GetInt on three
    // stored integers fails and is reported as "Int[3] -> Int".
    if (value->GetType() == Kind::kType && static_cast<const Kind*>(value)->Fetch(values, n))
        return true;
    ShowDebugMessage(GString("GParamSet: Parameter '") + name + "' - type mismatch: " + value->GetDescription() +
                         " -> " + Kind().GetTypeName(),
                     kSourceName, kLineMismatch);
    return false;
}

bool GParamSet::SetUCharArray(const GString& name, const unsigned char* values, int n)
{
    return SetValues<GParamUChar>(name, values, n);
}

bool GParamSet::GetUCharArray(const GString& name, unsigned char* values, int n) const
{
    return GetValues<GParamUChar>(name, values, n);
}

// A single value is an array of one, so GetInt and GetIntArray with n = 1 read the same entry.
bool GParamSet::SetInt(const GString& name, std::int32_t value) { return SetValues<GParamInt>(name, &value, 1); }

bool GParamSet::SetIntArray(const GString& name, const std::int32_t* values, int n)
{
    return SetValues<GParamInt>(name, values, n);
}

bool GParamSet::GetInt(const GString& name, std::int32_t& value) const
{
    return GetValues<GParamInt>(name, &value, 1);
}

bool GParamSet::GetIntArray(const GString& name, std::int32_t* values, int n) const
{
    return GetValues<GParamInt>(name, values, n);
}

bool GParamSet::SetUIntArray(const GString& name, const std::uint32_t* values, int n)
{
    return SetValues<GParamUInt>(name, values, n);
}

bool GParamSet::GetUIntArray(const GString& name, std::uint32_t* values, int n) const
{
    return GetValues<GParamUInt>(name, values, n);
}

bool GParamSet::SetFloat(const GString& name, float value) { return SetValues<GParamFloat>(name, &value, 1); }

bool GParamSet::GetFloat(const GString& name, float& value) const { return GetValues<GParamFloat>(name, &value, 1); }

bool GParamSet::SetDoubleArray(const GString& name, const double* values, int n)
{
    return SetValues<GParamDouble>(name, values, n);
}

bool GParamSet::GetDoubleArray(const GString& name, double* values, int n) const
{
    return GetValues<GParamDouble>(name, values, n);
}

bool GParamSet::SetBool(const GString& name, bool value) { return SetValues<GParamBool>(name, &value, 1); }

bool GParamSet::GetBool(const GString& name, bool& value) const { return GetValues<GParamBool>(name, &value, 1); }

bool GParamSet::HasBool(const GString& name) const
{
    // Uses Find, because GetValues would show a message for an absent name.
    const GParam* value = Find(name);
    return value && value->GetType() == GParamBool::kType;
}

bool GParamSet::SetString(const GString& name, const GString& value)
{
    return SetValues<GParamString>(name, &value, 1);
}

bool GParamSet::GetString(const GString& name, GString& value) const
{
    return GetValues<GParamString>(name, &value, 1);
}

bool GParamSet::SetParamSet(const GString& name, const GParamSet& value)
{
    if (&value == this)
        return false;
    // The clone is finished before Put touches the map, and later changes to value do not reach
    // it.
    std::unique_ptr<GParamSet> copy(value.Clone());
    if (!copy)
        throw GExNoMemory();
    Put(name, copy.release());
    return true;
}

bool GParamSet::GetParamSet(const GString& name, GParamSet& value) const
{
    const GParam* stored = Find(name);
    if (!stored) {
        ShowDebugMessage(GString("GParamSet: Parameter '") + name + "' (ParamSet) not found!", kSourceName,
                         kLineNotFound);
        return false;
    }
    // The tag is what makes the cast to GParamSet below valid.
    if (stored->GetType() != kType) {
        ShowDebugMessage(GString("GParamSet: Parameter '") + name + "' - type mismatch: " + stored->GetDescription() +
                             " -> ParamSet",
                         kSourceName, kLineMismatch);
        return false;
    }
    if (&value != stored)
        value = static_cast<const GParamSet&>(*stored);
    return true;
}
