/*
 * Checks the lookups from number to name: each known processor and machine number gives its
 * environment name, the unknown constant gives nothing, and any other number gives its decimal
 * text. It then compares the native lookup with the system's own answer.
 */
#include "system_architecture.h"

#include <gtest/gtest.h>

#include "registry_test_support.h"

namespace {

TEST(SystemArchitectureTest, NumbersHaveTheNamesWindowsStores) {
    const std::pair<WORD, std::optional<std::u16string>> processors[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, u"x86"},
        {PROCESSOR_ARCHITECTURE_AMD64, u"AMD64"},
        {PROCESSOR_ARCHITECTURE_ARM64, u"ARM64"},
        {PROCESSOR_ARCHITECTURE_IA64, u"IA64"},
        {PROCESSOR_ARCHITECTURE_ARM, u"ARM"},
        {PROCESSOR_ARCHITECTURE_UNKNOWN, std::nullopt},
        {42, u"42"},
    };
    for (const auto& [number, name] : processors) {
        EXPECT_EQ(ArchitectureName(number), name) << number;
    }
    // 0x1234 is 4660 in decimal, so an unlisted machine number comes back as that text, as 42 does
    // above.
    const std::pair<USHORT, std::optional<std::u16string>> machines[] = {
        {IMAGE_FILE_MACHINE_I386, u"x86"},          {IMAGE_FILE_MACHINE_AMD64, u"AMD64"},
        {IMAGE_FILE_MACHINE_ARM64, u"ARM64"},       {IMAGE_FILE_MACHINE_IA64, u"IA64"},
        {IMAGE_FILE_MACHINE_UNKNOWN, std::nullopt}, {0x1234, u"4660"},
    };
    for (const auto& [machine, name] : machines) {
        EXPECT_EQ(MachineArchitectureName(machine), name) << machine;
    }
}

TEST(SystemArchitectureTest, TheMachinesArchitectureIsWhatTheSystemSays) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    // Both sides go through ArchitectureName, so this compares the numbers the two paths found
    // rather than the table.
    EXPECT_EQ(NativeArchitectureName(), ArchitectureName(info.wProcessorArchitecture));
    // A 64-bit test program: the machine is 64-bit too.
    ASSERT_TRUE(NativeArchitectureName().has_value());
    EXPECT_NE(*NativeArchitectureName(), u"x86");
}

}  // namespace
