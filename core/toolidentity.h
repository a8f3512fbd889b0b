#pragma once

// The identity of the tool this runtime is built into, fixed at build time
// (CMake's ZV_TOOL_NAME, ZV_TOOL_SHORT_NAME and ZV_TOOL_VERSION) and shared by
// every library: bus name, heartbeats, configuration module, banner, version.
namespace zv {
namespace tool {

// Full tool name, e.g. "zvPlayerKestrand".
const char *name();
// Short name without the "zv" prefix, e.g. "PlayerKestrand" (configuration module).
const char *shortName();
// Version text, e.g. "11.5.3".
const char *version();
// Build date as the compiler gives it ("Mmm dd yyyy").
const char *buildDate();
// Build time as the compiler gives it ("hh:mm:ss").
const char *buildTime();

} // namespace tool
} // namespace zv
