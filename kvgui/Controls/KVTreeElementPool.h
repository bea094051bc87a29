// Items of the tree list and their storage: an intrusive doubly linked list whose header doubles
// as its own two sentinels, and the module-wide pool that hands out TreeElement records in blocks
// of 1024, so that creating and deleting items costs no heap call.
//
// A header's first three words form two overlapping nodes: the head sentinel is the header itself
// (next = head, prev = the null tail word) and the tail sentinel starts at `tail` (next = the null
// tail word, prev = tailPrev). A node whose next is null is the tail sentinel, one whose prev is
// null the head sentinel.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

struct KVListNode {
    KVListNode* next;
    KVListNode* prev;
};

struct KVListHeader {
    KVListNode* head;
    KVListNode* tail; // always null
    KVListNode* tailPrev;
    int32_t count;

    KVListNode* HeadSentinel() { return reinterpret_cast<KVListNode*>(&head); }
    KVListNode* TailSentinel() { return reinterpret_cast<KVListNode*>(&tail); }
    bool Empty() const { return head->next == nullptr; }
};

// Each operation that changes the length adjusts *counter, or the header's own count when null.
void InitList(KVListHeader* list, int32_t* counter = nullptr);
int PushHead(KVListHeader* list, KVListNode* node, int32_t* counter = nullptr);
int PushTail(KVListHeader* list, KVListNode* node, int32_t* counter = nullptr);
// Null `after` prepends; the tail sentinel appends; any other node is followed by `node`.
int InsertAfter(KVListHeader* list, KVListNode* node, KVListNode* after, int32_t* counter = nullptr);
// Null and no change for an empty list.
KVListNode* PopHead(KVListHeader* list, int32_t* counter = nullptr);
// The node does not know its header: only a given counter is lowered.
void Unlink(KVListNode* node, int32_t* counter = nullptr);

inline constexpr int kTreeLabelBytes = 68; // 67 characters and the terminating zero

struct TreeElement {
    KVListNode link; // in the parent's child list
    KVListHeader children; // its count is the child count
    TreeElement* parent;
    UINT state;
    RECT rect;
    LPARAM data;
    int image;
    int selectedImage;
    int cachedWidth;
    int cachedHeight;
    char text[kTreeLabelBytes];
    RECT margins;

    int32_t& ChildCount() { return children.count; }
    static TreeElement* FromNode(KVListNode* node) { return reinterpret_cast<TreeElement*>(node); }
};

class listmanager {
public:
    static constexpr int kPoolElements = 1024;

    listmanager();
    listmanager(const listmanager&) = delete;
    listmanager& operator=(const listmanager&) = delete;
    ~listmanager();

    // Null when no memory can be had.
    TreeElement* CreateTreeElement(UINT initialState);
    // Releases every pool once no element is in use.
    void FreeTreeElement(TreeElement* element);
    // 0 when the pools were released; -1 (nothing released) while elements are in use.
    int FreeAllPools();

    int PoolCount() const { return m_pools.count; }
    int FreeCount() const { return m_freeElements.count; }

private:
    struct Pool {
        KVListNode link;
        TreeElement* block;
        TreeElement* blockEnd;
    };
    bool AllInUseFree() const;
    void ReleasePools();
    void AllocPool();
    void FreePool(Pool* pool);

    KVListHeader m_pools{};
    KVListHeader m_freeElements{}; // its count also covers the not yet handed out rest of the newest block
    TreeElement* m_fresh = nullptr;
    TreeElement* m_freshEnd = nullptr;
};

// The module's one pool, shared by every tree list of the process.
listmanager& TreeElementPool();
