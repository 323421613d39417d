// fill_ntfs_volume VOLUME FOLDER: copies FOLDER's files and folders into the root of the NTFS volume in the file
// VOLUME (made by mkntfs), through libntfs-3g: no mount, no root, no FUSE. For the disk images the tests make.
// libntfs-3g's headers take these from its own build's configuration: included first.
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A C library whose headers do not say so.
extern "C" {
#include <ntfs-3g/types.h>

#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>
}

// libntfs-3g's support.h defines these as macros.
#undef min
#undef max

namespace fs = std::filesystem;

namespace {

bool Fail(const std::string& what) {
    std::perror(what.c_str());
    return false;
}

bool WriteData(ntfs_inode* file, const fs::path& from) {
    std::ifstream in(from, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ntfs_attr* data = ntfs_attr_open(file, AT_DATA, AT_UNNAMED, 0);
    if (data == nullptr) {
        return Fail(from.string() + ": cannot open the data attribute");
    }
    const s64 written = ntfs_attr_pwrite(data, 0, static_cast<s64>(bytes.size()), bytes.data());
    ntfs_attr_close(data);
    return written == static_cast<s64>(bytes.size()) || Fail(from.string() + ": cannot write");
}

bool CopyInto(ntfs_inode* folder, const fs::path& from) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        ntfschar* name = nullptr;
        const int length = ntfs_mbstoucs(entry.path().filename().c_str(), &name);
        if (length < 0) {
            return Fail(entry.path().string() + ": cannot convert the name");
        }
        const bool isFolder = entry.is_directory();
        ntfs_inode* made =
            ntfs_create(folder, const_cpu_to_le32(0), name, static_cast<u8>(length), isFolder ? S_IFDIR : S_IFREG);
        std::free(name);
        if (made == nullptr) {
            return Fail(entry.path().string() + ": cannot create");
        }
        const bool copied = isFolder ? CopyInto(made, entry.path()) : WriteData(made, entry.path());
        if (ntfs_inode_close_in_dir(made, folder) != 0 || !copied) {
            return Fail(entry.path().string() + ": cannot complete");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: fill_ntfs_volume VOLUME FOLDER\n", stderr);
        return 3;
    }
    ntfs_volume* volume = ntfs_mount(argv[1], NTFS_MNT_NONE);
    if (volume == nullptr) {
        Fail(std::string(argv[1]) + ": cannot open as NTFS");
        return 1;
    }
    ntfs_inode* root = ntfs_inode_open(volume, FILE_root);
    const bool copied = root != nullptr && CopyInto(root, argv[2]);
    if (root != nullptr) {
        ntfs_inode_close(root);
    }
    const bool closed = ntfs_umount(volume, FALSE) == 0;
    return copied && closed ? 0 : 1;
}
