/*
 * Hands out identity strings as literals, valid for the whole run; the defaults apply only where
 * the build defines no macro.
 */
#include "core/toolidentity.h"

#ifndef ZV_TOOL_NAME
#define ZV_TOOL_NAME "zvPlayerKestrand"
#endif
#ifndef ZV_TOOL_SHORT_NAME
#define ZV_TOOL_SHORT_NAME "PlayerKestrand"
#endif
#ifndef ZV_TOOL_VERSION
#define ZV_TOOL_VERSION "11.5.3"
#endif

namespace zv {
namespace tool {

const char *name() { return ZV_TOOL_NAME; }
const char *shortName() { return ZV_TOOL_SHORT_NAME; }
const char *version() { return ZV_TOOL_VERSION; }
// Changes only when this file is recompiled.
const char *buildDate() { return __DATE__; }
const char *buildTime() { return __TIME__; }

} // namespace tool
} // namespace zv
