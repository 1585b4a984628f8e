/*
 * Drives a cache limited to 10 bytes through puts and gets, checking which keys survive and what
 * total() adds up to. One test depends on a get renewing a key's age; the other runs a table of
 * put sequences, each on a fresh cache, then checks clear().
 */
#include "features/media/byte_cache.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

QString k(const char* s) { return QString::fromLatin1(s); }

TEST(ByteCache, LeastRecentlyUsedGoesFirst) {
    ByteCache cache(10);
    EXPECT_FALSE(cache.get(k("a")));
    cache.put(k("a"), "aaaa");
    cache.put(k("b"), "bbbb");
    // This get also makes a the newest key. Adding c would bring 4 + 4 bytes up to 12, over the
    // limit of 10, so b is evicted and 8 bytes remain.
    EXPECT_EQ(cache.get(k("a")), QByteArray("aaaa"));
    cache.put(k("c"), "cccc");
    EXPECT_FALSE(cache.get(k("b")));
    EXPECT_TRUE(cache.get(k("a")));
    EXPECT_TRUE(cache.get(k("c")));
    EXPECT_EQ(cache.total(), 8);
}

TEST(ByteCache, ReplacingOversizedAndEmptyBuffers) {
    struct Step {
        const char* key;
        QByteArray bytes;
    };
    struct Case {
        const char* name;
        std::vector<Step> puts;
        std::int64_t total;
        std::vector<const char*> kept;
        std::vector<const char*> gone;
    };
    // In the last row a and b hold 8 bytes; the shorter a makes it 7 and leaves b oldest. Adding c
    // would give 11, so b goes and 3 + 4 = 7 remain.
    const Case cases[] = {
        {"a replaced key counts its new length", {{"a", "aaaa"}, {"a", "aa"}}, 2, {"a"}, {}},
        {"an oversized buffer drops the old one", {{"a", "aaaa"}, {"a", QByteArray(11, 'x')}}, 0, {}, {"a"}},
        {"exactly the limit evicts everything else", {{"a", "aa"}, {"b", QByteArray(10, 'x')}}, 10, {"b"}, {"a"}},
        {"an empty buffer is kept for nothing", {{"a", ""}, {"b", QByteArray(10, 'x')}}, 10, {"a", "b"}, {}},
        {"replacing moves the key to the newest end", {{"a", "aaaa"}, {"b", "bbbb"}, {"a", "aaa"}, {"c", "cccc"}},
         7, {"a", "c"}, {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteCache cache(10);
        for (const auto& step : c.puts)
            cache.put(k(step.key), step.bytes);
        EXPECT_EQ(cache.total(), c.total);
        for (const char* key : c.kept)
            EXPECT_TRUE(cache.get(k(key))) << key;
        for (const char* key : c.gone)
            EXPECT_FALSE(cache.get(k(key))) << key;
    }
    ByteCache cache(10);
    cache.put(k("a"), "a");
    cache.clear();
    EXPECT_FALSE(cache.get(k("a")));
    EXPECT_EQ(cache.total(), 0);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace tolm
