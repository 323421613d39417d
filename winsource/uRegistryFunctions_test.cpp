/*
 * Exercises the registry reads end to end against real values under a per-test scratch key.
 * StringOutcome and IntegerOutcome turn either a result or an ERegistryException into one
 * comparable text, so each case lists what both reads should yield for one stored value. The tests
 * cover every type and size in the shared case table, absent keys and values, a leading backslash,
 * the fallback through the read-only access masks under restrictive DACLs, and whether failing
 * reads close their key handles.
 */
#include "uRegistryFunctions.h"

#include <windows.h>
#include <sddl.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "registry_error.h"
#include "registry_test_support.h"
#include "registry_value_cases.h"
#include "windows_fact_source.h"

using namespace std::string_view_literals;

namespace {

// Short aliases for the shared outcome formatters, so expected and actual texts are built the same
// way.
const auto Text = TextOutcome;
const auto Number = NumberOutcome;
const auto Error = ErrorOutcome;

std::string StringOutcome(TFactSource& source, TRegistryRoot root, std::u16string_view path, std::u16string_view name) {
    // Only ERegistryException is caught; any other exception escapes and fails the test.
    try {
        return Text(source.ReadRegString(root, path, name));
    } catch (const ERegistryException& error) {
        return Error(error.Message());
    }
}

std::string IntegerOutcome(TFactSource& source, TRegistryRoot root, std::u16string_view path,
                           std::u16string_view name) {
    try {
        return Number(source.ReadRegInteger(root, path, name));
    } catch (const ERegistryException& error) {
        return Error(error.Message());
    }
}

struct TValueCase {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
    std::string asString;
    std::string asInteger;
    // Defaults to the name that the kInvalid and kFailed messages quote.
    std::u16string_view name = u"Value";
};

const std::string kInvalid = Error(u"Invalid data type for 'Value'");
const std::string kFailed = Error(u"Failed to get data for 'Value'");

TEST(RegistryReads, EveryTypeAndSizeThroughBothReads) {
    std::vector<TValueCase> cases;
    for (const TRegistryValueCase& value : RegistryValueCases()) {
        cases.push_back(
            {value.label, value.type, {value.data.begin(), value.data.end()}, value.asString, value.asInteger});
    }
    // The name goes into the message as it is: no second substitution, no narrowing.
    cases.push_back({"name with %s and beyond ASCII", REG_MULTI_SZ, Utf16Bytes(u"a\0\0"sv),
                     Error(u"Invalid data type for '%s \u00e4\u20ac'"),
                     Error(u"Failed to get data for '%s \u00e4\u20ac'"), u"%s \u00e4\u20ac"});
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    TWindowsFactSource source;
    for (const TValueCase& value : cases) {
        SCOPED_TRACE(value.label);
        // Most cases share the name "Value", so each Set overwrites the previous case's value
        // before both reads run.
        scratch.Set(value.name, value.type, value.data);
        EXPECT_EQ(StringOutcome(source, scratch.Root(), scratch.Path(), value.name), value.asString)
            << "ReadRegString of " << value.label;
        EXPECT_EQ(IntegerOutcome(source, scratch.Root(), scratch.Path(), value.name), value.asInteger)
            << "ReadRegInteger of " << value.label;
    }
}

TEST(RegistryReads, AbsentKeyOrValueIsNoError) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    // A second value exists in the key, so "absent value" reads a missing name in a key that opens
    // and holds data.
    scratch.Set(u"Other", REG_SZ, Utf16Bytes(u"x\0"sv));
    struct TAbsence {
        const char* label;
        std::u16string path;
    };
    // The last path's parent does not exist at all, so there the open fails rather than the query.
    const TAbsence absences[] = {
        {"absent value", scratch.Path()},
        {"absent key", scratch.Path() + u"\\Missing"},
        {"absent parent", u"Software\\Brennow\\Test\\NoSuchTest\\Missing"},
    };
    TWindowsFactSource source;
    for (const TAbsence& absence : absences) {
        SCOPED_TRACE(absence.label);
        EXPECT_EQ(StringOutcome(source, scratch.Root(), absence.path, u"Value"), Text(u""));
        EXPECT_EQ(IntegerOutcome(source, scratch.Root(), absence.path, u"Value"), Number(0));
        // The product ID read also gives an empty result for each absence instead of raising.
        EXPECT_TRUE(ReadDigitalProductIdAt(scratch.Root(), absence.path).empty());
    }
}

TEST(RegistryReads, LeadingBackslashOpensTheSameKey) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    scratch.Set(u"Text", REG_SZ, Utf16Bytes(u"abc\0"sv));
    scratch.Set(u"Number", REG_DWORD, DwordBytes(42));
    const std::u16string withBackslash = u"\\" + scratch.Path();
    // The registry itself refuses such a path, so only dropping the backslash makes these reads work.
    HKEY raw = nullptr;
    ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(withBackslash), 0, KEY_READ, &raw), ERROR_SUCCESS);
    TWindowsFactSource source;
    EXPECT_EQ(StringOutcome(source, scratch.Root(), withBackslash, u"Text"), Text(u"abc"));
    EXPECT_EQ(IntegerOutcome(source, scratch.Root(), withBackslash, u"Number"), Number(42));
    EXPECT_EQ(StringOutcome(source, scratch.Root(), scratch.Path(), u"Text"), Text(u"abc"));
    EXPECT_EQ(IntegerOutcome(source, scratch.Root(), scratch.Path(), u"Number"), Number(42));
}

// Reads the access actually granted to the handle; a failed query yields 0, the same value the
// table uses for a key that did not open.
ACCESS_MASK GrantedAccess(HKEY key) {
    PUBLIC_OBJECT_BASIC_INFORMATION info{};
    ULONG length = 0;
    if (NtQueryObject(key, ObjectBasicInformation, &info, sizeof info, &length) != 0) {
        return 0;
    }
    return info.GrantedAccess;
}

// LocalFree runs before the assertion, so the descriptor is freed whether or not setting it
// worked; a failed ASSERT leaves only this helper.
void SetKeyDacl(HKEY key, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    const LSTATUS status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    ASSERT_EQ(status, ERROR_SUCCESS) << "DACL " << Utf8(FromWide(sddl));
}

// A key's rights decide which of the read-only masks opens it; more rights never widen what is asked.
TEST(RegistryReads, KeyOpensWithTheFirstReadOnlyMaskItsRightsAllow) {
    struct TRightsCase {
        const char* label;
        const wchar_t* dacl;
        ACCESS_MASK granted;  // 0: the key counts as absent
        std::string asString;
    };
    // Each DACL grants everyone the listed rights. The expected grant is the first mask in
    // kReadAccessMasks that those rights cover, and with none the key reads as absent, which gives
    // an empty string rather than an error.
    const TRightsCase cases[] = {
        {"all access", L"D:P(A;;KA;;;WD)", KEY_READ, Text(u"abc")},
        {"no notify", L"D:P(A;;0x20009;;;WD)", STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
         Text(u"abc")},
        {"query only", L"D:P(A;;0x1;;;WD)", KEY_QUERY_VALUE, Text(u"abc")},
        {"no query", L"D:P(A;;0x10;;;WD)", 0, Text(u"")},
    };
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    const std::u16string lockedPath = scratch.Path() + u"\\Locked";
    HKEY created = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, Wide(lockedPath), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
        ERROR_SUCCESS);
    // This handle keeps the rights to put the DACL back, so that the scratch key can be removed.
    const TRegKey locked(created);
    // 8 bytes: three UTF-16 characters and the terminating NUL.
    ASSERT_EQ(RegSetValueExW(locked.get(), L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 8),
              ERROR_SUCCESS);
    TWindowsFactSource source;
    for (const TRightsCase& rights : cases) {
        SCOPED_TRACE(rights.label);
        SetKeyDacl(locked.get(), rights.dacl);
        const TRegKey opened = OpenKeyReadOnly(HKEY_CURRENT_USER, lockedPath);
        EXPECT_EQ(opened ? GrantedAccess(opened.get()) : 0, rights.granted) << std::hex << "access opened with";
        EXPECT_EQ(StringOutcome(source, scratch.Root(), lockedPath, u"Text"), rights.asString);
    }
    // Restoring full access lets the scratch key's destructor delete the Locked subkey.
    SetKeyDacl(locked.get(), L"D:P(A;;KA;;;WD)");
}

TEST(RegistryReads, FailingReadsLeakNoHandle) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    // None of the three is REG_SZ, REG_EXPAND_SZ or REG_DWORD, and each holds data, so every one
    // of them fails both reads.
    scratch.Set(u"Multi", REG_MULTI_SZ, Utf16Bytes(u"a\0\0"sv));
    scratch.Set(u"Quad", REG_QWORD, Utf16Bytes(u"abcd"sv));
    scratch.Set(u"Big", REG_DWORD_BIG_ENDIAN, DwordBytes(1));
    TWindowsFactSource source;
    // Makes three string reads and three integer reads, each expected to raise, and counts the
    // raises; six means every read failed as intended.
    const auto failingReads = [&] {
        int raised = 0;
        for (const std::u16string_view name : {u"Multi", u"Quad", u"Big"}) {
            try {
                source.ReadRegString(scratch.Root(), scratch.Path(), name);
            } catch (const ERegistryException&) {
                ++raised;
            }
            try {
                source.ReadRegInteger(scratch.Root(), scratch.Path(), name);
            } catch (const ERegistryException&) {
                ++raised;
            }
        }
        return raised;
    };
    ASSERT_EQ(failingReads(), 6);  // also settles any handle the registry caches on first use

    // The count must see key handles at all, or an unchanged count would prove nothing.
    const DWORD before = OpenHandleCount();
    {
        // Each TRegKey closes its handle when the vector leaves this block, so after it the count
        // must be back at before.
        std::vector<TRegKey> open;
        for (int i = 0; i < 100; ++i) {
            open.push_back(OpenKeyReadOnly(HKEY_CURRENT_USER, scratch.Path()));
        }
        EXPECT_EQ(OpenHandleCount(), before + 100) << "with 100 keys open";
    }
    EXPECT_EQ(OpenHandleCount(), before) << "after the 100 keys were closed";

    // Six failing reads per round over 1000 rounds: leaking even one handle per round would leave
    // the count 1000 higher, so equality rules out a leak on each call.
    for (int round = 0; round < 1000; ++round) {
        ASSERT_EQ(failingReads(), 6) << "round " << round;
    }
    EXPECT_EQ(OpenHandleCount(), before) << "after 6000 failing reads";
}

}  // namespace
