#pragma once

#include <exception>
#include <string>
#include <utility>

// The error a registry read raises. It carries the one message text the user sees; the fact sequence lets
// it pass unchanged and the window shows it.
class ERegistryException : public std::exception {
public:
    explicit ERegistryException(std::u16string message) : message_(std::move(message)) {}

    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return "ERegistryException"; }

private:
    std::u16string message_;
};
