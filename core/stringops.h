#pragma once

#include <string>
#include <vector>

class StringOps
{
public:
    StringOps() = delete;

    // Appends every non-empty piece of `text` between occurrences of
    // `delimiter` to `pieces` (which is not cleared) and returns `pieces`.
    static std::vector<std::string> &split(const std::string &text, char delimiter,
                                           std::vector<std::string> &pieces);
};
