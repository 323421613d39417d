// Reads the resources of built brennow.exe files back through the Win32 API, as Explorer and the loader
// see them. The files are named by Windows paths in BRENNOW_WIN64_EXE and BRENNOW_WIN32_EXE; a build
// whose variable is unset is skipped. A 32-bit file is read as data, so a 64-bit process can check it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// One build to check: the name labels the test instance and its failure output, and the variable
// holds the Windows path of that build's executable.
struct Build {
    const char* name;
    const wchar_t* pathVariable;
};

// Each entry becomes its own instance of every ExecutableResources test. An unset variable skips
// that instance instead of failing it.
constexpr Build kBuilds[] = {{"win64", L"BRENNOW_WIN64_EXE"}, {"win32", L"BRENNOW_WIN32_EXE"}};

// Googletest calls this to print a Build parameter in failure messages, so the build's name shows
// instead of its raw bytes.
void PrintTo(const Build& build, std::ostream* out) {
    *out << build.name;
}

// A string-table entry: the key under the version record's string block and the exact text it must
// hold.
struct VersionString {
    const wchar_t* name;
    std::wstring_view value;
};

constexpr std::wstring_view kMakerName = BRENNOW_MAKER_NAME;

// These are both the expected values and, once sorted, the complete set of keys the string block
// may contain. A string added to the resource needs an entry here, or
// VersionRecordHoldsNothingElse fails.
constexpr VersionString kVersionStrings[] = {
    {L"FileVersion", L"1.0.0.0"},    {L"ProductVersion", L"1.0.0.0"}, {L"FileDescription", L"Brennow"},
    {L"ProductName", L"Brennow"},    {L"Comments", L"Brennow"},       {L"CompanyName", kMakerName},
    {L"LegalCopyright", kMakerName},
};

// Every element of the manifest, as "path attribute=value ..." with the attributes sorted.
constexpr std::string_view kManifestElements =
    "assembly manifestVersion=\"1.0\" xmlns=\"urn:schemas-microsoft-com:asm.v1\"\n"
    "assembly/dependency\n"
    "assembly/dependency/dependentAssembly\n"
    "assembly/dependency/dependentAssembly/assemblyIdentity language=\"*\" "
    "name=\"Microsoft.Windows.Common-Controls\" processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" "
    "type=\"win32\" version=\"6.0.0.0\"\n"
    "assembly/trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"\n"
    "assembly/trustInfo/security\n"
    "assembly/trustInfo/security/requestedPrivileges\n"
    "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"\n";

// One image of the main icon, in the order the group lists them: its edge in pixels, and whether
// it is stored as PNG instead of as a bitmap.
struct IconImage {
    int size;
    bool png;
};

// Only the 256-pixel image is PNG. The group's width byte holds 0 for it, because a byte cannot
// hold 256.
constexpr IconImage kIconImages[] = {{256, true}, {128, false}, {64, false}, {48, false}, {32, false}};

// Lets a unique_ptr release the data-file module with FreeLibrary when it leaves scope, including
// on an early ASSERT return.
struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// Destroys each icon the system built from an image, so decoding five images per build leaves no
// handles behind.
struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The icon group's directory entry (GRPICONDIRENTRY): the ICO file's entry with an id for the offset.
#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    // The size of the RT_ICON resource, checked against the bytes actually found.
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)
// Packing to 2 keeps the DWORD directly after the WORDs, as the resource stores it. With default
// alignment the struct would be 16 bytes, and every entry after the first would be read from the
// wrong offset.
static_assert(sizeof(GroupIconEntry) == 14);

// The first call returns the size with the terminator and the second the length without it, so
// resize drops the terminator: a 20-character path gives 21, then 20. An unset variable gives an
// empty string, which SetUp turns into a skip.
std::wstring EnvironmentText(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring text(size, L'\0');
    text.resize(GetEnvironmentVariableW(name, text.data(), size));
    return text;
}

// Returns empty when the file has no version record or cannot be read. GetLastError still holds
// the reason, which the tests print.
std::vector<BYTE> ReadVersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
        return {};
    }
    return info;
}

// One block of the version record: length, value length, type, key, then the value and the child
// blocks, each starting on a 32-bit boundary of the record.
struct VersionBlock {
    std::wstring key;
    // The block's whole byte length from its header, children included. The parent adds it to step
    // to the next sibling.
    size_t length = 0;
    // Raw bytes as stored, so a text value keeps its UTF-16 units and its terminator.
    std::vector<BYTE> value;
    std::vector<VersionBlock> children;
};

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
size_t AlignTo4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// Parses the block at `offset` and, recursively, its children. The block must end by `limit`,
// which is the parent's end, or the record size for the root. Any block that overruns its parent
// or lacks a terminated key makes the whole parse fail.
std::optional<VersionBlock> ParseVersionBlock(const std::vector<BYTE>& record, size_t offset, size_t limit) {
    WORD header[3];
    // Checks that the six header bytes fit before copying them.
    if (offset + sizeof header > limit) {
        return std::nullopt;
    }
    std::memcpy(header, record.data() + offset, sizeof header);
    const auto [length, valueLength, type] = header;
    const size_t end = offset + length;
    // A length below the header size is rejected. This also makes each child advance the loop
    // below by at least six bytes, so a zero length cannot loop forever.
    if (length < sizeof header || end > limit) {
        return std::nullopt;
    }
    VersionBlock block;
    block.length = length;
    size_t at = offset + sizeof header;
    // Reads the key one UTF-16 unit at a time up to its NUL, never past this block's end.
    for (wchar_t c = L'\0';; block.key += c) {
        if (at + sizeof c > end) {
            return std::nullopt;
        }
        std::memcpy(&c, record.data() + at, sizeof c);
        at += sizeof c;
        if (c == L'\0') {
            break;
        }
    }
    at = AlignTo4(at);
    // A text value's length counts characters.
    const size_t valueBytes = type == 1 ? valueLength * sizeof(wchar_t) : valueLength;
    // A text valueLength of 8 thus covers 16 bytes here, while a binary one of 4 covers 4.
    if (at + valueBytes > end) {
        return std::nullopt;
    }
    block.value.assign(record.begin() + at, record.begin() + at + valueBytes);
    // Children follow the aligned value. Each step adds the just-parsed child's length and aligns
    // again, until the block's end. Padding after the last child that reaches the end also ends
    // the loop.
    for (at = AlignTo4(at + valueBytes); at < end; at = AlignTo4(at + block.children.back().length)) {
        auto child = ParseVersionBlock(record, at, end);
        if (!child) {
            return std::nullopt;
        }
        block.children.push_back(std::move(*child));
    }
    return block;
}

// Sorted so tests compare the set of keys without depending on their order in the record.
// Duplicates stay, so a repeated key fails the comparison.
std::vector<std::wstring> SortedChildKeys(const VersionBlock& block) {
    std::vector<std::wstring> keys;
    for (const auto& child : block.children) {
        keys.push_back(child.key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Copies the resource's bytes, so they stay valid after the module is freed. A missing resource,
// or a failed load or lock, gives an empty vector.
std::vector<BYTE> ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* first = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (first == nullptr) {
        return {};
    }
    return {first, first + SizeofResource(module, found)};
}

// Counts the languages of one name in the int whose address `count` carries.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Names as the resource compiler wrote them: "#1" for a numeric id.
BOOL CALLBACK CollectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR names) {
    // Counted first, so that the name is added below once per language.
    int languages = 0;
    EnumResourceLanguagesW(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    // A numeric id arrives as a small integer in the pointer. It is written as "#" and the number,
    // so id 1 gives "#1".
    std::wstring text = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
    auto& list = *reinterpret_cast<std::vector<std::wstring>*>(names);
    list.insert(list.end(), languages, text);
    return TRUE;
}

// One entry per name and language, so a duplicate in another language shows too.
std::vector<std::wstring> ResourceNames(HMODULE module, const wchar_t* type) {
    std::vector<std::wstring> names;
    EnumResourceNamesW(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// The elements of a small XML document in the form of kManifestElements; nullopt if it holds anything
// but elements, attributes, whitespace, comments and the XML declaration.
std::optional<std::string> DescribeElements(std::string_view xml) {
    // Walks the text once with `at` and keeps the open elements in `open`. Each start tag appends
    // a line with the path of open names joined by '/', then its attributes in the order std::map
    // sorts them.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Any character but whitespace, '=', '/' and '>' counts as a name character, so names are
    // taken as written and not checked further.
    const auto isNameChar = [&](char c) { return !isSpace(c) && c != '=' && c != '/' && c != '>'; };
    std::vector<std::string> open;
    std::string description;
    size_t at = 0;
    const auto skipSpace = [&] {
        while (at < xml.size() && isSpace(xml[at])) {
            ++at;
        }
    };
    const auto readName = [&] {
        size_t start = at;
        while (at < xml.size() && isNameChar(xml[at])) {
            ++at;
        }
        return std::string(xml.substr(start, at - start));
    };
    // Only whitespace may appear between tags, so any text content makes the result nullopt.
    for (skipSpace(); at < xml.size(); skipSpace()) {
        if (xml[at] != '<') {
            return std::nullopt;
        }
        // The XML declaration and comments are skipped up to their closing "?>" or "-->". One left
        // open gives nullopt.
        if (xml.substr(at, 2) == "<?" || xml.substr(at, 4) == "<!--") {
            const std::string_view close = xml[at + 1] == '?' ? "?>" : "-->";
            size_t end = xml.find(close, at);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            at = end + close.size();
            continue;
        }
        if (xml.substr(at, 2) == "</") {
            at += 2;
            std::string name = readName();
            skipSpace();
            // An end tag must name the innermost open element and close with '>'. Whitespace
            // before the '>' is allowed.
            if (open.empty() || open.back() != name || at >= xml.size() || xml[at] != '>') {
                return std::nullopt;
            }
            open.pop_back();
            ++at;
            continue;
        }
        ++at;
        std::string name = readName();
        if (name.empty()) {
            return std::nullopt;
        }
        std::map<std::string, std::string> attributes;
        // Attributes continue while the next character can start a name. The map sorts them, and
        // emplace returning false rejects a name given twice.
        for (skipSpace(); at < xml.size() && isNameChar(xml[at]); skipSpace()) {
            std::string attribute = readName();
            skipSpace();
            if (at >= xml.size() || xml[at] != '=') {
                return std::nullopt;
            }
            ++at;
            skipSpace();
            if (at >= xml.size()) {
                return std::nullopt;
            }
            const char quote = xml[at];
            // The value runs to the next matching quote, single or double, and is kept as written.
            // The description always puts it in double quotes.
            size_t end = (quote == '"' || quote == '\'') ? xml.find(quote, at + 1) : std::string_view::npos;
            if (end == std::string_view::npos ||
                !attributes.emplace(attribute, xml.substr(at + 1, end - at - 1)).second) {
                return std::nullopt;
            }
            at = end + 1;
        }
        // For example, `<a><b x='1'/></a>` yields "a\n" and then "a/b x=\"1\"\n". A self-closing
        // element is pushed so that its path prints, then popped at once.
        const bool empty = xml.substr(at, 2) == "/>";
        if (!empty && xml.substr(at, 1) != ">") {
            return std::nullopt;
        }
        at += empty ? 2 : 1;
        open.push_back(name);
        for (size_t i = 0; i < open.size(); ++i) {
            description += (i == 0 ? "" : "/") + open[i];
        }
        for (const auto& [attribute, value] : attributes) {
            description += " " + attribute + "=\"" + value + "\"";
        }
        description += "\n";
        if (empty) {
            open.pop_back();
        }
    }
    // An element still open at the end means the document was cut short.
    if (!open.empty()) {
        return std::nullopt;
    }
    return description;
}

// PNG stores numbers most significant byte first: the bytes 00 00 01 00 give 256.
unsigned BigEndian32(const BYTE* bytes) {
    return unsigned{bytes[0]} << 24 | unsigned{bytes[1]} << 16 | unsigned{bytes[2]} << 8 | bytes[3];
}

// One fixture per build. SetUp runs before each test and, when the build's variable is empty,
// skips it, body included.
class ExecutableResources : public testing::TestWithParam<Build> {
  protected:
    void SetUp() override {
        path_ = EnvironmentText(GetParam().pathVariable);
        if (path_.empty()) {
            GTEST_SKIP() << "no executable named in the environment";
        }
    }

    // Maps the file for its resources only, without running its code, so the 32-bit build loads in
    // this 64-bit process. Returns null on failure, with the error in GetLastError.
    UniqueModule LoadAsData() const {
        return UniqueModule(
            LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    }

    std::wstring path_;
};

TEST_P(ExecutableResources, VersionStringsAndTranslation) {
    std::vector<BYTE> info = ReadVersionInfo(path_);
    ASSERT_FALSE(info.empty()) << "no version record in " << path_ << ", error " << GetLastError();

    void* value = nullptr;
    UINT length = 0;
    // The translation array holds pairs of WORDs; exactly one pair is allowed.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one language and code page";
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409) << "language";
    EXPECT_EQ(translation[1], 0x04E4) << "code page";

    for (const auto& [name, expected] : kVersionStrings) {
        SCOPED_TRACE(testing::Message() << "string " << name);
        // The block name is the translation's two WORDs in hex, 0409 then 04E4, so the strings
        // must sit in the block that the translation names.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), &value, &length)) << "missing";
        const auto* text = static_cast<const wchar_t*>(value);
        // The length counts characters, terminator included; wcsnlen stops at the terminator, so
        // the terminator is not compared.
        EXPECT_EQ(std::wstring(text, wcsnlen(text, length)), std::wstring(expected));
    }
}

TEST_P(ExecutableResources, VersionFixedPart) {
    std::vector<BYTE> info = ReadVersionInfo(path_);
    ASSERT_FALSE(info.empty()) << "no version record in " << path_ << ", error " << GetLastError();

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u) << "file version 1.0";
    EXPECT_EQ(fixed.dwFileVersionLS, 0u) << "file version .0.0";
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u) << "product version 1.0";
    EXPECT_EQ(fixed.dwProductVersionLS, 0u) << "product version .0.0";
    // Only the flags the mask declares valid are counted.
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
    EXPECT_EQ(fixed.dwFileOS, DWORD{VOS__WINDOWS32});
    EXPECT_EQ(fixed.dwFileType, DWORD{VFT_APP});
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
}

TEST_P(ExecutableResources, VersionRecordHoldsNothingElse) {
    std::vector<BYTE> record;
    {
        // The module lives only in this scope. ResourceBytes copied the record, so the parse needs
        // no module.
        UniqueModule module = LoadAsData();
        ASSERT_TRUE(module) << "cannot load " << path_ << ", error " << GetLastError();
        // Exactly one version resource, in one language, with id 1.
        EXPECT_EQ(ResourceNames(module.get(), RT_VERSION), std::vector<std::wstring>{L"#1"});
        record = ResourceBytes(module.get(), MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    }
    // Parsing the raw resource, instead of querying it, sees every key, so anything beyond the
    // expected blocks and strings shows.
    std::optional<VersionBlock> root = ParseVersionBlock(record, 0, record.size());
    ASSERT_TRUE(root) << "malformed version record";
    EXPECT_EQ(root->key, L"VS_VERSION_INFO");
    EXPECT_EQ(root->value.size(), sizeof(VS_FIXEDFILEINFO));
    ASSERT_EQ(SortedChildKeys(*root), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));

    const auto isKey = [](const wchar_t* key) { return [key](const VersionBlock& block) { return block.key == key; }; };
    // The dereference finds a block here because the assertion above found both keys.
    const VersionBlock& stringInfo =
        *std::find_if(root->children.begin(), root->children.end(), isKey(L"StringFileInfo"));
    ASSERT_EQ(SortedChildKeys(stringInfo), std::vector<std::wstring>{L"040904E4"});
    std::vector<std::wstring> expectedNames;
    for (const auto& string : kVersionStrings) {
        expectedNames.push_back(string.name);
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    // children[0] is the single language block asserted above.
    EXPECT_EQ(SortedChildKeys(stringInfo.children[0]), expectedNames);

    const VersionBlock& varInfo = *std::find_if(root->children.begin(), root->children.end(), isKey(L"VarFileInfo"));
    ASSERT_EQ(SortedChildKeys(varInfo), std::vector<std::wstring>{L"Translation"});
    // The pair's two WORDs as stored, least significant byte first: 0x0409 becomes 09 04.
    EXPECT_EQ(varInfo.children[0].value, (std::vector<BYTE>{0x09, 0x04, 0xE4, 0x04}));
}

TEST_P(ExecutableResources, OneManifestWithCommonControlsAndAsInvoker) {
    UniqueModule module = LoadAsData();
    ASSERT_TRUE(module) << "cannot load " << path_ << ", error " << GetLastError();
    // A second manifest, such as a toolchain's default one linked in beside ours, would show here.
    ASSERT_EQ(ResourceNames(module.get(), RT_MANIFEST), std::vector<std::wstring>{L"#1"});

    // CREATEPROCESS_MANIFEST_RESOURCE_ID is 1, the "#1" asserted above.
    std::vector<BYTE> bytes = ResourceBytes(module.get(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    std::string xml(bytes.begin(), bytes.end());
    std::optional<std::string> elements = DescribeElements(xml);
    ASSERT_TRUE(elements) << "not plain XML elements:\n" << xml;
    // Compared whole, so an extra, missing or changed element or attribute fails.
    EXPECT_EQ(*elements, std::string(kManifestElements));
}

TEST_P(ExecutableResources, MainIconHoldsFiveThirtyTwoBitImages) {
    UniqueModule module = LoadAsData();
    ASSERT_TRUE(module) << "cannot load " << path_ << ", error " << GetLastError();
    // Explorer shows the first icon group; MAINICON must be the only one.
    ASSERT_EQ(ResourceNames(module.get(), RT_GROUP_ICON), std::vector<std::wstring>{L"MAINICON"});

    std::vector<BYTE> group = ResourceBytes(module.get(), L"MAINICON", RT_GROUP_ICON);
    constexpr size_t kCount = std::size(kIconImages);
    // 6 bytes of header and 14 per entry: 6 + 5 × 14 = 76.
    ASSERT_EQ(group.size(), 3 * sizeof(WORD) + kCount * sizeof(GroupIconEntry));
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[0], 0) << "reserved";
    EXPECT_EQ(header[1], 1) << "type: icon";
    ASSERT_EQ(header[2], kCount) << "image count";

    for (size_t i = 0; i < kCount; ++i) {
        const auto [size, png] = kIconImages[i];
        SCOPED_TRACE(testing::Message() << "image " << i << ", " << size << " x " << size);
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        // For example, 256 % 256 = 0, while 128 stays 128.
        EXPECT_EQ(entry.width, size % 256) << "0 stands for 256";
        EXPECT_EQ(entry.height, size % 256);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bitCount, 32);

        // The entry's id names the RT_ICON resource that holds this image's bytes.
        std::vector<BYTE> image = ResourceBytes(module.get(), MAKEINTRESOURCEW(entry.id), RT_ICON);
        ASSERT_EQ(image.size(), entry.bytesInRes);
        if (png) {
            // The 8-byte PNG signature, followed by the first chunk's length, 13, and its type,
            // IHDR.
            constexpr BYTE kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
            // 26 bytes reach the bit depth at 24 and the colour type at 25; width and height sit
            // at 16 and 20.
            ASSERT_GE(image.size(), sizeof kSignature + 10);
            ASSERT_EQ(std::memcmp(image.data(), kSignature, sizeof kSignature), 0) << "not a PNG";
            EXPECT_EQ(BigEndian32(&image[16]), unsigned(size)) << "PNG width";
            EXPECT_EQ(BigEndian32(&image[20]), unsigned(size)) << "PNG height";
            EXPECT_EQ(image[24], 8) << "bits per channel";
            EXPECT_EQ(image[25], 6) << "colour type: RGBA";
        } else {
            BITMAPINFOHEADER bitmap;
            ASSERT_GE(image.size(), sizeof bitmap);
            std::memcpy(&bitmap, image.data(), sizeof bitmap);
            EXPECT_EQ(bitmap.biSize, sizeof bitmap) << "not a bitmap";
            EXPECT_EQ(bitmap.biWidth, size);
            // An icon bitmap stores its colour image and its mask one above the other, so the
            // height is doubled: 2 × 48 = 96.
            EXPECT_EQ(bitmap.biHeight, 2 * size) << "colour and mask";
            EXPECT_EQ(bitmap.biBitCount, 32);
            EXPECT_EQ(bitmap.biCompression, DWORD{BI_RGB});
        }
        UniqueIcon icon(
            CreateIconFromResourceEx(image.data(), DWORD(image.size()), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR));
        EXPECT_TRUE(icon) << "the system cannot decode the image, error " << GetLastError();
    }
}

// The name lambda adds the build's name to each test, as in
// ExecutableResources.VersionFixedPart/win64.
INSTANTIATE_TEST_SUITE_P(Builds, ExecutableResources, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& build) { return std::string(build.param.name); });

}  // namespace
