#pragma once

#include <tsk/libtsk.h>

#include <memory>
#include <string>

// The Sleuth Kit's objects, each owned by one scope and closed once, on every path.

template <auto Close>
struct TTskCloser {
    template <typename T>
    void operator()(T* object) const noexcept {
        Close(object);
    }
};

using TTskImage = std::unique_ptr<TSK_IMG_INFO, TTskCloser<tsk_img_close>>;
using TTskVolumeSystem = std::unique_ptr<TSK_VS_INFO, TTskCloser<tsk_vs_close>>;
using TTskFileSystem = std::unique_ptr<TSK_FS_INFO, TTskCloser<tsk_fs_close>>;
using TTskDirectory = std::unique_ptr<TSK_FS_DIR, TTskCloser<tsk_fs_dir_close>>;
using TTskFile = std::unique_ptr<TSK_FS_FILE, TTskCloser<tsk_fs_file_close>>;

// The Sleuth Kit's last error on this thread as one line (its messages may span several), then cleared; empty when
// it recorded none.
std::string TakeTskError();

// `message`, then ": " and the Sleuth Kit's last error when it recorded one (TakeTskError).
std::string WithTskReason(std::string message);
