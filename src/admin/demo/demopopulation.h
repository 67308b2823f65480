#pragma once

namespace jl::admin::demo {

struct DemoJail;

// The inmates: people of the master name index with aliases and street names,
// their current bookings and the bookings of the released.
void writePopulation(DemoJail &jail, int inmates);

// An inmate housed in the dorm at that moment, current or released; -1 when
// there is none.
int inmateAt(DemoJail &jail, int dorm, double when);

} // namespace jl::admin::demo
