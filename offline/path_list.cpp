#include "path_list.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// A line that holds a path: no longer than the longest path the system takes, with a CR after it.
constexpr std::size_t kListLineLimit = PATH_MAX;

}  // namespace

TPathList::TPathList(std::vector<std::string> paths, const std::optional<std::string>& list)
    : paths_(std::move(paths)), listName_(list == "-" ? "standard input" : list.value_or("")) {
    if (!list) {
        return;
    }
    if (*list == "-") {
        lines_ = stdin;
        return;
    }
    file_.reset(std::fopen(list->c_str(), "re"));
    if (!file_) {
        throw EListError(*list + ": cannot read the list of installations: " + std::strerror(errno));
    }
    lines_ = file_.get();
}

std::optional<std::size_t> TPathList::Total() const {
    return listName_.empty() ? std::optional<std::size_t>(paths_.size()) : std::nullopt;
}

std::optional<std::string> TPathList::Next() {
    if (next_ < paths_.size()) {
        return paths_[next_++];
    }
    while (lines_) {
        std::string line;
        ++lineNumber_;
        int c;
        while ((c = getc_unlocked(lines_)) != EOF && c != '\n') {
            // Not a list of paths (a binary file, or find -print0's output): refused rather than read as
            // paths cut at their first NUL, or held whole however large.
            if (c == '\0') {
                throw EListError(LineName() + " holds a NUL byte: not a path (one path a line)");
            }
            if (line.size() == kListLineLimit) {
                throw EListError(LineName() + " is longer than " + std::to_string(kListLineLimit) +
                                 " bytes: not a path");
            }
            line.push_back(static_cast<char>(c));
        }
        if (c == EOF) {
            if (std::ferror(lines_)) {
                throw EListError(listName_ + ": cannot read the list of installations: " + std::strerror(errno));
            }
            lines_ = nullptr;
        }
        // Lists written on Windows end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            return line;
        }
    }
    return std::nullopt;
}

std::string TPathList::LineName() const {
    return listName_ + ": line " + std::to_string(lineNumber_);
}
