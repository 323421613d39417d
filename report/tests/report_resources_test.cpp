// The resources of built brennow-report.exe files, read back as Explorer and the loader see them: the version record
// (like the window's, with its own description and file name) and the manifest (asInvoker, nothing else asked
// for). The files are named by Windows paths in BRENNOW_WIN64_REPORT_EXE and BRENNOW_WIN32_REPORT_EXE; a build
// whose variable is unset is skipped. A 32-bit file is read as data, so a 64-bit process can check it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TBuild {
    const char* name;
    const wchar_t* pathVariable;
};

constexpr TBuild kBuilds[] = {{"win64", L"BRENNOW_WIN64_REPORT_EXE"}, {"win32", L"BRENNOW_WIN32_REPORT_EXE"}};

void PrintTo(const TBuild& build, std::ostream* out) {
    *out << build.name;
}

std::wstring EnvironmentText(const wchar_t* name) {
    std::wstring text(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size()));
    text.resize(length < text.size() ? length : 0);
    return text;
}

class ReportResources : public testing::TestWithParam<TBuild> {
  protected:
    void SetUp() override {
        path_ = EnvironmentText(GetParam().pathVariable);
        if (path_.empty()) {
            GTEST_SKIP() << "no executable named in the environment";
        }
    }
    std::wstring path_;
};

TEST_P(ReportResources, VersionStrings) {
    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path_.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version record, error " << GetLastError();
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    const std::pair<const wchar_t*, std::wstring> kStrings[] = {
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},
        {L"FileDescription", L"Brennow report"},
        {L"ProductName", L"Brennow"},
        {L"OriginalFilename", L"brennow-report.exe"},
        {L"CompanyName", BRENNOW_MAKER_NAME},
        {L"LegalCopyright", BRENNOW_MAKER_NAME},
    };
    for (const auto& [name, expected] : kStrings) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), &value, &length)) << "no " << name;
        const auto* text = static_cast<const wchar_t*>(value);
        EXPECT_EQ(std::wstring(text, wcsnlen(text, length)), expected) << name;
    }
}

TEST_P(ReportResources, OneManifestAskingForTheInvokersRightsOnly) {
    const HMODULE module =
        LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string manifest(bytes, SizeofResource(module, found));
    FreeLibrary(module);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
        << manifest;
    EXPECT_EQ(manifest.find("dependency"), std::string::npos) << "a console program needs no common controls";
}

INSTANTIATE_TEST_SUITE_P(Builds, ReportResources, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<TBuild>& param) { return std::string(param.param.name); });

}  // namespace
