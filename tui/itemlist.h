// The kit's one container: an ordered list of fixed-size items, each copied
// into storage of its own that never moves, so a pointer handed out stays
// valid for the life of the list and callers change items in place.
//
// Items are raw bytes; the kit keeps plain records (trivially copyable) in it.
// Nothing removes an item or frees a list: lists live for the whole run.
#pragma once

#include <cstdint>

struct ListNode {
    ListNode* next;
    ListNode* previous;
    void* item; // nullptr in the two sentinels
};

struct ItemList {
    ListNode* head; // sentinel before the first item
    ListNode* tail; // sentinel after the last item
    // The node last handed out; a walk with NextItem goes on from here, so
    // it must not be interleaved with ItemAt on the same list.
    ListNode* current;
    int32_t count;
    uint16_t itemSize;
};

// list is nullptr when memory ran out (nothing is left allocated then).
void CreateList(ItemList*& list, uint16_t itemSize);
// The stored copy; the new node becomes current. Running out of memory here
// stops the program with the run-time library's heap overflow error.
void* AppendItem(ItemList& list, const void* item);
// nullptr when there is no such item.
void* FirstItem(ItemList& list);
void* NextItem(ItemList& list);
void* ItemAt(ItemList& list, int32_t n); // n from 1
