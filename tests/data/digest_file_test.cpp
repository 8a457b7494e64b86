// The file forms of the digest and device-bound map built-ins over a real
// save area and bundle: a save-area file is digested before a bundle file
// of the same name, a missing file gives ""; a map saved to a file loads
// back, an altered file or a missing one gives -1, and a name outside the
// save area is not written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "data/ds_registration.h"
#include "data/ds_tables.h"
#include "file_area_fixture.h"
#include "shell/builtins_service.h"

namespace {

namespace fs = std::filesystem;

class DataFiles : public file_test::FileArea {
protected:
    void SetUp() override
    {
        FileArea::SetUp();
        FINALIZE_Code_Function();
        InitDataStructuresFunctions();
        InitQuixFunctions();
    }
    void TearDown() override
    {
        FINALIZE_DataStructures();
        FINALIZE_Code_Function();
        FileArea::TearDown();
    }
    QXRValue Call(const char* name, std::vector<QXRValue> args)
    {
        QXRValue result;
        test_support::RunBuiltin(result, name, args);
        return result;
    }
    std::string Text(const char* name, std::vector<QXRValue> args)
    {
        QXRValue r = Call(name, std::move(args));
        return KIND_RValue(&r) == VALUE_STRING && r.pRefString != nullptr && r.pRefString->get() != nullptr
                   ? r.pRefString->get()
                   : "<not text>";
    }
    double Number(const char* name, std::vector<QXRValue> args) { return Call(name, std::move(args)).val; }
};

TEST_F(DataFiles, FileDigestsReadTheSaveAreaFirstThenTheBundle)
{
    Put(m_save / "both.txt", "hello file\n");
    Put(m_bundle / "both.txt", "the bundle's copy\n");
    Put(m_bundle / "bundle.txt", "hello file\n");
    for (const char* name : {"both.txt", "bundle.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text("md5_file", {QXRValue(name)}), "14f21c9a90ca89a660e63f886a91bd4a");
        EXPECT_EQ(Text("sha1_file", {QXRValue(name)}), "b816e2f4aca7186146e08dbc904149257a4c3531");
    }
    // A file larger than one 2048-byte piece.
    Put(m_save / "big.bin", std::string(5000, 'a'));
    EXPECT_EQ(Text("md5_file", {QXRValue("big.bin")}), "7aaa7dec709fa4fa82f3746abfd80bdb");
    EXPECT_EQ(Text("md5_file", {QXRValue("nowhere.txt")}), "");
    EXPECT_EQ(Text("sha1_file", {QXRValue("nowhere.txt")}), "");
}

TEST_F(DataFiles, SecureMapFileRoundTripAndRefusals)
{
    const double map = Number("ds_map_create", {});
    Call("ds_map_add", {QXRValue(map), QXRValue("name"), QXRValue("hero")});
    EXPECT_EQ(Number("ds_map_secure_save", {QXRValue(map), QXRValue("hero.dat")}), 0);
    ASSERT_TRUE(fs::exists(m_save / "hero.dat"));
    const double loaded = Number("ds_map_secure_load", {QXRValue("hero.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Text("ds_map_find_value", {QXRValue(loaded), QXRValue("name")}), "hero");

    std::string bytes = Get(m_save / "hero.dat");
    bytes[90] = bytes[90] == 'A' ? 'B' : 'A';
    Put(m_save / "hero.dat", bytes);
    EXPECT_EQ(Number("ds_map_secure_load", {QXRValue("hero.dat")}), -1);
    EXPECT_EQ(Number("ds_map_secure_load", {QXRValue("missing.dat")}), -1);

    // A name that leaves the save area is not written, and says so.
    const std::string outside = (Outside() / "escaped.dat").string();
    EXPECT_EQ(Number("ds_map_secure_save", {QXRValue(map), QXRValue(outside.c_str())}), -1);
    EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
