#pragma once

// One environment variable of the process, as a single value or as a
// ':'-separated list. No value is cached: every call reads or writes the
// process environment.

#include "core/stringops.h"

#include <string>
#include <vector>

class EnvironmentHandling
{
public:
    enum EnvVarType : int { Plain = 0, List = 1 };

    EnvironmentHandling(const std::string &name, EnvVarType type);

    // Current value; empty when unset.
    std::string get() const;
    // Current value cut at every ':' (empty pieces dropped), whatever the type.
    std::vector<std::string> getVector() const;
    // Replaces the value; false when the environment could not be changed.
    bool set(const std::string &value);
    // Joins the elements (with ':' for a List, nothing for Plain) and sets them.
    bool set(const std::vector<std::string> &values);
    // Adds an element at the end / the front; false for an empty element
    // (after separator clean-up) or when the environment could not be changed.
    bool append(const std::string &value);
    bool prepend(const std::string &value);

    // For a List: drops one leading and one trailing ':' (":" alone becomes
    // empty). A Plain variable's text is returned unchanged.
    std::string _p_stripSeparators(const std::string &text) const;

private:
    bool isSet() const;
    bool addElement(const std::string &value, bool atFront);

    std::string m_name;
    EnvVarType m_type;
};
