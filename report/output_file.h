#pragma once

#include <string>
#include <string_view>

// Writes a whole file or nothing: the bytes go to a new temporary file in the target's folder, are flushed to
// the disk, and the temporary file is then renamed over the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING
// and MOVEFILE_WRITE_THROUGH). Readers of the target, and other writers of it at the same moment, see the old
// file or one new one whole, never a part. On failure the temporary file is removed. A device (a name Windows keeps
// for one, such as NUL or CON, or a path in the device namespace "\\.\", such as a named pipe) is written to
// directly; a folder is refused at once.
// Raises EOutputError saying what went wrong (UTF-8, naming the file).
void WriteFileWhole(std::u16string_view path, std::string_view bytes);

// The form of a full path that the file functions take beyond MAX_PATH: "\\?\C:\..." and "\\?\UNC\server\...";
// a path already in a device form is kept.
std::u16string ExtendedLengthPath(std::u16string_view fullPath);
