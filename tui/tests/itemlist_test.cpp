/*
 * Checks an item list that stores copies of fixed-size entries and remembers which one it handed
 * out last. The fixture makes a fresh list for each test and notes it in keptLists. Tests append
 * entries, then walk with FirstItem, NextItem and ItemAt, which share that one remembered
 * position, so the order of calls matters. Positions count from 1.
 */
#include "tui/itemlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Entry {
    char name[8];
    int16_t code;
};

Entry Named(const char* name, int16_t code) {
    // The entry starts zeroed and at most 7 characters are copied, so the eighth byte of name
    // stays 0 and longer names are cut.
    Entry e{};
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.code = code;
    return e;
}

// Lists live for the whole run, as the programs' do: kept here, in storage
// that is never destroyed, they stay reachable after the tests end and the
// leak checker of the sanitizer build leaves them be.
std::vector<ItemList*>& keptLists = *new std::vector<ItemList*>;

const Entry* AsEntry(void* item) {
    return static_cast<const Entry*>(item);
}

class ItemListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateList(list, sizeof(Entry));
        ASSERT_NE(list, nullptr);
        keptLists.push_back(list);
    }
    void AppendABC() {
        for (const char* name : {"A", "B", "C"}) {
            const Entry e = Named(name, static_cast<int16_t>(name[0]));
            AppendItem(*list, &e);
        }
    }
    ItemList* list = nullptr;
};

TEST_F(ItemListTest, NewListHasNothingToHandOut) {
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(FirstItem(*list), nullptr);
    EXPECT_EQ(NextItem(*list), nullptr);
    EXPECT_EQ(ItemAt(*list, 1), nullptr);
    // An empty list still has its two end nodes, linked straight to each other.
    EXPECT_EQ(list->head->next, list->tail);
    EXPECT_EQ(list->tail->previous, list->head);
}

TEST_F(ItemListTest, WalkGoesOnFromTheItemLastHandedOut) {
    AppendABC();
    EXPECT_STREQ(AsEntry(ItemAt(*list, 2))->name, "B");
    EXPECT_STREQ(AsEntry(NextItem(*list))->name, "C");
    EXPECT_EQ(NextItem(*list), nullptr);
    // A second call past the end must stay at the end and not start over at A.
    EXPECT_EQ(NextItem(*list), nullptr);
    EXPECT_STREQ(AsEntry(FirstItem(*list))->name, "A");
    EXPECT_STREQ(AsEntry(NextItem(*list))->name, "B");
}

TEST_F(ItemListTest, NothingFollowsTheItemJustAppended) {
    AppendABC();
    const Entry d = Named("D", 4);
    AppendItem(*list, &d);
    // Appending makes the new item the current one, so the walk has nothing after D.
    EXPECT_EQ(NextItem(*list), nullptr);
    EXPECT_EQ(list->count, 4);
}

TEST_F(ItemListTest, PositionsOutsideTheListGiveNilAndLeaveTheWalk) {
    AppendABC();
    // Puts the walk on A, so that B below shows the failed lookups did not move it.
    ItemAt(*list, 1);
    for (int32_t n : {0, -1, -100000, 4, 1000000}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ItemAt(*list, n), nullptr);
    }
    EXPECT_STREQ(AsEntry(NextItem(*list))->name, "B");
}

TEST_F(ItemListTest, StoredCopyIsTheListsOwnAndChangesInPlace) {
    Entry e = Named("A", 1);
    Entry* stored = static_cast<Entry*>(AppendItem(*list, &e));
    EXPECT_NE(stored, &e);
    e.code = 99;
    EXPECT_EQ(AsEntry(ItemAt(*list, 1))->code, 1);
    stored->code = 42;
    // Later appends never move earlier items.
    for (int i = 0; i < 50; ++i)
        AppendItem(*list, &e);
    EXPECT_EQ(ItemAt(*list, 1), stored);
    EXPECT_EQ(AsEntry(ItemAt(*list, 1))->code, 42);
    EXPECT_EQ(AsEntry(ItemAt(*list, 51))->code, 99);
}

} // namespace
