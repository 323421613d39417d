#pragma once

#include <string>

#include "tsk_handles.h"

// The image at `path` opened read-only, its format told by the format libraries' own signature checks: E01 (libewf),
// VHD and VHDX (libvhdi), VMDK (libvmdk) through the Sleuth Kit, which finds the other segments of a set; QCOW
// through libqcow, handed to the Sleuth Kit; anything else as raw (a single file, a split set named by its first
// segment, a block device). Raises EImageError naming the path when it cannot be opened so.
TTskImage OpenDiskImage(const std::string& path);
