/*
 * Keeps fixed-size records in a doubly linked list between two empty sentinel nodes. CreateList
 * comes first and can leave the list pointer nullptr, so callers test it before AppendItem copies
 * records in at the end. Walking uses one cursor, list.current, which AppendItem moves as well.
 */
#include "tui/itemlist.h"

#include <cstring>
#include <new>

#include "platform/dos/dos.h"

namespace {

// The run-time library's code for an allocation the heap cannot grant.
constexpr uint16_t HeapOverflowError = 203;

} // namespace

void CreateList(ItemList*& list, uint16_t itemSize) {
    list = new (std::nothrow) ItemList{};
    if (list == nullptr) return;
    ListNode* head = new (std::nothrow) ListNode{};
    ListNode* tail = head != nullptr ? new (std::nothrow) ListNode{} : nullptr;
    if (tail == nullptr) {
        delete head;
        delete list;
        list = nullptr;
        return;
    }
    list->itemSize = itemSize;
    list->current = head;
    head->next = tail;
    tail->previous = head;
    head->previous = nullptr;
    tail->next = nullptr;
    head->item = nullptr;
    tail->item = nullptr;
    list->head = head;
    list->tail = tail;
    list->count = 0;
}

void* AppendItem(ItemList& list, const void* item) {
    ListNode* node = new (std::nothrow) ListNode{};
    // Raw storage of the item's size: the bytes copied in make the record.
    void* storage = node != nullptr ? ::operator new(list.itemSize, std::nothrow) : nullptr;
    if (storage == nullptr) {
        delete node;
        RunTimeError(HeapOverflowError);
    }
    // In an empty list this is the head sentinel, so the same four links serve the first item and
    // later ones.
    ListNode* last = list.tail->previous;
    node->next = list.tail;
    node->previous = last;
    list.tail->previous = node;
    last->next = node;
    list.current = node;
    std::memcpy(storage, item, list.itemSize);
    node->item = storage;
    ++list.count;
    return node->item;
}

void* FirstItem(ItemList& list) {
    if (list.count == 0) return nullptr;
    list.current = list.head->next;
    return list.current->item;
}

void* NextItem(ItemList& list) {
    if (list.count == 0) return nullptr;
    // At the end the cursor stays on the last item, so repeated calls keep giving nullptr.
    if (list.current == list.tail->previous) return nullptr;
    list.current = list.current->next;
    return list.current->item;
}

// Walks from the front: for n = 3 FirstItem gives item 1 and two NextItem calls reach item 3. An n
// out of range leaves the cursor where it was.
void* ItemAt(ItemList& list, int32_t n) {
    if (n < 1 || n > list.count) return nullptr;
    void* item = FirstItem(list);
    for (int32_t i = 1; i < n; ++i)
        item = NextItem(list);
    return item;
}
