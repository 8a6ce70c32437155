// Reads happen every frame, so a read of a stored key must not touch the heap (beyond the string
// GetString hands back). The program counts allocations (testing/allocation_count.hpp).

#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/pref_store.hpp"
#include "testing/allocation_count.hpp"
#include "testing/temp_dir.hpp"

namespace {

using engine::PrefStore;

TEST(PrefStoreReads, AReadOfAStoredKeyAllocatesNothing) {
    TempDir dir;
    PrefStore store(dir / "prefs.db");
    // Keys longer than any short-string buffer, so that a temporary std::string would show.
    const std::string int_key = "a.key.long.enough.to.need.the.heap.int";
    const std::string float_key = "a.key.long.enough.to.need.the.heap.float";
    const std::string string_key = "a.key.long.enough.to.need.the.heap.string";
    store.SetInt(int_key, 3);
    store.SetFloat(float_key, 0.5f);
    store.SetString(string_key, "short");
    store.EndFrame();

    const auto before = testing_support::AllocationCount();
    int ints = store.GetInt(int_key) + store.GetInt(float_key, 1);
    float floats = store.GetFloat(float_key) + store.GetFloat(int_key, 1.0f);
    bool has = store.HasKey(int_key) && !store.HasKey("a.key.long.enough.to.need.the.heap.none");
    const std::string text = store.GetString(string_key);  // short: fits the string itself
    const auto got = store.Get(int_key);
    const auto allocations = testing_support::AllocationCount() - before;

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(ints, 4);
    EXPECT_EQ(floats, 1.5f);
    EXPECT_TRUE(has);
    EXPECT_EQ(text, "short");
    EXPECT_TRUE(got.has_value());
}

}  // namespace
