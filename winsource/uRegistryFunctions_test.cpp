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
#include "windows_fact_source.h"

using namespace std::string_view_literals;

namespace {

// A read's outcome as one comparable text: what it returned, or the message it raised.
std::string Text(std::u16string_view text) {
    return "text \"" + Utf8(text) + "\"";
}
std::string Number(std::int32_t number) {
    return "number " + std::to_string(number);
}
std::string Error(std::u16string_view message) {
    return "error \"" + Utf8(message) + "\"";
}

std::string StringOutcome(TFactSource& source, TRegistryRoot root, std::u16string_view path, std::u16string_view name) {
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
    std::u16string_view name = u"Value";
};

const std::string kInvalid = Error(u"Invalid data type for 'Value'");
const std::string kFailed = Error(u"Failed to get data for 'Value'");

TEST(RegistryReads, EveryTypeAndSizeThroughBothReads) {
    const std::u16string longText(32768, u'x');
    const std::vector<TValueCase> cases = {
        {"REG_SZ empty", REG_SZ, {}, Text(u""), kInvalid},
        {"REG_SZ 1 byte", REG_SZ, {0x41}, Text(u""), kInvalid},
        {"REG_SZ 3 bytes: odd byte dropped", REG_SZ, {0x41, 0x00, 0x42}, Text(u"A"), kInvalid},
        {"REG_SZ 4 bytes", REG_SZ, Utf16Bytes(u"A\0"sv), Text(u"A"), kInvalid},
        {"REG_SZ 8 bytes", REG_SZ, Utf16Bytes(u"abc\0"sv), Text(u"abc"), kFailed},
        {"REG_SZ two characters", REG_SZ, Utf16Bytes(u"ab\0"sv), Text(u"ab"), kFailed},
        {"REG_SZ without NUL", REG_SZ, Utf16Bytes(u"abcd"sv), Text(u"abcd"), kFailed},
        {"REG_SZ cut at embedded NUL", REG_SZ, Utf16Bytes(u"ab\0cd\0"sv), Text(u"ab"), kFailed},
        {"REG_SZ blanks kept", REG_SZ, Utf16Bytes(u" a \t\0"sv), Text(u" a \t"), kFailed},
        {"REG_SZ beyond ASCII", REG_SZ, Utf16Bytes(u"Gr\u00fc\u00dfe \u20ac\0"sv), Text(u"Gr\u00fc\u00dfe \u20ac"),
         kFailed},
        {"REG_SZ 64 KiB without NUL", REG_SZ, Utf16Bytes(longText), Text(longText), kFailed},
        {"REG_EXPAND_SZ unexpanded", REG_EXPAND_SZ, Utf16Bytes(u"%SystemRoot%\\x\0"sv), Text(u"%SystemRoot%\\x"),
         kFailed},
        {"REG_EXPAND_SZ empty", REG_EXPAND_SZ, {}, Text(u""), kInvalid},
        {"REG_EXPAND_SZ 4 bytes", REG_EXPAND_SZ, Utf16Bytes(u"%\0"sv), Text(u"%"), kInvalid},
        {"REG_MULTI_SZ", REG_MULTI_SZ, Utf16Bytes(u"a\0b\0\0"sv), kInvalid, kFailed},
        {"REG_MULTI_SZ empty", REG_MULTI_SZ, {}, Text(u""), kInvalid},
        {"REG_MULTI_SZ 4 bytes", REG_MULTI_SZ, Utf16Bytes(u"a\0"sv), kInvalid, kInvalid},
        {"REG_BINARY empty", REG_BINARY, {}, Text(u""), kInvalid},
        {"REG_BINARY 1 byte", REG_BINARY, {0x41}, kInvalid, kInvalid},
        {"REG_BINARY 3 bytes", REG_BINARY, {0x41, 0x00, 0x42}, kInvalid, kInvalid},
        {"REG_BINARY 4 bytes", REG_BINARY, DwordBytes(7), kInvalid, kInvalid},
        {"REG_BINARY 8 bytes", REG_BINARY, Utf16Bytes(u"abcd"sv), kInvalid, kFailed},
        {"REG_BINARY 64 KiB", REG_BINARY, Utf16Bytes(longText), kInvalid, kFailed},
        {"REG_DWORD", REG_DWORD, DwordBytes(0x12345678), kInvalid, Number(0x12345678)},
        {"REG_DWORD all bits set", REG_DWORD, DwordBytes(0xFFFFFFFF), kInvalid, Number(-1)},
        {"REG_DWORD top bit only", REG_DWORD, DwordBytes(0x80000000), kInvalid, Number(INT32_MIN)},
        {"REG_DWORD empty", REG_DWORD, {}, Text(u""), Number(0)},
        {"REG_DWORD 1 byte: the rest zero", REG_DWORD, {0xFF}, kInvalid, Number(0xFF)},
        {"REG_DWORD 3 bytes: the rest zero", REG_DWORD, {0x01, 0x02, 0x83}, kInvalid, Number(0x830201)},
        {"REG_DWORD 8 bytes", REG_DWORD, Utf16Bytes(u"abcd"sv), kInvalid, kFailed},
        {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN, DwordBytes(0x01000000), kInvalid, kInvalid},
        {"REG_DWORD_BIG_ENDIAN empty", REG_DWORD_BIG_ENDIAN, {}, Text(u""), kInvalid},
        {"REG_QWORD", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, kInvalid, kFailed},
        {"REG_QWORD 4 bytes", REG_QWORD, DwordBytes(1), kInvalid, kInvalid},
        {"REG_QWORD empty", REG_QWORD, {}, Text(u""), kInvalid},
        {"REG_NONE empty", REG_NONE, {}, Text(u""), kInvalid},
        {"REG_NONE 1 byte", REG_NONE, {0x41}, kInvalid, kInvalid},
        {"REG_NONE 4 bytes", REG_NONE, DwordBytes(1), kInvalid, kInvalid},
        {"REG_NONE 8 bytes", REG_NONE, Utf16Bytes(u"abcd"sv), kInvalid, kFailed},
        // The name goes into the message as it is: no second substitution, no narrowing.
        {"name with %s and beyond ASCII", REG_MULTI_SZ, Utf16Bytes(u"a\0\0"sv),
         Error(u"Invalid data type for '%s \u00e4\u20ac'"), Error(u"Failed to get data for '%s \u00e4\u20ac'"),
         u"%s \u00e4\u20ac"},
    };
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    TWindowsFactSource source;
    for (const TValueCase& value : cases) {
        SCOPED_TRACE(value.label);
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
    scratch.Set(u"Other", REG_SZ, Utf16Bytes(u"x\0"sv));
    struct TAbsence {
        const char* label;
        std::u16string path;
    };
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

ACCESS_MASK GrantedAccess(HKEY key) {
    PUBLIC_OBJECT_BASIC_INFORMATION info{};
    ULONG length = 0;
    if (NtQueryObject(key, ObjectBasicInformation, &info, sizeof info, &length) != 0) {
        return 0;
    }
    return info.GrantedAccess;
}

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
    SetKeyDacl(locked.get(), L"D:P(A;;KA;;;WD)");
}

TEST(RegistryReads, FailingReadsLeakNoHandle) {
    const TScratchKey scratch;
    ASSERT_EQ(scratch.Status(), ERROR_SUCCESS);
    scratch.Set(u"Multi", REG_MULTI_SZ, Utf16Bytes(u"a\0\0"sv));
    scratch.Set(u"Quad", REG_QWORD, Utf16Bytes(u"abcd"sv));
    scratch.Set(u"Big", REG_DWORD_BIG_ENDIAN, DwordBytes(1));
    TWindowsFactSource source;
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
        std::vector<TRegKey> open;
        for (int i = 0; i < 100; ++i) {
            open.push_back(OpenKeyReadOnly(HKEY_CURRENT_USER, scratch.Path()));
        }
        EXPECT_EQ(OpenHandleCount(), before + 100) << "with 100 keys open";
    }
    EXPECT_EQ(OpenHandleCount(), before) << "after the 100 keys were closed";

    for (int round = 0; round < 1000; ++round) {
        ASSERT_EQ(failingReads(), 6) << "round " << round;
    }
    EXPECT_EQ(OpenHandleCount(), before) << "after 6000 failing reads";
}

}  // namespace
