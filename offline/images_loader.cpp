/*
 * Reads disk images through a shared module that is opened at run time from the program's own
 * folder, so the image libraries are loaded only when an image is met. ProgramFolder finds that
 * folder, TImagesModule opens the module and looks up its entry point, and ReadDiskImage either
 * hands the path and callback to that entry point or gives the callback one failure carrying the
 * reason the module cannot be used.
 */
#include "images_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <memory>

#include "images_module.h"

namespace {

struct TModuleCloser {
    void operator()(void* module) const noexcept { dlclose(module); }
};
using TModule = std::unique_ptr<void, TModuleCloser>;

// The folder of this program's file.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    // readlink writes no terminating null and returns -1 on failure, so the returned length trims
    // the buffer, and an empty or slash-less result gives ".".
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The module, loaded once for the run, and its entry point; nothing, and why in `problem`, when it cannot be used.
struct TImagesModule {
    TModule module;
    TReadImageInstallations read = nullptr;
    std::string problem;

    TImagesModule() {
        const std::string path = ProgramFolder() + "/" + BRENNOW_IMAGES_MODULE;
        module.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (module) {
            read = reinterpret_cast<TReadImageInstallations>(dlsym(module.get(), kImagesEntryPoint));
        }
        if (read == nullptr) {
            // dlerror holds the reason dlopen or dlsym failed; when it holds none, the message
            // names the module's path instead.
            const char* why = dlerror();
            problem = "cannot read disk images: " + std::string(why != nullptr ? why : path + ": no entry point");
        }
    }
};

}  // namespace

void ReadDiskImage(const std::string& path, const std::function<void(const TImageInstallation&)>& each) {
    // Built on the first call only, so the module is opened at most once per run and never when no
    // image is read; a failed load is kept too and reported again on every later call.
    static const TImagesModule images;
    if (images.read == nullptr) {
        TImageInstallation failure;
        failure.source = path;
        failure.error = path + ": " + images.problem;
        each(failure);
        return;
    }
    images.read(path, each, kImageHiveLimit);
}
