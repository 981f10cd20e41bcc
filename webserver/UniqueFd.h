#pragma once

// Moved to the platform folder, where the catalog can use it too.
#include "platform/UniqueFd.h"
