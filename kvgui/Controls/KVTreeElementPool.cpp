/*
 * Keeps intrusive lists bounded by sentinels and builds the allocator of tree items on them. A
 * request takes the most recently freed element first, then the next untouched one of the newest
 * block, and gets a new block only when the free count is zero. Freed elements return to the front
 * of the free list. Once the free count equals the capacity of all blocks, the blocks are released
 * together, so every path that adds, hands out or takes back elements must keep that count exact.
 */
#include "kvgui/Controls/KVTreeElementPool.h"

#include <cstring>
#include <new>

namespace {

int32_t* Counter(KVListHeader* list, int32_t* counter) { return counter ? counter : &list->count; }

void LinkBetween(KVListNode* node, KVListNode* before, KVListNode* after)
{
    node->prev = before;
    node->next = after;
    before->next = node;
    after->prev = node;
}

} // namespace

void InitList(KVListHeader* list, int32_t* counter)
{
    // An empty list is its two sentinels pointing at each other. These pointers lead into the
    // header itself, so a header must not be copied or moved once initialized.
    list->head = list->TailSentinel();
    list->tail = nullptr;
    list->tailPrev = list->HeadSentinel();
    *Counter(list, counter) = 0;
}

int PushHead(KVListHeader* list, KVListNode* node, int32_t* counter)
{
    LinkBetween(node, list->HeadSentinel(), list->head);
    ++*Counter(list, counter);
    return 1;
}

int PushTail(KVListHeader* list, KVListNode* node, int32_t* counter)
{
    LinkBetween(node, list->tailPrev, list->TailSentinel());
    ++*Counter(list, counter);
    return 1;
}

int InsertAfter(KVListHeader* list, KVListNode* node, KVListNode* after, int32_t* counter)
{
    if (!after)
        return PushHead(list, node, counter);
    // Only the tail sentinel has a null next; linking behind it would write through that null.
    if (!after->next)
        return PushTail(list, node, counter);
    LinkBetween(node, after, after->next);
    ++*Counter(list, counter);
    return 1;
}

KVListNode* PopHead(KVListHeader* list, int32_t* counter)
{
    KVListNode* first = list->head;
    if (!first->next)
        return nullptr;
    // Gets no counter because the count is lowered below, where null still means the header's own.
    Unlink(first, nullptr);
    --*Counter(list, counter);
    return first;
}

void Unlink(KVListNode* node, int32_t* counter)
{
    // No end of the list needs a special case: beside the first or last node lies a sentinel, and
    // the write lands in head or tailPrev.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    if (counter)
        --*counter;
}

listmanager::listmanager()
{
    InitList(&m_pools);
    InitList(&m_freeElements);
}

listmanager::~listmanager() { FreeAllPools(); }

bool listmanager::AllInUseFree() const
{
    // Two pools match at 2 * 1024 = 2048 free elements; without pools 0 equals 0 and the answer is
    // also true.
    return static_cast<int64_t>(m_pools.count) * kPoolElements == m_freeElements.count;
}

void listmanager::AllocPool()
{
    auto* pool = new (std::nothrow) Pool{};
    if (!pool)
        return;
    pool->block = static_cast<TreeElement*>(::operator new(sizeof(TreeElement) * kPoolElements, std::nothrow));
    if (!pool->block) {
        delete pool;
        return;
    }
    // Linked only once the block exists, so a failed allocation leaves the pool count unchanged.
    PushTail(&m_pools, &pool->link);
    pool->blockEnd = pool->block + kPoolElements;
    // The new block's elements are handed out in address order after the free list, as if each
    // had been appended to it; they are linked only when handed out, so a new pool costs no walk
    // over memory that may never be used.
    m_fresh = pool->block;
    m_freshEnd = pool->blockEnd;
    m_freeElements.count += kPoolElements;
}

void listmanager::FreePool(Pool* pool)
{
    if (!pool)
        return;
    m_freeElements.count -= kPoolElements;
    ::operator delete(pool->block);
    delete pool;
}

void listmanager::ReleasePools()
{
    while (m_pools.count > 0)
        FreePool(reinterpret_cast<Pool*>(PopHead(&m_pools)));
    // The free nodes lay inside the released blocks, so the list is emptied without touching them.
    InitList(&m_freeElements);
    m_fresh = m_freshEnd = nullptr;
}

TreeElement* listmanager::CreateTreeElement(UINT initialState)
{
    if (m_freeElements.count == 0)
        AllocPool();
    TreeElement* e = nullptr;
    if (KVListNode* node = PopHead(&m_freeElements)) {
        e = TreeElement::FromNode(node);
    } else if (m_fresh != m_freshEnd) {
        e = m_fresh++;
        // PopHead lowers the count itself; this path bypasses it and must do so here.
        --m_freeElements.count;
        e->link = KVListNode{nullptr, nullptr};
    }
    if (!e)
        return nullptr;
    InitList(&e->children);
    e->parent = nullptr;
    e->state = initialState;
    e->rect = RECT{0, 0, 0, 0};
    e->data = 0;
    e->image = e->selectedImage = e->cachedWidth = e->cachedHeight = -1;
    e->text[0] = 0;
    e->margins = RECT{0, 0, 0, 0};
    return e;
}

void listmanager::FreeTreeElement(TreeElement* element)
{
    if (element)
        PushHead(&m_freeElements, &element->link);
    // With one pool, the 1024th free element releases the block, and the element just passed in
    // goes with it.
    if (AllInUseFree())
        ReleasePools();
}

int listmanager::FreeAllPools()
{
    if (!AllInUseFree())
        return -1;
    ReleasePools();
    return 0;
}

listmanager& TreeElementPool()
{
    static listmanager pool;
    return pool;
}
