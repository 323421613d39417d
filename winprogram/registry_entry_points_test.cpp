/*
 * Checks that RegistryEntryPointsIn gives a table only for a module exporting all three functions,
 * and that LookUpRegistryEntryPoints prefers kernelbase's over advapi32's. It also checks that the
 * looked-up table really opens, reads and closes a scratch key. Export and SameAs compare a table
 * with a module's own exports by address, asking only modules already loaded.
 */
#include "registry_entry_points.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "optional_function.h"
#include "registry_test_support.h"
#include "registry_value_cases.h"

using namespace std::string_view_literals;

namespace {

// GetModuleHandleW never loads the module, so an unloaded module gives null here, as a missing
// export does.
template <typename TFunction>
TFunction Export(const wchar_t* module, const char* name) {
    return OptionalFunction<TFunction>(GetModuleHandleW(module), name);
}

bool SameAs(const TRegistryEntryPoints& functions, const wchar_t* module) {
    return functions.openKey == Export<decltype(&RegOpenKeyExW)>(module, "RegOpenKeyExW") &&
           functions.queryValue == Export<decltype(&RegQueryValueExW)>(module, "RegQueryValueExW") &&
           functions.closeKey == Export<decltype(&RegCloseKey)>(module, "RegCloseKey");
}

TEST(RegistryEntryPoints, OnlyAModuleWithAllThreeGivesThem) {
    EXPECT_FALSE(RegistryEntryPointsIn(nullptr));
    // ntdll has the kernel's registry calls under other names, none of these.
    EXPECT_FALSE(RegistryEntryPointsIn(GetModuleHandleW(L"ntdll.dll")));
    // The tests link advapi32's imports, so it is loaded in this process.
    const auto advapi32 = RegistryEntryPointsIn(GetModuleHandleW(L"advapi32.dll"));
    ASSERT_TRUE(advapi32);
    EXPECT_TRUE(SameAs(*advapi32, L"advapi32.dll"));
}

TEST(RegistryEntryPoints, LookUpTakesKernelbasesWhereItHasThemElseAdvapi32s) {
    const auto found = LookUpRegistryEntryPoints();
    ASSERT_TRUE(found);
    // Windows 8 and later, and Wine, export them from kernelbase; Windows 7's kernelbase does not, and before it
    // there is none.
    const bool kernelbaseHasThem = RegistryEntryPointsIn(GetModuleHandleW(L"kernelbase.dll")).has_value();
    EXPECT_TRUE(SameAs(*found, kernelbaseHasThem ? L"kernelbase.dll" : L"advapi32.dll"))
        << "kernelbase has them: " << kernelbaseHasThem;
}

TEST(RegistryEntryPoints, TheLookedUpSetReadsAndCloses) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    scratch.Set(u"Text", REG_SZ, Utf16Bytes(u"abc\0"sv));
    const auto found = LookUpRegistryEntryPoints();
    ASSERT_TRUE(found);
    HKEY key = nullptr;
    ASSERT_EQ(found->openKey(HKEY_CURRENT_USER, Wide(scratch.Path()), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    // Filled with 0xbd so that bytes the read did not write stand out; 16 bytes leave room for the
    // 8 of "abc" and its terminator.
    std::vector<BYTE> data(16, 0xbd);
    DWORD type = 0xdeadbeef;
    DWORD size = static_cast<DWORD>(data.size());
    EXPECT_EQ(found->queryValue(key, L"Text", nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Trimmed to the byte count queryValue reported: 8 for u"abc\0".
    data.resize(size);
    EXPECT_EQ(data, Utf16Bytes(u"abc\0"sv));
    EXPECT_EQ(found->closeKey(key), ERROR_SUCCESS);
}

}  // namespace
