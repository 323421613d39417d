// CollectFacts with a source whose every answer (texts, numbers, bytes, raised errors) comes from the fuzz
// input. The calls are recorded and replayed through a separate model of the sequence, which decides the
// order of the calls, the rows that must be filled and the error that must come out.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fact_sheet.h"
#include "fuzz_check.h"
#include "product_key.h"
#include "registry_error.h"
#include "value_formatting.h"

namespace {

enum class TOperation { String, Integer, ProductId, Memory, BootMode, PcName };

struct TCall {
    TOperation operation = TOperation::String;
    TRegistryRoot root = kLocalMachine;
    std::u16string keyPath;
    std::u16string valueName;
    std::optional<std::u16string> raised;
    std::u16string text;
    std::int32_t integer = 0;
    std::vector<std::uint8_t> bytes;
    TMemoryProbe memory;
    int mode = 0;
};

class TFuzzedSource final : public TFactSource {
  public:
    explicit TFuzzedSource(FuzzedDataProvider& input) : input_(input) {}

    std::vector<TCall> calls;

    std::u16string ReadRegString(TRegistryRoot root, std::u16string_view keyPath,
                                 std::u16string_view valueName) override {
        TCall& call = Record(TOperation::String, root, keyPath, valueName);
        MaybeRaise(call);
        call.text = Text();
        return call.text;
    }
    std::int32_t ReadRegInteger(TRegistryRoot root, std::u16string_view keyPath,
                                std::u16string_view valueName) override {
        TCall& call = Record(TOperation::Integer, root, keyPath, valueName);
        MaybeRaise(call);
        call.integer = input_.ConsumeIntegral<std::int32_t>();
        return call.integer;
    }
    std::vector<std::uint8_t> ReadDigitalProductId() override {
        TCall& call = Record(TOperation::ProductId, kLocalMachine, {}, {});
        MaybeRaise(call);
        call.bytes = input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<std::size_t>(0, 200));
        return call.bytes;
    }
    TMemoryProbe GetTotalPhysicalMemory() override {
        TCall& call = Record(TOperation::Memory, kLocalMachine, {}, {});
        call.memory.ok = input_.ConsumeBool();
        call.memory.bytes = input_.ConsumeIntegral<std::uint64_t>();
        return call.memory;
    }
    int GetCleanBootMode() override {
        TCall& call = Record(TOperation::BootMode, kLocalMachine, {}, {});
        call.mode = input_.ConsumeIntegral<int>();
        return call.mode;
    }
    std::u16string GetPcName() override {
        TCall& call = Record(TOperation::PcName, kLocalMachine, {}, {});
        call.text = Text();
        return call.text;
    }

  private:
    TCall& Record(TOperation operation, TRegistryRoot root, std::u16string_view keyPath,
                  std::u16string_view valueName) {
        TCall& call = calls.emplace_back();
        call.operation = operation;
        call.root = root;
        call.keyPath = keyPath;
        call.valueName = valueName;
        return call;
    }

    // About one read in sixteen raises; the message is any text, which must come out unchanged.
    void MaybeRaise(TCall& call) {
        if (input_.ConsumeIntegralInRange(0, 15) == 0) {
            call.raised = Text();
            throw ERegistryException(*call.raised);
        }
    }

    std::u16string Text() {
        const std::string raw = input_.ConsumeRandomLengthString(80);
        return Utf16From(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    }

    FuzzedDataProvider& input_;
};

// The sequence told once more, over the recorded answers: each step takes the next call, which must be the
// one the step makes, and a raised call ends the sequence.
class TModel {
  public:
    TModel(const std::vector<TCall>& calls, const TDateLocale& locale) : calls_(calls), locale_(locale) {}

    TFactSheet expected;
    std::optional<std::u16string> raised;
    std::size_t callsTaken = 0;

    void Run() {
        std::optional<std::u16string> productName = CurrentVersion(u"ProductName");
        if (!productName) {
            return;
        }
        std::optional<std::u16string> servicePack = CurrentVersion(u"CSDVersion");
        if (!servicePack) {
            return;
        }
        expected.Set(TFactRow::OperatingSystem, *productName + u" " + *servicePack);
        expected.Set(TFactRow::SystemType, u"32-Bit (x86) Edition");

        std::optional<std::u16string> build = CurrentVersion(u"BuildLabEx");
        if (build && build->empty()) {
            build = CurrentVersion(u"BuildLab");
        }
        if (!Fill(TFactRow::Build, build) || !Fill(TFactRow::VersionNumber, CurrentVersion(u"CurrentVersion")) ||
            !Fill(TFactRow::ProcessorType, CurrentVersion(u"CurrentType"))) {
            return;
        }
        const TCall* date = Take(TOperation::Integer, kCurrentVersionKey, u"InstallDate");
        if (date == nullptr) {
            return;
        }
        expected.Set(TFactRow::InstallationDate, TrimText(FormatInstallDate(date->integer, locale_)));
        if (!Fill(TFactRow::RegisteredOrganization, CurrentVersion(u"RegisteredOrganization")) ||
            !Fill(TFactRow::RegisteredOwner, CurrentVersion(u"RegisteredOwner")) ||
            !Fill(TFactRow::WindowsFolder, CurrentVersion(u"SystemRoot")) ||
            !Fill(TFactRow::ProductId, CurrentVersion(u"ProductId"))) {
            return;
        }
        const TCall* productId = Take(TOperation::ProductId, {}, {});
        if (productId == nullptr) {
            return;
        }
        expected.Set(TFactRow::ProductKey, TrimText(DecodeProductKey(productId->bytes)));
        const TCall* memory = Take(TOperation::Memory, {}, {});
        expected.Set(TFactRow::TotalPhysicalMemory, FormatMemorySize(memory->memory.ok, memory->memory.bytes));
        expected.Set(TFactRow::BootMode, BootTypeName(Take(TOperation::BootMode, {}, {})->mode));

        const TCall* browser = Take(TOperation::String, kInternetExplorerKey, u"Version");
        if (browser != nullptr && browser->text.empty()) {
            browser = Take(TOperation::String, kInternetExplorer32Key, u"Version");
        }
        if (browser == nullptr) {
            return;
        }
        expected.Set(TFactRow::BrowserVersion, browser->text);
        expected.Set(TFactRow::ComputerName, Take(TOperation::PcName, {}, {})->text);
    }

  private:
    // The next call, which must be `operation` on `valueName` under `keyPath`; null when it raised.
    const TCall* Take(TOperation operation, std::u16string_view keyPath, std::u16string_view valueName) {
        Require(callsTaken < calls_.size(), "the sequence makes every call of its steps");
        const TCall& call = calls_[callsTaken++];
        Require(call.operation == operation, "calls come in the fixed order");
        Require(call.root == kLocalMachine, "every read uses HKEY_LOCAL_MACHINE");
        Require(call.keyPath == keyPath && call.valueName == valueName, "each read names its own key and value");
        if (call.raised) {
            raised = call.raised;
            return nullptr;
        }
        return &call;
    }

    std::optional<std::u16string> CurrentVersion(std::u16string_view valueName) {
        const TCall* call = Take(TOperation::String, kCurrentVersionKey, valueName);
        return call != nullptr ? std::optional(TrimText(call->text)) : std::nullopt;
    }

    bool Fill(TFactRow row, const std::optional<std::u16string>& value) {
        if (value) {
            expected.Set(row, *value);
        }
        return value.has_value();
    }

    const std::vector<TCall>& calls_;
    const TDateLocale& locale_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TFuzzedSource source(input);
    TFactSheet sheet;
    std::optional<std::u16string> caught;
    try {
        CollectFacts(source, sheet, EnglishDateLocale());
    } catch (const ERegistryException& error) {
        caught = error.Message();
    }

    TModel model(source.calls, EnglishDateLocale());
    model.Run();
    Require(model.callsTaken == source.calls.size(), "no call after the sequence ends");
    Require(caught == model.raised, "the raised error comes out unchanged, and only then");
    for (std::size_t row = 0; row < kFactRowCount; ++row) {
        Require(sheet.Get(static_cast<TFactRow>(row)) == model.expected.Get(static_cast<TFactRow>(row)),
                "each row holds its value once reached and stays empty otherwise");
    }
    return 0;
}
