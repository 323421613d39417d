#include "installation_identity.h"

#include "registry_error.h"

namespace {

constexpr std::u16string_view kWindows10 = u"Windows 10";
constexpr std::u16string_view kDigitalProductId = u"DigitalProductId";
constexpr std::u16string_view kWindows11 = u"Windows 11";

// The build's number when `text` is one: decimal digits only, not beyond 32 bits.
std::optional<std::uint32_t> BuildNumber(std::u16string_view text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    return number;
}

std::optional<std::u16string> DisplayVersion(const TFactReading& reading) {
    return FirstNonEmpty(reading.Text(u"DisplayVersion"), [&] { return reading.Text(u"ReleaseId"); });
}

std::optional<std::u16string> FullBuild(const TFactReading& reading) {
    std::optional<std::u16string> build = reading.Text(u"CurrentBuildNumber");
    if (!build || build->empty()) {
        return build;
    }
    if (const std::optional<std::int32_t> revision = reading.Integer(u"UBR")) {
        *build += u'.';
        *build += Digits(static_cast<std::uint32_t>(*revision));
    }
    return build;
}

// CurrentBuildNumber for the product name's rule; a bad one is the full build's error, not the name's.
std::optional<std::u16string> BuildNumberForName(const TFactReading& reading) {
    try {
        return reading.Text(u"CurrentBuildNumber");
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}

TFactRead WindowRead(TFactRow row) {
    for (const TFactStep& step : FactSteps()) {
        if (step.row == row) {
            return step.read;
        }
    }
    return nullptr;
}

std::optional<std::u16string> OperatingSystem(const TFactReading& reading) {
    std::optional<std::u16string> name = WindowRead(TFactRow::OperatingSystem)(reading);
    const std::optional<std::u16string> build = name ? BuildNumberForName(reading) : std::nullopt;
    return name && build ? ModernProductName(*name, *build) : name;
}

// "Major.Minor" from the numbers Windows 10 and later store (10.0, where CurrentVersion still says 6.3); else
// CurrentVersion.
std::optional<std::u16string> InternalVersion(const TFactReading& reading) {
    const std::optional<std::int32_t> major = reading.Integer(u"CurrentMajorVersionNumber");
    const std::optional<std::int32_t> minor = major ? reading.Integer(u"CurrentMinorVersionNumber") : std::nullopt;
    if (major && minor) {
        return Digits(static_cast<std::uint32_t>(*major)) + u'.' + Digits(static_cast<std::uint32_t>(*minor));
    }
    return reading.Text(u"CurrentVersion");
}

std::optional<std::u16string> StoredProductKey(const TFactReading& reading) {
    const std::vector<std::uint8_t> bytes = reading.source.ReadDigitalProductId();
    const char* reason = MissingKeyReason(bytes);
    // The read gives no bytes for a value of another type: the note says so rather than "not stored".
    if (const std::optional<std::size_t> size =
            reading.source.RegValueSize(kLocalMachine, kCurrentVersionKey, kDigitalProductId);
        bytes.empty() && size && *size != 0 && *size != TFactSource::kSizeNotKnown) {
        reason = "DigitalProductId is not binary data";
    }
    if (reason != nullptr) {
        reading.Note(std::string("no product key is stored: ") + reason);
        return std::nullopt;
    }
    return TrimText(reading.decodeKey(bytes));
}

constexpr std::array<TExtraFactName, kExtraFactCount> kExtraFactNames = {{
    {u"Display Version", "displayVersion", DisplayVersion},
    {u"Full Build", "fullBuild", FullBuild},
    {u"Edition ID", "editionId", [](const TFactReading& reading) { return reading.Text(u"EditionID"); }},
    {u"Installation Type", "installationType",
     [](const TFactReading& reading) { return reading.Text(u"InstallationType"); }},
}};

}  // namespace

TExtraFactName ExtraFactName(TExtraFact fact) {
    return kExtraFactNames[static_cast<std::size_t>(fact)];
}

TFactRead InstallationRead(const TFactStep& step) {
    switch (step.row) {
        case TFactRow::OperatingSystem:
            return OperatingSystem;
        case TFactRow::VersionNumber:
            return InternalVersion;
        case TFactRow::ProductKey:
            return StoredProductKey;
        default:
            return step.read;
    }
}

std::u16string ModernProductName(std::u16string_view productName, std::u16string_view buildNumber) {
    const std::optional<std::uint32_t> build = BuildNumber(buildNumber);
    const bool saysWindows10 = productName.starts_with(kWindows10) &&
                               (productName.size() == kWindows10.size() || productName[kWindows10.size()] == u' ');
    if (!build || *build < kFirstWindows11Build || !saysWindows10) {
        return std::u16string(productName);
    }
    return std::u16string(kWindows11) + std::u16string(productName.substr(kWindows10.size()));
}
