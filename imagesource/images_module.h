#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image_installations.h"

// The image libraries (the Sleuth Kit and the format libraries under it) come with much to load; brennow-offline
// loads them, in the module brennow-offline-images, only when it meets a disk image. The module's one entry point,
// looked up by this name: ReadImageInstallations.
inline constexpr char kImagesEntryPoint[] = "BrennowReadImageInstallations";

extern "C" void BrennowReadImageInstallations(const std::string& path,
                                              const std::function<void(const TImageInstallation&)>& each,
                                              std::uint64_t hiveLimit);
using TReadImageInstallations = decltype(&BrennowReadImageInstallations);
