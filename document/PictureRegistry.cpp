#include "document/PictureRegistry.h"

#include <mutex>
#include <unordered_map>

namespace LW::PictureRegistry {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<std::uint32_t, Picture*> live;
    std::uint32_t next = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

std::uint32_t Register(Picture* picture)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Ids only grow, so a record of a destroyed picture never names a later one; 0 is skipped
    // when the counter wraps.
    std::uint32_t id = r.next++;
    while (id == 0 || r.live.count(id))
        id = r.next++;
    r.live[id] = picture;
    return id;
}

void Unregister(std::uint32_t id)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.erase(id);
}

Picture* Find(std::uint32_t id)
{
    if (id == 0)
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second;
}

} // namespace LW::PictureRegistry
