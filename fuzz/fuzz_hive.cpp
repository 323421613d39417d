// The hive path: any bytes as a hive file, read through hivex by the offline source and the whole
// collection. Whatever the bytes, the outcome is the facts, one of the two registry errors, or a hive
// error naming the file; the file is never written to; and the rows keep their shapes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fact_sheet.h"
#include "fuzz_check.h"
#include "hive_fact_source.h"
#include "hive_file.h"
#include "product_key.h"
#include "registry_error.h"
#include "value_formatting.h"

namespace {

// The input as a file that lives in memory only; hivex opens it by name like any hive.
class TMemoryFile {
  public:
    TMemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("hive", 0)) {
        Require(fd_ >= 0, "a memory file can be made");
        Require(write(fd_, data, size) == static_cast<ssize_t>(size), "the input is written whole");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    ~TMemoryFile() { close(fd_); }

    const std::string& Path() const { return path_; }
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)));
        Require(pread(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read back");
        return bytes;
    }

  private:
    int fd_;
    std::string path_;
};

bool IsRegistryMessage(const std::u16string& message) {
    return (message.starts_with(u"Invalid data type for '") || message.starts_with(u"Failed to get data for '")) &&
           message.ends_with(u"'");
}

// Reads the facts from the file as SOFTWARE, with `system` as SYSTEM (none when empty).
void ReadAll(const TMemoryFile& file, const std::string& system) {
    TFactSheet sheet;
    bool complete = false;
    try {
        THiveFactSource source(file.Path(), system);
        for (const std::string& warning : source.Warnings()) {
            Require(warning.starts_with(file.Path() + ": "), "a warning names the hive");
        }
        CollectFacts(source, sheet, EnglishDateLocale());
        source.ReadProcessorArchitecture();
        const std::vector<std::uint8_t> productId = source.ReadDigitalProductId();
        if (HasWindows8KeyLayout(productId)) {
            Require(DecodeWindows8ProductKey(productId).size() == 29, "a flagged key decodes to 29 characters");
        }
        complete = true;
    } catch (const ERegistryException& error) {
        Require(IsRegistryMessage(error.Message()), "a registry error carries one of the two messages");
    } catch (const EHiveError& error) {
        Require(std::string(error.what()).starts_with(file.Path() + ": "), "a hive error names the file");
    }
    if (complete) {
        Require(sheet.Get(TFactRow::SystemType) == kSystemTypeText, "the system type is the fixed text");
        const std::size_t keyLength = sheet.Get(TFactRow::ProductKey).size();
        Require(keyLength == 0 || keyLength == 29, "the key is empty or 29 characters");
        Require(!sheet.Get(TFactRow::InstallationDate).empty(), "the date always has a text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TMemoryFile file(data, size);
    // The file as SOFTWARE alone, then as SYSTEM too, so that the control-set reads run on it as well (a
    // seed holding both kinds' keys gets past both checks).
    ReadAll(file, "");
    ReadAll(file, file.Path());
    const std::vector<std::uint8_t> after = file.Bytes();
    Require(after.size() == size && std::equal(after.begin(), after.end(), data), "the hive is never written");
    return 0;
}
