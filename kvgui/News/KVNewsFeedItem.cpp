/*
 * Holds the data of single news items and the list that owns them, with lookup, iteration, sorting
 * and search for unread items. Items are added as raw pointers and deleted by the list, either in
 * RemoveAll or when the last handle to the shared body goes. Pointers handed out by the lookups
 * are therefore borrowed and end with RemoveAll. The link checks at the top decide whether an
 * item's target counts as a working link.
 */
#include "kvgui/News/KVNewsFeedItem.h"

#include "newshost/NFCHostInterface.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

bool IsNewsOpenableAddress(const std::string& text)
{
    std::size_t rest = 0;
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        const std::size_t n = std::strlen(scheme);
        if (text.size() > n && strncasecmp(text.c_str(), scheme, n) == 0) {
            rest = n;
            break;
        }
    }
    if (rest == 0)
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters.
    return std::none_of(text.begin() + static_cast<std::ptrdiff_t>(rest), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

bool NewsItemHasLinkTarget(const INewsFeedItem& item)
{
    switch (item.GetLinkKind()) {
    case kNewsActionOpenAddress: return IsNewsOpenableAddress(item.GetLinkTarget());
    case kNewsActionCommand: return !item.GetLinkTarget().empty();
    default: return false;
    }
}

void CKV_NewsFeedItem::SetStartTime(const KVNewsTime* time)
{
    if (time)
        m_startTime = *time;
}

KVNewsTime* CKV_NewsFeedItem::GetStartTime(KVNewsTime* out) const
{
    if (out)
        *out = m_startTime;
    return out;
}

void CKV_NewsFeedItem::SetEndTime(const KVNewsTime* time)
{
    if (time)
        m_endTime = *time;
}

KVNewsTime* CKV_NewsFeedItem::GetEndTime(KVNewsTime* out) const
{
    if (out)
        *out = m_endTime;
    return out;
}

// Replaces the whole word, so marks set earlier through SetRead or SetDeleted are lost unless the
// new state holds them.
void CKV_NewsFeedItem::SetState(const uint32_t* state)
{
    if (state)
        m_state = *state;
}

CKV_NewsFeedItemsCollection::Body::~Body()
{
    for (INewsFeedItem* item : items)
        delete item;
}

CKV_NewsFeedItemsCollection::CKV_NewsFeedItemsCollection() : m_body(std::make_shared<Body>()) {}

// On success the list owns the item. Ids are not compared, so with duplicates FindById returns
// whichever comes first in the current order.
bool CKV_NewsFeedItemsCollection::Add(INewsFeedItem* item)
{
    if (!item)
        return false;
    m_body->items.push_back(item);
    return true;
}

INewsFeedItem* CKV_NewsFeedItemsCollection::GetAt(unsigned index) const
{
    return index < m_body->items.size() ? m_body->items[index] : nullptr;
}

INewsFeedItem* CKV_NewsFeedItemsCollection::FindById(int id) const
{
    for (INewsFeedItem* item : m_body->items) {
        if (item && item->GetId() == id)
            return item;
    }
    return nullptr;
}

bool CKV_NewsFeedItemsCollection::GetFirst(INewsFeedItem** out)
{
    if (m_body->items.empty())
        return false;
    m_body->cursor = 0;
    if (out)
        *out = m_body->items[0];
    return true;
}

// Needs GetFirst before it: on a fresh list the cursor is already 0, so the first call here would
// give item 1. With three items it gives 1 and 2, then returns false and leaves the cursor at 2.
bool CKV_NewsFeedItemsCollection::GetNext(INewsFeedItem** out)
{
    const auto count = static_cast<int64_t>(m_body->items.size());
    if (count == 0 || m_body->cursor + 1 >= count || m_body->cursor < -1)
        return false;
    ++m_body->cursor;
    if (out)
        *out = m_body->items[static_cast<size_t>(m_body->cursor)];
    return true;
}

int CKV_NewsFeedItemsCollection::GetCount() const
{
    return static_cast<int>(m_body->items.size());
}

// Empties the list for all handles that share the body. The swap comes first so that the body
// holds no dying items while they are deleted.
void CKV_NewsFeedItemsCollection::RemoveAll()
{
    std::vector<INewsFeedItem*> items;
    items.swap(m_body->items);
    m_body->cursor = 0;
    for (INewsFeedItem* item : items)
        delete item;
}

namespace {

KVNewsTime NewsItemStartOf(const INewsFeedItem* item)
{
    KVNewsTime t = 0;
    item->GetStartTime(&t);
    return t;
}

// Titles byte by byte over the shorter length; when that part is equal the shorter one first.
bool NewsItemTitleLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    // memcmp compares unsigned bytes and knows no letter case, so "Z" (0x5A) sorts before "a"
    // (0x61).
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

} // namespace

// A null mode acts as 0, by start time alone. In mode 3, items starting at 200, 100 and 100 with
// categories 1, 1 and 3 come out as 200, then 100 with category 3, then 100 with category 1. Items
// that compare equal may end in either order, as std::sort is not stable.
void CKV_NewsFeedItemsCollection::Sort(const int* mode)
{
    const int m = mode ? *mode : 0;
    // Null items compare as not less than anything and so gather at the end.
    auto less = [m](const INewsFeedItem* a, const INewsFeedItem* b) {
        // Tested before b, so two nulls give false both ways, as std::sort demands of its
        // comparison.
        if (!a)
            return false;
        if (!b)
            return true;
        if (m == kSortByTitle)
            return NewsItemTitleLess(a->GetTitle(), b->GetTitle());
        const KVNewsTime ta = NewsItemStartOf(a);
        const KVNewsTime tb = NewsItemStartOf(b);
        if (ta != tb)
            return ta > tb;
        if (m == kSortByDateAndCategory)
            return a->GetCategory() > b->GetCategory();
        return false;
    };
    std::sort(m_body->items.begin(), m_body->items.end(), less);
}

// Ignores its first argument and marks the first match in the current order, so repeated calls
// work through a category until false says none is left.
bool CKV_NewsFeedItemsCollection::MarkFirstUnreadRead(INewsFeedItem*, const int* category)
{
    INewsFeedItem* item = FindFirstUnread(category);
    if (!item)
        return false;
    item->SetRead(true);
    return true;
}

INewsFeedItem* CKV_NewsFeedItemsCollection::FindFirstUnread(const int* category) const
{
    if (!category)
        return nullptr;
    for (INewsFeedItem* item : m_body->items) {
        if (item && item->GetCategory() == *category && !item->IsRead())
            return item;
    }
    return nullptr;
}
