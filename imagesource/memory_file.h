#pragma once

#include <cstddef>
#include <string>

// An anonymous file in memory (memfd_create), which a library that opens files by name opens through
// Path() (/proc/self/fd/N) while this object lives. Closed once, when it goes.
class TMemoryFile {
  public:
    // Raises EImageError when the system gives no such file.
    TMemoryFile();
    TMemoryFile(TMemoryFile&& other) noexcept;
    TMemoryFile& operator=(TMemoryFile&& other) noexcept;
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    ~TMemoryFile();

    // Adds `size` bytes at the end; raises EImageError when they cannot be written (no memory).
    void Append(const char* data, std::size_t size);
    std::string Path() const;

  private:
    int fd_ = -1;
};
