/*
 * Splits text in one pass, appending to the caller's vector.
 */
#include "core/stringops.h"

std::vector<std::string> &StringOps::split(const std::string &text, char delimiter,
                                           std::vector<std::string> &pieces)
{
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        // After the last piece end is text.size(), so start passes it and the loop ends.
        start = end + 1;
    }
    return pieces;
}
