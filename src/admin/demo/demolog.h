#pragma once

#include "demogenerator.h"

namespace jl::admin::demo {

struct DemoJail;

// Watches on inmates and the log entries of all three logs with their links
// to inmates, spread over the time before the clock; needs the population.
void writeLog(DemoJail &jail, const DemoSize &size);

} // namespace jl::admin::demo
