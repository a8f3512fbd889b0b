#pragma once
// SpotTag lives beside the other tag kinds.
#include "playback/livetag.h"
