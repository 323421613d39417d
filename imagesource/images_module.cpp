/*
 * Gives ReadImageInstallations a C name, so the loaded module can be looked up by
 * kImagesEntryPoint.
 */
#include "images_module.h"

extern "C" void BrennowReadImageInstallations(const std::string& path,
                                              const std::function<void(const TImageInstallation&)>& each,
                                              std::uint64_t hiveLimit) {
    ReadImageInstallations(path, each, hiveLimit);
}
