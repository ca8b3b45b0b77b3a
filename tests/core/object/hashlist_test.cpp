/*
 * Exercises a list that stores opaque pointers under the hash of a key, together with the CRC32
 * helpers it can hash with. The CRC tests pin string and table values, chunked updating,
 * ASCII-only upper-casing and hashing of files. The list tests first choose a hash kind, case
 * folding and a duplicates mode, since changing the kind later empties the list, and then drive
 * adds, inserts, lookups, deletions, capacity changes and sorting. Entries are found by the hash
 * of their key alone. Removed data is reported through the OnDelete callback and, when the list
 * owns objects, passed to the deleter given to SetOwnsObjects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ElHashList.h"
#include "tests/support/Errors.h"
#include "tests/support/Keys.h"
#include "tests/support/TempDir.h"

namespace {

// The configuration every user of the list chooses.
void ConfigureLikeTheEngine(TElHashList& list) {
    list.SetQuickHash(false);
    // Raise makes a second key with an equal hash throw "Duplicate entry." instead of adding
    // another entry.
    list.SetDupesMode(himRaise);
    list.SetHashType(ehtCRC32);
    // With CRC32 and case folding the list hashes the upper-cased key, so "Image" and "IMAGE"
    // share one hash, as the ByHash test relies on.
    list.SetCaseInsensitive(true);
    // Absent keys then answer -1 or nullptr instead of throwing.
    list.SetRaiseIfAbsent(false);
}

void* Payload(intptr_t n) {
    // The integer becomes an opaque data pointer; the tests only store these values and compare
    // them when they come back.
    return reinterpret_cast<void*>(n);
}

TEST(CRC32, KnownValuesAndTable) {
    // Both finished string hashes and single table entries are pinned, so a change to either the
    // table or the way a hash is finished shows up here.
    EXPECT_EQ(CRC32OfString("123456789"), 0xCBF43926u);
    EXPECT_EQ(CRC32OfString(""), 0u);
    EXPECT_EQ(CRC32OfString("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(CRC32Table[0], 0u);
    EXPECT_EQ(CRC32Table[1], 0x77073096u);
    EXPECT_EQ(CRC32Table[255], 0x2D02EF8Du);
}

TEST(CRC32, UpperCaseMapFoldsAsciiLettersOnly) {
    for (int b = 0; b < 256; ++b) {
        // Only the bytes 'a' to 'z' move down by 32; every other byte, including the non-ASCII
        // bytes of UTF-8 text, maps to itself.
        const int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
        EXPECT_EQ(UpperCaseMap[b], expected) << b;
    }
    EXPECT_EQ(CRC32OfStringUpper("Image"), CRC32OfString("IMAGE"));
    // The bytes of "ß" lie outside a to z, so they pass unchanged and only the ASCII letters are
    // folded.
    EXPECT_EQ(CRC32OfStringUpper("straße"), CRC32OfString("STRAßE"));
    // The plain variant does not fold, so the two spellings hash differently.
    EXPECT_NE(CRC32OfString("Image"), CRC32OfString("IMAGE"));
}

TEST(CRC32, UpdateContinuesAcrossPieces) {
    const std::string text = "123456789";
    uint32_t crc = 0;
    // Feeds the nine digits in pieces of 2, 2, 2, 2 and 1 bytes, passing each result back in; the
    // outcome must equal the hash of the whole string.
    for (size_t at = 0; at < text.size(); at += 2) {
        const size_t n = std::min<size_t>(2, text.size() - at);
        crc = CRC32Update(text.data() + at, n, crc);
    }
    EXPECT_EQ(crc, 0xCBF43926u);

    // CRC32Byte works on the raw register, so the caller supplies the all-ones start and the final
    // inversion, which CRC32Update does itself.
    uint32_t reg = 0xFFFFFFFFu;
    for (char c : text) reg = CRC32Byte(reg, uint8_t(c));
    EXPECT_EQ(~reg, 0xCBF43926u);
}

TEST(CRC32, OfFile) {
    TTempDir dir("crc");
    std::string big;
    for (int i = 0; i < 10000; ++i) big += char(i * 7);  // several 4096-byte blocks
    EXPECT_EQ(CRC32OfFile(dir.Write("big.bin", big)), CRC32OfString(big));
    EXPECT_EQ(CRC32OfFile(dir.Write("digits.txt", "123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32OfFile(dir.Write("empty.bin", "")), 0u);
    // A missing file, a folder and an empty file all give 0, so a result of 0 cannot tell them
    // apart.
    EXPECT_EQ(CRC32OfFile(dir.File("missing.bin")), 0u);
    EXPECT_EQ(CRC32OfFile(dir.Path().string()), 0u);  // a folder
    EXPECT_EQ(CRC32OfFile("/dev/zero"), 0u);          // endless, sizeless: not read
}

TEST(ElHashList, DefaultsOfAFreshList) {
    TElHashList list;
    // A fresh list hashes with MD5, keeps duplicates as extra entries and compares with case,
    // unlike the configuration used by the other tests.
    EXPECT_EQ(list.HashType(), ehtMD5);
    EXPECT_EQ(list.DupesMode(), himInsert);
    EXPECT_FALSE(list.CaseInsensitive());
    EXPECT_FALSE(list.OwnsObjects());
    EXPECT_FALSE(list.RaiseIfAbsent());
    EXPECT_FALSE(list.QuickHashOn());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(ElHashList, CaseFoldingPerHashKind) {
    struct TCase {
        TElHashType kind;
        bool caseInsensitive;
        int32_t expected;  // where "IMAGE" is found after adding "Image"
    };
    // Every kind folds case only when asked, so the upper-case probe is found at index 0 or not at
    // all.
    const TCase cases[] = {
        {ehtCRC32, true, 0}, {ehtCRC32, false, -1}, {ehtMD5, true, 0},
        {ehtMD5, false, -1}, {ehtQuick, true, 0},   {ehtQuick, false, -1},
    };
    for (const auto& c : cases) {
        TElHashList list;
        list.SetHashType(c.kind);
        list.SetCaseInsensitive(c.caseInsensitive);
        list.SetDupesMode(himRaise);
        list.Add("Image", Payload(1));
        list.Add("other", Payload(2));
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " ci " << c.caseInsensitive);
        EXPECT_EQ(list.IndexOf("IMAGE"), c.expected);
        EXPECT_EQ(list.IndexOf("Image"), 0);
        EXPECT_EQ(list.GetData("other"), Payload(2));
        EXPECT_EQ(list.IndexOf("absent"), -1);
        EXPECT_EQ(list.GetData("absent"), nullptr);
        // The duplicate check uses the same folded hash, so re-adding "IMAGE" raises exactly when
        // the probe above found it, and otherwise adds it without error.
        const std::string duplicate = ErrorOf<EElHashListError>([&] { list.Add("IMAGE", Payload(3)); });
        EXPECT_EQ(duplicate, c.expected == 0 ? "Duplicate entry." : "(none)");
    }
}

TEST(ElHashList, EqualHashesAreOneKey) {
    // Guards the premise of the test: these two different words have equal CRC32 values.
    ASSERT_EQ(CRC32OfString("plumless"), CRC32OfString("buckeroo"));
    TElHashList list;
    ConfigureLikeTheEngine(list);
    list.Add("plumless", Payload(1));
    // Only the hash is kept, so the second word counts as a duplicate of the first even though the
    // texts differ.
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Add("buckeroo", Payload(2)); }), "Duplicate entry.");
    EXPECT_EQ(list.Count(), 1);
    // Either word, in any case, now yields the first word's data.
    EXPECT_EQ(list.GetData("BUCKEROO"), Payload(1));
}

TEST(ElHashList, DuplicatePolicies) {
    struct TCase {
        THashInsertDupesMode mode;
        const char* error;
        std::vector<intptr_t> data;  // in order, after adding "KEY" again
        int deleteCalls;             // OnDelete calls (with the old data)
    };
    // The second Add of "KEY" folds to the hash of "key". Replace swaps the data in place at index
    // 0 and reports the old data once, Ignore drops the new data, and Insert and Move both append
    // it as a third entry.
    const TCase cases[] = {
        {himRaise, "Duplicate entry.", {1, 2}, 0}, {himReplace, "(none)", {3, 2}, 1},
        {himIgnore, "(none)", {1, 2}, 0},          {himInsert, "(none)", {1, 2, 3}, 0},
        {himMove, "(none)", {1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TElHashList list;
        ConfigureLikeTheEngine(list);
        std::vector<void*> deleted;
        list.SetOnDelete([&](TElHashList& sender, void* data) {
            EXPECT_EQ(&sender, &list);
            deleted.push_back(data);
        });
        list.Add("key", Payload(1));
        list.Add("other", Payload(2));
        // The mode changes only after the first two adds, so those run under Raise.
        list.SetDupesMode(c.mode);
        EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Add("KEY", Payload(3)); }), c.error);
        std::vector<intptr_t> data;
        for (int32_t i = 0; i < list.Count(); ++i) {
            data.push_back(reinterpret_cast<intptr_t>(list.GetDataAt(i)));
        }
        EXPECT_EQ(data, c.data);
        // With duplicates present the earliest entry is the one found.
        EXPECT_EQ(list.GetData("key"), Payload(c.data[0]));
        EXPECT_EQ(int(deleted.size()), c.deleteCalls);
        if (c.deleteCalls) {
            EXPECT_EQ(deleted[0], Payload(1));
        }
        // Needed because deleted is destroyed before list, and the list's destruction reports its
        // remaining entries through this callback.
        list.SetOnDelete(nullptr);
    }
}

int g_countedDestroyed = 0;
// Counts destructions, so tests can tell which data the list freed.
struct TCounted {
    ~TCounted() { ++g_countedDestroyed; }
};

TEST(ElHashList, ReplaceNeverDestroysTheOldData) {
    g_countedDestroyed = 0;
    auto* old = new TCounted;
    auto* fresh = new TCounted;
    {
        TElHashList list;
        ConfigureLikeTheEngine(list);
        // DeleteAs<TCounted> is the deleter the list runs on data it removes while it owns
        // objects.
        list.SetOwnsObjects(&TElHashList::DeleteAs<TCounted>);
        list.SetDupesMode(himReplace);
        list.Add("x", old);
        // Under Replace the new data takes the old entry's place, and the old data is not
        // destroyed even though the list owns objects.
        list.Add("X", fresh);
        EXPECT_EQ(g_countedDestroyed, 0);
        EXPECT_EQ(list.GetData("x"), fresh);
    }
    EXPECT_EQ(g_countedDestroyed, 1);  // only the kept one
    // The replaced pointer is still the test's to free.
    delete old;
}

TEST(ElHashList, InsertPositions) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    list.Insert(0, "b", Payload(2));
    list.Insert(1, "c", Payload(3));  // at Count: appends
    list.Insert(0, "a", Payload(1));
    // Valid positions run from 0 to Count inclusive; with three entries, both -1 and 4 fall
    // outside.
    for (int32_t bad : {-1, 4}) {
        EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Insert(bad, "d", Payload(4)); }),
                  "Invalid position for HashList.");
        EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.InsertByHash(bad, 99, Payload(4)); }),
                  "Invalid position for HashList.");
    }
    ASSERT_EQ(list.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetDataAt(i), Payload(i + 1));
    // GetDataAt answers nullptr out of range instead of raising.
    EXPECT_EQ(list.GetDataAt(-1), nullptr);
    EXPECT_EQ(list.GetDataAt(3), nullptr);
    EXPECT_EQ(list.IndexOf("C"), 2);
}

TEST(ElHashList, GrowthAndShrink) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    std::vector<int32_t> grown;
    // The expected capacities fit these steps: growth by 4 up to a capacity of 8, by 16 up to 64,
    // and by a quarter above that, so 76 + 19 = 95 and 95 + 23 = 118.
    for (int i = 0; i < 118; ++i) {
        list.Add(Key("k", i), Payload(i + 1));
        if (grown.empty() || grown.back() != list.Capacity()) grown.push_back(list.Capacity());
    }
    EXPECT_EQ(grown, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));

    // Halves whenever fewer than half the entries are in use.
    std::vector<int32_t> shrunk;
    // Halving uses integer division, so 59 becomes 29, and the last step leaves capacity 1 with no
    // entries.
    while (list.Count() > 0) {
        list.DeleteAt(list.Count() - 1);
        if (shrunk.empty() || shrunk.back() != list.Capacity()) shrunk.push_back(list.Capacity());
        // At 58 entries the capacity has just halved from 118 to 59; the last key is still found,
        // so shrinking keeps lookups working.
        if (list.Count() == 58) {
            EXPECT_EQ(list.GetData("k57"), Payload(58));
        }
    }
    EXPECT_EQ(shrunk, (std::vector<int32_t>{118, 59, 29, 14, 7, 3, 1}));
}

TEST(ElHashList, SetCapacity) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    list.Add("a", Payload(1));
    list.Add("b", Payload(2));
    // A capacity below Count, or above kMaxCapacity, raises instead of cutting off entries.
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.SetCapacity(1); }), "Invalid ElHashList capacity.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.SetCapacity(TElHashList::kMaxCapacity + 1); }),
              "Invalid ElHashList capacity.");
    list.SetCapacity(50);
    EXPECT_EQ(list.Capacity(), 50);
    EXPECT_EQ(list.GetData("b"), Payload(2));
    // Shrinking to exactly Count is allowed and keeps every entry reachable.
    list.SetCapacity(2);
    EXPECT_EQ(list.GetData("a"), Payload(1));
    // Clear releases the storage too, bringing the capacity back to 0.
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ElHashList, Md5KindIgnoresCallerHashes) {
    TElHashList list;
    // MD5 is the default kind here, and RaiseIfAbsent is on.
    list.SetRaiseIfAbsent(true);
    list.Add("one", Payload(1));
    // Under MD5 a caller's hash is dropped: nothing is added, and the by-hash lookups below give
    // -1 or nullptr without raising.
    list.AddByHash(CRC32OfString("two"), Payload(2));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOfHash(CRC32OfString("one")), -1);  // no raise either
    EXPECT_EQ(list.GetDataByHash(0), nullptr);
    EXPECT_EQ(list.GetData("one"), Payload(1));
    // The default list compares with case, so "ONE" is absent and raises.
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.IndexOf("ONE"); }), "Hash is absent.");
}

TEST(ElHashList, ByHash) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    list.Add("Alpha", Payload(1));
    // The upper-cased CRC is the value a case-folding CRC32 list stores for "beta", so the later
    // lookup by key finds it.
    list.AddByHash(CRC32OfStringUpper("beta"), Payload(2));
    // Inserting at 0 shifts "Alpha" to index 1.
    list.InsertByHash(0, 12345, Payload(3));
    EXPECT_EQ(list.IndexOfHash(CRC32OfStringUpper("ALPHA")), 1);
    EXPECT_EQ(list.GetData("BETA"), Payload(2));
    EXPECT_EQ(list.GetDataByHash(12345), Payload(3));
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.AddByHash(12345, Payload(4)); }), "Duplicate entry.");
    list.DeleteByHash(12345);
    EXPECT_EQ(list.IndexOfHash(12345), -1);
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.DeleteByHash(12345); }), "Hash not found.");
    EXPECT_EQ(list.Count(), 2);
}

TEST(ElHashList, AbsentKeys) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    list.Add("here", Payload(1));
    // Deleting an absent key raises even with RaiseIfAbsent off, with a message of its own.
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Delete("gone"); }), "Hash not found.");

    list.SetRaiseIfAbsent(true);
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.IndexOf("gone"); }), "Hash is absent.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.GetData("gone"); }), "Hash is absent.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.IndexOfHash(7); }), "Hash is absent.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.GetDataByHash(7); }), "Hash is absent.");
    // Once RaiseIfAbsent is on, its message takes precedence over the one Delete gives.
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Delete("gone"); }), "Hash is absent.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.IndexOf("HERE"); }), "(none)");
    EXPECT_EQ(list.Count(), 1);

    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.DeleteAt(1); }), "Invalid position for HashList.");
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.DeleteAt(-1); }), "Invalid position for HashList.");
}

TEST(ElHashList, ChangingTheHashKindEmptiesTheList) {
    TElHashList list;
    list.SetHashType(ehtCRC32);
    std::vector<void*> deleted;
    list.SetOnDelete([&](TElHashList&, void* data) { deleted.push_back(data); });
    list.Add("a", Payload(1));
    list.Add("b", Payload(2));

    // Setting the kind the list already has keeps the entries and reports no deletions.
    list.SetHashType(ehtCRC32);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(deleted.empty());

    list.SetHashType(ehtQuick);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    // Each removed entry goes through OnDelete, in list order.
    EXPECT_EQ(deleted, (std::vector<void*>{Payload(1), Payload(2)}));
    // Choosing the quick kind turns QuickHashOn on.
    EXPECT_TRUE(list.QuickHashOn());

    // Turning the quick hash off empties the list too, and keeps the quick kind.
    list.Add("c", Payload(3));
    list.SetQuickHash(false);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.QuickHashOn());
    EXPECT_EQ(list.HashType(), ehtQuick);
    EXPECT_EQ(deleted.back(), Payload(3));
}

TEST(ElHashList, QuickHash) {
    TElHashList list;
    EXPECT_EQ(list.QuickHash("ab"), 583u);  // 97 * 5 + 98
    // An empty key hashes to 0.
    EXPECT_EQ(list.QuickHash(""), 0u);
    list.SetQuickHash(true);
    list.SetCaseInsensitive(true);
    // In quick mode with case folding, the hash of the upper-case key matches a lookup by the
    // lower-case key.
    list.AddByHash(list.QuickHash("AB"), Payload(1));
    EXPECT_EQ(list.IndexOf("ab"), 0);
}

class TFirstByteHashList : public TElHashList {
public:
    // Hashes by the first byte alone, so any keys that share it collide.
    THash QuickHash(std::string_view key) const override {
        return key.empty() ? 0 : uint8_t(key[0]);
    }
};

TEST(ElHashList, QuickHashCanBeOverridden) {
    TFirstByteHashList list;
    list.SetHashType(ehtQuick);
    list.SetDupesMode(himRaise);
    list.Add("apple", Payload(1));
    // Lookups go through the override too, so "avocado" finds the data of "apple".
    EXPECT_EQ(list.GetData("avocado"), Payload(1));
    EXPECT_EQ(ErrorOf<EElHashListError>([&] { list.Add("apricot", Payload(2)); }), "Duplicate entry.");
}

TEST(ElHashList, OwnedDataIsDestroyedWhenItLeaves) {
    g_countedDestroyed = 0;
    std::vector<void*> deleted;
    {
        TElHashList list;
        ConfigureLikeTheEngine(list);
        list.SetOwnsObjects(&TElHashList::DeleteAs<TCounted>);
        list.SetOnDelete([&](TElHashList& sender, void* data) {
            // The entry has already left the list.
            for (int32_t i = 0; i < sender.Count(); ++i) {
                EXPECT_NE(sender.GetDataAt(i), data);
            }
            deleted.push_back(data);
        });
        // Five owned objects plus one entry whose data is null.
        for (const char* key : {"a", "b", "c", "d", "e"}) list.Add(key, new TCounted);
        list.Add("null", nullptr);
        list.DeleteAt(0);
        EXPECT_EQ(g_countedDestroyed, 1);
        list.Delete("B");
        EXPECT_EQ(g_countedDestroyed, 2);
        // ExtractAt hands the data back without destroying it or calling OnDelete, and the
        // unique_ptr takes ownership.
        std::unique_ptr<TCounted> kept(static_cast<TCounted*>(list.ExtractAt(0)));
        EXPECT_EQ(g_countedDestroyed, 2);
        EXPECT_EQ(list.IndexOf("c"), -1);
        // Freeing the extracted object here is what brings the count to 3 below.
        kept.reset();
        list.Delete("null");  // no data, nothing to destroy
        EXPECT_EQ(g_countedDestroyed, 3);
        EXPECT_EQ(list.Count(), 2);
    }
    // The entries "d" and "e" are destroyed along with the list.
    EXPECT_EQ(g_countedDestroyed, 5);
    EXPECT_EQ(deleted.size(), 5u);  // every removal but the extraction
}

TEST(ElHashList, SortKeepsHashesWithTheirData) {
    TElHashList list;
    ConfigureLikeTheEngine(list);
    std::vector<int> values;
    // 73 and 200 share no factor, so each value from 0 to 199 appears exactly once.
    for (int i = 0; i < 200; ++i) values.push_back((i * 73) % 200);  // a permutation
    for (int v : values) list.Add(Key("n", v), Payload(v));
    // The comparator sees only data; keys are never passed to it.
    list.Sort([](void* a, void* b) {
        const auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
        return int32_t(x < y ? -1 : (x > y ? 1 : 0));
    });
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(list.GetDataAt(i), Payload(i));
        // The upper-case key finds index i, so each hash moved along with its data.
        ASSERT_EQ(list.IndexOf(Key("N", i)), i);
    }
}

TEST(ElHashList, SortSurvivesComparatorsThatAreNoOrder) {
    TElHashList list;
    list.SetHashType(ehtMD5);  // digests travel too
    for (int i = 0; i < 50; ++i) list.Add(std::to_string(i), Payload(i));
    // Each of these comparators gives the same answer for every pair, which no consistent order
    // does; the sort must still finish and keep each hash with its data.
    list.Sort([](void*, void*) { return -1; });
    list.Sort([](void*, void*) { return 1; });
    list.Sort([](void*, void*) { return 0; });
    ASSERT_EQ(list.Count(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(list.GetData(std::to_string(i)), Payload(i));

    TElHashList empty;
    int calls = 0;
    // An empty list never calls the comparator.
    empty.Sort([&](void*, void*) { return ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
