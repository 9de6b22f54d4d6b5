/*
 * Pins down how VectorLite allocates, moves and releases its storage, mostly by watching when the
 * address from GetBuffer changes. One helper appends until that address moves, which turns the
 * capacity into a number the growth, reserve and clear tests can compare. Other tests check that
 * contents and order survive removal and reallocation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VectorLite.h"

namespace {

// Appends until the buffer moves, and answers the capacity that had been full.
template <typename T>
UINT32 fillUntilRealloc(VectorLite<T>& v, T value) {
    T* before = v.GetBuffer();
    while (v.GetBuffer() == before) {
        EXPECT_TRUE(v.Append(value));
    }
    // The append that moved the buffer is already counted: with 4 slots the fifth append moves it,
    // Size is 5 and the answer is 4.
    return v.Size() - 1;
}

TEST(VectorLite, EmptyArrayHoldsNothing) {
    VectorLite<int> v;
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.GetBuffer(), nullptr);
    EXPECT_FALSE(v.Remove(0));
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.GetBuffer(), nullptr);
}

TEST(VectorLite, GrowsByDoublingThenByElevenSlots) {
    VectorLite<int> v;
    ASSERT_TRUE(v.Append(0));
    std::vector<UINT32> capacities;
    for (int i = 0; i < 9; i++) {
        capacities.push_back(fillUntilRealloc(v, i));
    }
    // Each capacity follows from the full length plus one: 4 full gives 5 * 2 = 10, while 190 full
    // gives 191 + 10 = 201.
    EXPECT_EQ(capacities, (std::vector<UINT32>{1, 4, 10, 22, 46, 94, 190, 201, 212}));
    for (UINT32 i = 0; i < v.Size(); i++) {
        ASSERT_GE(v[i], 0);
    }
}

// The growth policy at its threshold: the argument is the full length plus one.
TEST(VectorLite, PolicyThreshold) {
    // 98 full asks for 99, which doubles to 198; 99 full asks for 100, which only gains 10.
    struct {
        UINT32 reserved;
        UINT32 expectedNext;
    } cases[] = {{98, 198}, {99, 110}, {1, 4}};
    for (const auto& c : cases) {
        VectorLite<int> v;
        v.EnsureCapacity(c.reserved);
        // This call also overflows the reserved buffer, so the next one measures the capacity the
        // growth policy chose.
        ASSERT_EQ(fillUntilRealloc(v, 7), c.reserved);
        EXPECT_EQ(fillUntilRealloc(v, 7), c.expectedNext) << "after " << c.reserved;
    }
}

TEST(VectorLite, RemoveKeepsOrderAndNeverShrinks) {
    VectorLite<int> v;
    for (int x : {10, 20, 30, 40}) {
        v.Append(x);
    }
    int* buffer = v.GetBuffer();
    EXPECT_TRUE(v.Remove(1));
    ASSERT_EQ(v.Size(), 3u);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 30);
    EXPECT_EQ(v[2], 40);
    EXPECT_FALSE(v.Remove(v.Size()));
    EXPECT_TRUE(v.Remove(2));  // the last: only shortens
    EXPECT_EQ(v.Size(), 2u);
    EXPECT_EQ(v.GetBuffer(), buffer);
    // The freed slots are reused without reallocating.
    v.Append(50);
    // Two elements were left in four slots, so this append takes the last free one.
    v.Append(60);
    EXPECT_EQ(v.GetBuffer(), buffer);
    EXPECT_EQ(v[3], 60);
}

struct Record {
    char text[24];
    int number;
};

TEST(VectorLite, AppendingOwnElementWhileFullKeepsItIntact) {
    VectorLite<Record> v;
    Record a = {"first access point", 1};
    Record b = {"second access point", 2};
    v.Append(a);
    v.Append(b);
    v.Append(b);
    v.Append(b);  // capacity 4, full
    Record* before = v.GetBuffer();
    // The argument lives in the buffer this call outgrows, so its value must reach the new slot
    // before that storage is given up.
    ASSERT_TRUE(v.Append(v[0]));
    EXPECT_NE(v.GetBuffer(), before);
    ASSERT_EQ(v.Size(), 5u);
    EXPECT_STREQ(v[4].text, "first access point");
    EXPECT_EQ(v[4].number, 1);
}

TEST(VectorLite, ClearStartsAgainAtOneSlot) {
    VectorLite<int> v;
    for (int i = 0; i < 30; i++) {
        v.Append(i);
    }
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.GetBuffer(), nullptr);
    v.Append(5);
    // The 30 elements had grown the array to 46 slots; an answer of 1 shows none of that capacity
    // outlived Clear.
    EXPECT_EQ(fillUntilRealloc(v, 6), 1u);
    EXPECT_EQ(v[0], 5);
}

TEST(VectorLite, EnsureCapacityKeepsContentsAndNeverShrinks) {
    VectorLite<int> v;
    for (int i = 0; i < 3; i++) {
        v.Append(i);
    }
    v.EnsureCapacity(50);
    int* buffer = v.GetBuffer();
    // Ten is more than the 3 elements held but less than the 50 slots reserved, so nothing may
    // move.
    v.EnsureCapacity(10);
    EXPECT_EQ(v.GetBuffer(), buffer);
    ASSERT_EQ(v.Size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v[i], i);
    }
    EXPECT_EQ(fillUntilRealloc(v, 9), 50u);
}

static_assert(!std::is_copy_constructible<VectorLite<int>>::value, "an array has one owner");
static_assert(!std::is_copy_assignable<VectorLite<int>>::value, "an array has one owner");

}  // namespace
