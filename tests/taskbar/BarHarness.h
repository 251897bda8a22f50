// The bar fixture lives with the fakes; kept here for includes of this path.
#pragma once

#include "fakes/BarHarness.h"
