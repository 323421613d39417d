#pragma once

#include <cstdio>
#include <memory>

// A C stream owned by one scope: closed once, on every path.
struct TFileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using TUniqueFile = std::unique_ptr<std::FILE, TFileCloser>;
