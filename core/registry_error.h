#pragma once

#include <string>
#include <utility>

#include "message_exception.h"

// The error a registry read raises. The fact sequence lets it pass unchanged and the window shows it.
class ERegistryException : public EMessageException {
  public:
    // `where`: the file that holds the value (UTF-8), for a source that reads files; empty for the running
    // registry. It is not part of the message.
    explicit ERegistryException(std::u16string message, std::string where = {})
        : EMessageException(std::move(message)), where_(std::move(where)) {}

    const std::string& Where() const noexcept { return where_; }

  private:
    std::string where_;
};
