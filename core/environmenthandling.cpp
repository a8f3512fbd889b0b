#include "core/environmenthandling.h"

#include <cstdlib>

EnvironmentHandling::EnvironmentHandling(const std::string &name, EnvVarType type)
    : m_name(name)
    , m_type(type)
{
}

bool EnvironmentHandling::isSet() const
{
    return std::getenv(m_name.c_str()) != nullptr;
}

std::string EnvironmentHandling::get() const
{
    const char *value = std::getenv(m_name.c_str());
    return value ? std::string(value) : std::string();
}

std::vector<std::string> EnvironmentHandling::getVector() const
{
    std::vector<std::string> pieces;
    StringOps::split(get(), ':', pieces);
    return pieces;
}

bool EnvironmentHandling::set(const std::string &value)
{
    // setenv refuses an empty name or one holding '=', and fails without memory.
    return ::setenv(m_name.c_str(), value.c_str(), 1) == 0;
}

bool EnvironmentHandling::set(const std::vector<std::string> &values)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && m_type == List)
            joined += ':';
        joined += values[i];
    }
    return set(joined);
}

std::string EnvironmentHandling::_p_stripSeparators(const std::string &text) const
{
    if (m_type != List)
        return text;
    if (text == ":")
        return std::string();
    std::string result = text;
    if (result.size() > 1 && result.front() == ':')
        result.erase(0, 1);
    if (result.size() > 1 && result.back() == ':')
        result.pop_back();
    return result;
}

bool EnvironmentHandling::addElement(const std::string &value, bool atFront)
{
    // An unset variable simply takes the element as it is.
    if (!isSet())
        return set(value);
    const std::string element = _p_stripSeparators(value);
    if (element.empty())
        return false;
    const std::string currentValue = _p_stripSeparators(get());
    return set(atFront ? element + ":" + currentValue : currentValue + ":" + element);
}

bool EnvironmentHandling::append(const std::string &value)
{
    return addElement(value, false);
}

bool EnvironmentHandling::prepend(const std::string &value)
{
    return addElement(value, true);
}
