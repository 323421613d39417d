#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hive_file.h"
#include "registry_value_cases.h"

// Test hives, made from nothing: the smallest valid empty hive, written here, then filled through hivex's
// own write calls. Used by the tests and by the fuzz target's seeds.

// Writes an empty hive to `path`: the 4096-byte base block and one 4096-byte bin holding the root key and
// its security cell.
void WriteEmptyHive(const std::string& path);

// Builds a hive at `path` value by value; the file holds them once Commit() returns.
class THiveBuilder {
  public:
    explicit THiveBuilder(std::string path);

    // Sets a value of any type number with raw bytes in the key at `keyPath` (backslash-separated, from the
    // hive's root), making the keys that are missing.
    THiveBuilder& Set(std::string_view keyPath, const std::string& valueName, std::uint32_t type,
                      const std::vector<std::uint8_t>& data);
    THiveBuilder& AddKey(std::string_view keyPath);
    void Commit();

  private:
    hive_node_h Key(std::string_view keyPath);

    std::string path_;
    THive hive_;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempFolder {
  public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Hostile hives, made by changing a written one's bytes where hivex cannot be asked to write them.

// Adds to the key at `parentKeyPath` a subkey named "A" and an unpaired surrogate (U+D800), stored as UTF-16:
// legal in the registry, but a name hivex cannot convert. It sorts before the names the tools look up, so a
// lookup that walks the siblings meets it first.
void BreakSiblingKeyName(const std::string& hivePath, std::string_view parentKeyPath);
// The same for a value of the key at `keyPath`.
void BreakSiblingValueName(const std::string& hivePath, std::string_view keyPath);
// Where a renamed key or value is listed among its siblings.
enum class TListed { InPlace, First };
// Gives the key at `keyPath` the stored name `storedName`, of the same length as its name: one hivex cannot be
// asked to write, holding a NUL, or one a sibling already has in another case. The name stays Latin-1.
void RenameKey(const std::string& hivePath, std::string_view keyPath, std::string_view storedName, TListed listed);
// The same for the value `valueName` of the key at `keyPath`.
void RenameValue(const std::string& hivePath, std::string_view keyPath, std::string_view valueName,
                 std::string_view storedName, TListed listed);
// Sets the base block's primary and secondary sequence numbers (and its checksum, which hivex checks).
void SetSequenceNumbers(const std::string& hivePath, std::uint32_t primary, std::uint32_t secondary);

std::vector<std::uint8_t> FileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A REG_SZ's bytes: UTF-16LE with its terminating NUL (a REG_DWORD's: DwordBytes).
std::vector<std::uint8_t> StringData(std::u16string_view text);
