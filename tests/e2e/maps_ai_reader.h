// The page body of a written .ai file read back (ai_read::read_page); kept for the e2e tests
// that include it by this name.
#pragma once

#include "tests/common/ai_page.h"
