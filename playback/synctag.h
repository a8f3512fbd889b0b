#pragma once
// SyncTag lives beside the other tag kinds.
#include "playback/livetag.h"
