#pragma once

#include <exception>
#include <string>
#include <utility>

// An error whose one message text is what the user sees in the error box.
class EMessageException : public std::exception {
  public:
    explicit EMessageException(std::u16string message) : message_(std::move(message)) {}

    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return "EMessageException"; }

  private:
    std::u16string message_;
};
