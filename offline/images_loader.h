#pragma once

#include <functional>
#include <string>

#include "image_installations.h"

// The installations of the disk image at `path` (ReadImageInstallations), read through the module
// brennow-offline-images, which is loaded on first use from its place beside the tool (BRENNOW_IMAGES_MODULE,
// relative to the tool's folder, the same in the build tree and installed): a run that meets no image loads none of
// the image libraries. When the module cannot be loaded, `each` gets one failure saying why.
void ReadDiskImage(const std::string& path, const std::function<void(const TImageInstallation&)>& each);
