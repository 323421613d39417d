#include "disk_image.h"

#include <libewf.h>
#include <libqcow.h>
#include <libvhdi.h>
#include <libvmdk.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "image_error.h"
#include "image_kind.h"

namespace {

// A library's error text as one line: line ends as spaces, none at the end.
std::string OneLine(std::string text) {
    for (char& c : text) {
        c = c == '\n' || c == '\r' ? ' ' : c;
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// libqcow's error as one line, freed.
std::string TakeQcowError(libqcow_error_t*& error) {
    std::array<char, 512> text{};
    if (error == nullptr || libqcow_error_sprint(error, text.data(), text.size()) < 0) {
        text[0] = '\0';
    }
    libqcow_error_free(&error);
    return OneLine(text.data());
}

// A QCOW file as the Sleuth Kit's external image: TSK hands the callbacks back this object's first member.
struct TQcowImage {
    TSK_IMG_INFO info;
    libqcow_file_t* file = nullptr;

    ~TQcowImage() {
        if (file != nullptr) {
            libqcow_file_close(file, nullptr);
            libqcow_file_free(&file, nullptr);
        }
    }
};

TQcowImage* QcowOf(TSK_IMG_INFO* info) {
    return reinterpret_cast<TQcowImage*>(info);
}

ssize_t ReadQcow(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, size_t length) {
    libqcow_error_t* error = nullptr;
    const ssize_t read = libqcow_file_read_buffer_at_offset(QcowOf(info)->file, buffer, length, offset, &error);
    if (read < 0) {
        tsk_error_reset();
        tsk_error_set_errno(TSK_ERR_IMG_READ);
        tsk_error_set_errstr("%s", TakeQcowError(error).c_str());
    }
    return read;
}

void CloseQcow(TSK_IMG_INFO* info) {
    delete QcowOf(info);
}

void DescribeQcow(TSK_IMG_INFO*, FILE* out) {
    std::fputs("QCOW image (libqcow)\n", out);
}

TTskImage OpenQcow(const std::string& path) {
    static_assert(std::is_standard_layout_v<TQcowImage>);
    auto image = std::make_unique<TQcowImage>();
    libqcow_error_t* error = nullptr;
    size64_t size = 0;
    if (libqcow_file_initialize(&image->file, &error) != 1 ||
        libqcow_file_open(image->file, path.c_str(), LIBQCOW_OPEN_READ, &error) != 1 ||
        libqcow_file_get_media_size(image->file, &size, &error) != 1) {
        throw EImageError(path + ": cannot open as a QCOW image: " + TakeQcowError(error));
    }
    tsk_error_reset();
    TTskImage opened(
        tsk_img_open_external(&image->info, static_cast<TSK_OFF_T>(size), 0, ReadQcow, CloseQcow, DescribeQcow));
    if (!opened) {
        throw EImageError(WithTskReason(path + ": cannot open as a QCOW image"));
    }
    image.release();  // CloseQcow frees it now
    return opened;
}

// Whether a format library's own signature check takes the file (`check` and `free`: the library's).
template <typename TError, int (*check)(const char*, TError**), void (*free)(TError**)>
bool HasSignature(const char* path) {
    TError* error = nullptr;
    const int found = check(path, &error);
    free(&error);
    return found == 1;
}

// The formats told by their libraries' signature checks, in turn; the Sleuth Kit opens each but QCOW (its type
// TSK_IMG_TYPE_EXTERNAL here: opened through libqcow and handed to the Sleuth Kit).
struct TImageFormat {
    const char* name;
    bool (*hasSignature)(const char* path);
    TSK_IMG_TYPE_ENUM type;
};
constexpr TImageFormat kImageFormats[] = {
    {"an E01 image", HasSignature<libewf_error_t, libewf_check_file_signature, libewf_error_free>,
     TSK_IMG_TYPE_EWF_EWF},
    {"a VHD or VHDX image", HasSignature<libvhdi_error_t, libvhdi_check_file_signature, libvhdi_error_free>,
     TSK_IMG_TYPE_VHD_VHD},
    {"a VMDK image", HasSignature<libvmdk_error_t, libvmdk_check_file_signature, libvmdk_error_free>,
     TSK_IMG_TYPE_VMDK_VMDK},
    {"a QCOW image", HasSignature<libqcow_error_t, libqcow_check_file_signature, libqcow_error_free>,
     TSK_IMG_TYPE_EXTERNAL},
};

}  // namespace

std::string TakeTskError() {
    std::string line = tsk_error_get() != nullptr ? tsk_error_get() : "";
    tsk_error_reset();
    return OneLine(std::move(line));
}

std::string WithTskReason(std::string message) {
    const std::string reason = TakeTskError();
    return reason.empty() ? message : message + ": " + reason;
}

TTskImage OpenDiskImage(const std::string& path) {
    // Readable at all? The libraries' own messages for a file they cannot open are less plain.
    if (const TFileDescriptor file(OpenReadOnly(path)); file.Get() < 0) {
        throw EImageError(path + ": cannot open: " + std::strerror(errno));
    }
    const auto format = std::find_if(std::begin(kImageFormats), std::end(kImageFormats),
                                     [&](const TImageFormat& f) { return f.hasSignature(path.c_str()); });
    if (format != std::end(kImageFormats) && format->type == TSK_IMG_TYPE_EXTERNAL) {
        return OpenQcow(path);
    }
    // Raw when no format library knows the file: the Sleuth Kit's own detection is not used, as its failed tries
    // of the other formats leave memory behind.
    const TSK_IMG_TYPE_ENUM type = format != std::end(kImageFormats) ? format->type : TSK_IMG_TYPE_RAW;
    tsk_error_reset();
    TTskImage image(tsk_img_open_utf8_sing(path.c_str(), type, 0));
    if (!image) {
        throw EImageError(WithTskReason(path + ": cannot open as " +
                                        (format != std::end(kImageFormats) ? format->name : "a raw disk image")));
    }
    return image;
}
