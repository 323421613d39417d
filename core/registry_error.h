#pragma once

#include "message_exception.h"

// The error a registry read raises. The fact sequence lets it pass unchanged and the window shows it.
class ERegistryException : public EMessageException {
  public:
    using EMessageException::EMessageException;
    const char* what() const noexcept override { return "ERegistryException"; }
};
