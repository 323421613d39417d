#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

// brennow-offline run as a user runs it, for the tool's tests.

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string FileText(const std::string& path);

// Runs the tool with `input` on its standard input; with `addressSpace`, under that limit of memory.
TRun RunTool(const std::vector<std::string>& arguments, const std::string& input = {}, rlim_t addressSpace = 0);
