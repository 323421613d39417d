#pragma once

#include <string>

// Telling a disk image from a folder or a hive file, without the image libraries (brennow-offline loads them only
// when it meets an image).

// Whether `path` is read as a disk image rather than as a folder or a hive file: a block device, or a regular
// file that does not start as a registry hive does ("regf"). Decided by content, never by the name. False for a
// path that cannot be examined (the folder code then says why).
bool IsDiskImage(const std::string& path);

// `path` opened for reading only, without touching its access time where the system allows that (the file's
// owner, or root); -1 (errno set) when it cannot be opened.
int OpenReadOnly(const std::string& path);

// A file descriptor owned by one scope.
class TFileDescriptor {
  public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor();
    int Get() const { return fd_; }

  private:
    int fd_;
};
