// The map's look-up table and entry storage under churn: adds, sets and
// deletes that reuse removed entries, growth of the table, and keys that
// share a hash, checked against a plain model; which number keys are one
// key; text keys used again and again.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/crc32.h"
#include "data/ds_map.h"
#include "ds_test_fixture.h"

namespace {

using ds_test::TextOf;

class DsMapIndex : public ds_test::DsFixture {};

QXRValue KeyOf(int n)
{
    // Every third key is a real, the others texts of varied lengths.
    if (n % 3 == 0) return QXRValue(n * 0.5 + 0.125);
    return QXRValue((std::string(static_cast<size_t>(n % 23), 'k') + std::to_string(n)).c_str());
}

// One random change applied to the map and to its model: op 0 or 1 adds, 2
// sets, 3 deletes (order keeps the keys in the order they were first added).
void ChangeMapAndModel(CDS_Map& map, std::map<int, double>& model, std::vector<int>& order, int n, int op, int round)
{
    const QXRValue key = KeyOf(n);
    const QXRValue value(static_cast<double>(round));
    switch (op) {
        case 0:
        case 1:
            EXPECT_EQ(map.Add(&key, &value), model.count(n) == 0);
            if (model.emplace(n, value.val).second) order.push_back(n);
            break;
        case 2:
            map.Set(&key, &value, nullptr);
            if (model.count(n) == 0) order.push_back(n);
            model[n] = value.val;
            break;
        default:
            EXPECT_EQ(map.Delete(&key), model.erase(n) == 1);
            order.erase(std::remove(order.begin(), order.end(), n), order.end());
            break;
    }
}

}  // namespace

TEST_F(DsMapIndex, TextHashesAreTheCrcRegisterOfTheText)
{
    EXPECT_EQ(DsMapKeyHash(QXRValue("123456789")), 0x340BC6D9u);  // the complement of 0xCBF43926
    // Every length around the eight-byte steps.
    std::string text;
    for (int length = 0; length <= 40; ++length, text += static_cast<char>('a' + length % 26))
        EXPECT_EQ(DsMapKeyHash(QXRValue(text.c_str())), CalcCRC(text.c_str())) << length;
}

// Index and entry blocks of every size up to and past the small blocks'
// slabs: each is cache-line aligned and its own (what is written into one
// survives the others' churn), through slabs emptied, handed back and made
// again.
TEST_F(DsMapIndex, IndexBlocksOfEverySizeAreAlignedAndTheirOwnThroughChurn)
{
    struct Held {
        unsigned char* block;
        size_t bytes;
        unsigned char mark;
    };
    const size_t sizes[] = {1, 64, 65, 128, 200, 256, 512, 1000, 1024, 1025, 4096};
    std::mt19937 random(11);
    std::vector<Held> held;
    const auto take = [&](size_t bytes) {
        auto* block = static_cast<unsigned char*>(DsIndexAllocate(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
        const auto mark = static_cast<unsigned char>(random());
        std::fill(block, block + bytes, mark);
        held.push_back({block, bytes, mark});
    };
    const auto intact = [](const Held& h) {
        return std::all_of(h.block, h.block + h.bytes, [&](unsigned char c) { return c == h.mark; });
    };
    for (int round = 0; round < 3; ++round) {
        // Enough blocks of each size to fill several slabs.
        for (int i = 0; i < 3000; ++i) take(sizes[static_cast<size_t>(i) % std::size(sizes)]);
        std::shuffle(held.begin(), held.end(), random);
        // Most go, in no order; the rest must be as they were written.
        const size_t keep = held.size() / 5;
        for (size_t i = keep; i < held.size(); ++i) {
            EXPECT_TRUE(intact(held[i])) << held[i].bytes;
            DsIndexFree(held[i].block);
        }
        held.resize(keep);
        for (const Held& h : held) EXPECT_TRUE(intact(h)) << h.bytes;
    }
    for (const Held& h : held) DsIndexFree(h.block);
    DsIndexFree(nullptr);
}

TEST_F(DsMapIndex, ChurnAgreesWithAModelAndKeepsInsertionOrder)
{
    // One bucket: iteration order is then the order keys were first added.
    CDS_Map map(1);
    std::map<int, double> model;  // key number -> value
    std::vector<int> order;        // key numbers in insertion order
    std::mt19937 random(7);
    constexpr int kPool = 3000;
    for (int round = 0; round < 40000; ++round) {
        const int n = static_cast<int>(random() % kPool);
        ChangeMapAndModel(map, model, order, n, static_cast<int>(random() % 4), round);
        if (round % 5000 != 4999) continue;
        ASSERT_EQ(map.Size(), static_cast<int>(model.size()));
        for (int k = 0; k < kPool; ++k) {
            const QXRValue probe = KeyOf(k);
            const MapStore* e = map.Find(&probe);
            const auto it = model.find(k);
            ASSERT_EQ(e != nullptr, it != model.end()) << k;
            if (e != nullptr) {
                EXPECT_EQ(e->value.val, it->second) << k;
            }
        }
        std::vector<int> walked;
        map.ForEach([&](MapStore& e) { walked.push_back(static_cast<int>(e.value.val)); });
        std::vector<int> expected;
        for (int k : order) expected.push_back(static_cast<int>(model[k]));
        ASSERT_EQ(walked, expected);
    }
    // Emptied one by one, the map finds nothing and walks nothing.
    for (int k = 0; k < kPool; ++k) {
        const QXRValue key = KeyOf(k);
        map.Delete(&key);
    }
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.FindFirst(), nullptr);
    EXPECT_EQ(map.FindLast(), nullptr);
}

TEST_F(DsMapIndex, SmallMapsWalkInBucketOrderThroughGrowthAndClearing)
{
    // A map of a few keys keeps no bucket array until it needs more than
    // its first entries; the order (buckets up, insertion order within one)
    // is the same before, across and after that change, and after a clear.
    // The first entry block is sized for one entry, then after each clear
    // for a few: every block layout grows the same. Few buckets make keys
    // share them; many make buckets 32 apart share a small map's summary.
    for (const int buckets : {256, 64, 4}) {
        SCOPED_TRACE(buckets);
        CDS_Map map(buckets);
        map.ExpectEntries(1);
        std::map<int, double> model;
        std::vector<int> order;
        std::mt19937 random(11);
        constexpr int kPool = 24;  // around the point where the map grows
        auto bucket = [&map](int n) { return DsMapKeyHash(KeyOf(n)) & static_cast<uint32_t>(map.BucketCount() - 1); };
        for (int round = 0; round < 6000; ++round) {
            const int n = static_cast<int>(random() % kPool);
            const int op = static_cast<int>(random() % 5);
            if (op < 4) {
                ChangeMapAndModel(map, model, order, n, op, round);
            } else if (random() % 50 == 0) {
                map.Clear();
                map.ExpectEntries(static_cast<int>(random() % 6));
                model.clear();
                order.clear();
            }
            std::vector<int> expected = order;
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return bucket(a) < bucket(b); });
            for (int& k : expected) k = static_cast<int>(model[k]);
            std::vector<int> forward, backward, stepped;
            map.ForEach([&](MapStore& e) { forward.push_back(static_cast<int>(e.value.val)); });
            for (MapStore* e = map.FindLast(); e != nullptr; e = map.FindPrevious(&e->key))
                backward.insert(backward.begin(), static_cast<int>(e->value.val));
            for (MapStore* e = map.FindFirst(); e != nullptr; e = map.FindNext(&e->key))
                stepped.push_back(static_cast<int>(e->value.val));
            ASSERT_EQ(forward, expected) << round;
            ASSERT_EQ(backward, expected) << round;
            ASSERT_EQ(stepped, expected) << round;
            for (int k = 0; k < kPool; ++k) {
                const QXRValue probe = KeyOf(k);
                const MapStore* e = map.Find(&probe);
                ASSERT_EQ(e != nullptr, model.count(k) == 1) << round << " " << k;
                if (e != nullptr) {
                    ASSERT_EQ(e->value.val, model[k]);
                }
            }
        }
    }
}

TEST_F(DsMapIndex, RepeatedKeysOfTheOldFormAreFoundFirstAddedFirst)
{
    // Key "a" with 1.0, then with 2.0; many more keys then grow the table.
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString("1:61:3FF0000000000000,1:61:4000000000000000", true));
    ASSERT_EQ(map.Size(), 2);
    const QXRValue one(1.0);
    for (int i = 0; i < 5000; ++i) {
        const QXRValue key(i + 0.5);
        map.Add(&key, &one);
    }
    const QXRValue a("a");
    ASSERT_NE(map.Find(&a), nullptr);
    EXPECT_EQ(map.Find(&a)->value.val, 1.0);
    EXPECT_TRUE(map.Delete(&a));
    ASSERT_NE(map.Find(&a), nullptr);
    EXPECT_EQ(map.Find(&a)->value.val, 2.0);
    EXPECT_TRUE(map.Delete(&a));
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_EQ(map.Size(), 5000);
}

namespace {

QXRValue Bool(bool b)
{
    QXRValue v(b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
    return v;
}

}  // namespace

TEST_F(DsMapIndex, NumberKeysAreOneKeyExactlyWhenHashAndValueAgree)
{
    using ds_test::Int32;
    using ds_test::Int64;
    struct Case {
        const char* what;
        QXRValue first, second;
        bool oneKey;
    };
    const Case cases[] = {
        {"int32 and real", Int32(5), QXRValue(5.0), true},
        {"int64 and real", Int64(5), QXRValue(5.0), true},
        {"int32 and int64", Int32(-7), Int64(-7), true},
        {"true and 1", Bool(true), QXRValue(1.0), true},
        {"true and int32 1", Bool(true), Int32(1), true},
        {"false and 0", Bool(false), QXRValue(0.0), true},
        {"large whole numbers", Int64(4194304 + 17), QXRValue(4194321.0), true},
        {"-0 and 0 differ in their bits, so in their hash", QXRValue(-0.0), QXRValue(0.0), false},
        {"0.1 + 0.2 and 0.3", QXRValue(0.1 + 0.2), QXRValue(0.3), false},
        {"a million and the next double", QXRValue(1e6), QXRValue(std::nextafter(1e6, 2e6)), false},
        {"neighbouring quarters", QXRValue(1499998.75), QXRValue(1499999.0), false},
        {"5 and text 5", QXRValue(5.0), QXRValue("5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QXCompareVal(c.first, c.second, theprec) == 0 && DsMapKeyHash(c.first) == DsMapKeyHash(c.second),
                  c.oneKey);
        CDS_Map map;
        const QXRValue one(1.0), two(2.0);
        // Among many other numbers, so the look-up table has grown.
        for (int i = 0; i < 3000; ++i) {
            const QXRValue other(i * 1.5 + 1e7);
            map.Add(&other, &one);
        }
        EXPECT_TRUE(map.Add(&c.first, &one));
        EXPECT_EQ(map.Add(&c.second, &two), !c.oneKey);
        ASSERT_NE(map.Find(&c.second), nullptr);
        EXPECT_EQ(map.Find(&c.second)->value.val, c.oneKey ? 1.0 : 2.0);
        EXPECT_TRUE(map.Delete(&c.second));
        EXPECT_EQ(map.Find(&c.first) != nullptr, !c.oneKey);
    }
}

TEST_F(DsMapIndex, TextKeysAreOneKeyExactlyWhenTheirTextsAgree)
{
    // Each key found with another record of its text, as a text read or
    // built anew is; the pairs of one CRC meet at one place in the table.
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        bool oneKey;
    };
    const Case cases[] = {
        {"a short text", "hp", "hp", true},
        {"twelve bytes", "abcdefghijkl", "abcdefghijkl", true},
        {"thirteen bytes", "abcdefghijklm", "abcdefghijklm", true},
        {"a long text", "enemy_spawn_point_for_the_second_wave_17", "enemy_spawn_point_for_the_second_wave_17", true},
        {"one CRC, eight bytes each", "uejgtcuo", "iiwucoup", false},
        {"one CRC and length, alike in the first twelve bytes", "player_name_ihsbcibp", "player_name_ojpvoezg",
         false},
        {"one CRC, lengths differ", "player_name_ubeorxvz", "player_name_ewjohbujz", false},
        // Four bytes chosen to bring the CRC register back to where "hp" left it.
        {"one CRC, the longer text first", "hp\x03\xe0\x73\xa9", "hp", false},
        {"one CRC, the shorter text first", "hp", "hp\x03\xe0\x73\xa9", false},
        {"the empty text and a string without text", "", nullptr, true},
        {"two strings without text", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QXRValue first(c.first), second(c.second);
        ASSERT_EQ(DsMapKeyHash(first), DsMapKeyHash(second));
        CDS_Map map;
        const QXRValue one(1.0), two(2.0);
        for (int i = 0; i < 3000; ++i) {
            const QXRValue other(("other" + std::to_string(i)).c_str());
            map.Add(&other, &one);
        }
        EXPECT_TRUE(map.Add(&first, &one));
        EXPECT_EQ(map.Add(&second, &two), !c.oneKey);
        const QXRValue firstAgain(c.first), secondAgain(c.second);
        ASSERT_NE(map.Find(&firstAgain), nullptr);
        EXPECT_EQ(map.Find(&firstAgain)->value.val, 1.0);
        ASSERT_NE(map.Find(&secondAgain), nullptr);
        EXPECT_EQ(map.Find(&secondAgain)->value.val, c.oneKey ? 1.0 : 2.0);
        EXPECT_EQ(map.Size(), c.oneKey ? 3001 : 3002);
    }
}

TEST_F(DsMapIndex, NumbersOfEveryRangeAreFoundAfterChurn)
{
    // Neighbouring whole numbers, halves, numbers below one, negatives,
    // short runs of whole numbers a power of two apart (they pile up where
    // the table keeps numbers in order, so it spreads them), and doubles
    // with arbitrary bits, found again by value and by other kinds.
    std::vector<double> keys;
    for (int i = 0; i < 20000; ++i) {
        keys.push_back(4194304.0 + i);
        keys.push_back(i * 0.5);
        keys.push_back(-i - 0.25);
        keys.push_back(1.0 / (i + 3));
        keys.push_back((i % 1000) * 1048576.0 + i / 1000);
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) keys.push_back(d);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    CDS_Map map;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QXRValue key(keys[i]), value(static_cast<double>(i));
        ASSERT_TRUE(map.Add(&key, &value)) << keys[i];
    }
    for (size_t i = 0; i < keys.size(); i += 2) {
        const QXRValue key(keys[i]);
        ASSERT_TRUE(map.Delete(&key)) << keys[i];
    }
    ASSERT_EQ(map.Size(), static_cast<int>(keys.size() / 2));
    for (size_t i = 0; i < keys.size(); ++i) {
        const QXRValue key(keys[i]);
        const MapStore* e = map.Find(&key);
        ASSERT_EQ(e != nullptr, i % 2 == 1) << keys[i];
        if (e != nullptr) {
            EXPECT_EQ(e->value.val, static_cast<double>(i));
        }
        if (keys[i] == std::trunc(keys[i]) && std::fabs(keys[i]) < 1e15) {
            const QXRValue whole = ds_test::Int64(static_cast<int64_t>(keys[i]));
            EXPECT_EQ(map.Find(&whole), e) << keys[i];
        }
    }
}

TEST_F(DsMapIndex, ATextKeyUsedAgainIsFoundInEachMapItIsIn)
{
    // One string record used for many operations on several maps, as game
    // code does with a constant key.
    const QXRValue key("player");
    const QXRValue one(1.0), two(2.0), three(3.0);
    CDS_Map a, b;
    for (int i = 0; i < 100; ++i) {
        const QXRValue other(("other" + std::to_string(i)).c_str());
        a.Add(&other, &three);
    }
    ASSERT_TRUE(a.Add(&key, &one));
    ASSERT_TRUE(b.Add(&key, &two));
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(a.Find(&key), nullptr);
        EXPECT_EQ(a.Find(&key)->value.val, 1.0);
        ASSERT_NE(b.Find(&key), nullptr);
        EXPECT_EQ(b.Find(&key)->value.val, 2.0);
    }
    EXPECT_FALSE(a.Add(&key, &three));

    // Deleted, then its entry reused by another key: not found.
    EXPECT_TRUE(a.Delete(&key));
    EXPECT_EQ(a.Find(&key), nullptr);
    const QXRValue newcomer("newcomer");
    a.Add(&newcomer, &three);
    EXPECT_EQ(a.Find(&key), nullptr);
    // Added again as another record of the same text: found by either.
    const QXRValue sameText("player");
    ASSERT_TRUE(a.Add(&sameText, &two));
    EXPECT_EQ(a.Find(&key)->value.val, 2.0);
    EXPECT_EQ(a.Find(&sameText)->value.val, 2.0);
    // Set stores the other record as the key; both still find it.
    a.Set(&key, &one, nullptr);
    EXPECT_EQ(a.Find(&sameText)->value.val, 1.0);
    EXPECT_EQ(a.Find(&key)->value.val, 1.0);
    EXPECT_EQ(a.Size(), 102);

    // Cleared and filled with other keys in the same entry places.
    b.Clear();
    EXPECT_EQ(b.Find(&key), nullptr);
    const QXRValue filler("filler");
    b.Add(&filler, &one);
    EXPECT_EQ(b.Find(&key), nullptr);
    // A copy finds the source's value; the source still finds its own.
    b.Assign(&a);
    EXPECT_EQ(b.Find(&key)->value.val, 1.0);
    EXPECT_TRUE(b.Delete(&key));
    EXPECT_EQ(b.Find(&key), nullptr);
    EXPECT_EQ(a.Find(&key)->value.val, 1.0);
    // Read back from its text form: found in the new entries.
    char* text = a.WriteToString();
    ASSERT_TRUE(b.ReadFromString(text, false));
    MemoryManager::Free(text);
    EXPECT_EQ(b.Find(&key)->value.val, 1.0);
    EXPECT_EQ(b.Size(), 102);
}
