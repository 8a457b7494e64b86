// The map's look-up table and entry storage under churn: adds, sets and
// deletes that reuse removed entries, growth of the table, and keys that
// share a hash, checked against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace

TEST_F(DsMapIndex, TextHashesAreTheCrcRegisterOfTheText)
{
    EXPECT_EQ(DsMapKeyHash(QXRValue("123456789")), 0x340BC6D9u);  // the complement of 0xCBF43926
    // Every length around the eight-byte steps.
    std::string text;
    for (int length = 0; length <= 40; ++length, text += static_cast<char>('a' + length % 26))
        EXPECT_EQ(DsMapKeyHash(QXRValue(text.c_str())), CalcCRC(text.c_str())) << length;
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
        const QXRValue key = KeyOf(n);
        const QXRValue value(static_cast<double>(round));
        switch (random() % 4) {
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
