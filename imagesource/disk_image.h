#pragma once

#include <string>

#include "tsk_handles.h"

// Whether `path` is read as a disk image rather than as a folder or a hive file: a block device, or a regular
// file that does not start as a registry hive does ("regf"). Decided by content, never by the name. False for a
// path that cannot be examined (the folder code then says why).
bool IsDiskImage(const std::string& path);

// The image at `path` opened read-only: QCOW through libqcow; raw (a single file, a split set named from its first
// segment, a block device), E01, VMDK, VHD and VHDX through the Sleuth Kit's own detection, which finds the other
// segments of a set. Raises EImageError naming the path when no format takes it.
TTskImage OpenDiskImage(const std::string& path);
