#pragma once

#include "brennow_error.h"

// A disk image, or a volume in it, that cannot be read: what() names it and says what is wrong, in one line.
class EImageError : public EBrennowError {
  public:
    using EBrennowError::EBrennowError;
};
