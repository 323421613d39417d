#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "brennow_error.h"
#include "unique_file.h"

// A list of installations that cannot be read: missing, unreadable, or not a list of paths. what() names the
// list (and the line) and what is wrong.
class EListError : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};

// The paths given on the command line, then those read from a list (--from), one at a time: one path a line,
// blank lines skipped, CR LF line ends taken. A line with a NUL byte or longer than any path is refused.
class TPathList {
  public:
    // `list`: a file name, "-" for standard input, or nothing. Raises EListError when the file cannot be opened.
    TPathList(std::vector<std::string> paths, const std::optional<std::string>& list);

    // How many there are, when that is known before they are read (no list).
    std::optional<std::size_t> Total() const;

    // The next path; nothing after the last. Raises EListError for a line that holds no path or a failed read.
    std::optional<std::string> Next();

  private:
    std::string LineName() const;

    std::vector<std::string> paths_;
    std::string listName_;  // empty without a list (an empty list name is refused on the command line)
    std::size_t next_ = 0;
    TUniqueFile file_;
    std::FILE* lines_ = nullptr;
    std::size_t lineNumber_ = 0;
};
