#include "core/toolidentity.h"

#include <cstdio>

int main()
{
    std::printf("**** Started Zorvane %s, version %s (Build: %s %s) ****\n", zv::tool::shortName(),
                zv::tool::version(), zv::tool::buildDate(), zv::tool::buildTime());
    return 0;
}
