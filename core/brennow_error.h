#pragma once

#include <exception>
#include <string>
#include <utility>

// The base of the errors the programs raise: what() is the one message line the user sees, in UTF-8. Readers
// raise them; each front end turns them into its one line and an exit status. Not std::runtime_error, whose
// strings would be linked into the Windows programs for this alone.
class EBrennowError : public std::exception {
  public:
    explicit EBrennowError(std::string message) : message_(std::move(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// A tool's output could not be written; what() says where and why.
class EOutputError : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};
