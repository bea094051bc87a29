// ListNode: a queued cell of the magnetic path search. Nodes sit in doubly linked bucket lists by
// their path cost modulo 256 and come from a GSlabCache, whose index the cell keeps while it is
// queued.
#pragma once

#include <cstdint>

struct ListNode {
    ListNode* next = nullptr;
    ListNode* prev = nullptr;
    // The node's own index in its pool.
    std::uint32_t index = 0;
    // The cell's picture coordinates.
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    // The path cost from the seed, modulo 256.
    std::uint8_t cost = 0;
};
