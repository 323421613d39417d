#pragma once

#include <string>
#include <utility>

#include "brennow_error.h"
#include "utf8_text.h"

// An error whose one message text is what the user sees in the window's error box (Message(), UTF-16); what()
// holds the same text in UTF-8.
class EMessageException : public EBrennowError {
  public:
    explicit EMessageException(std::u16string message)
        : EBrennowError(Utf8FromUtf16(message)), message_(std::move(message)) {}

    const std::u16string& Message() const noexcept { return message_; }

  private:
    std::u16string message_;
};
