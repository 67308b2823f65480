#pragma once

namespace jl::admin::demo {

struct DemoJail;

// The agency, shared settings, facilities with their dorms and cells, the
// code tables, the officers with their users and rights.
void writeConfiguration(DemoJail &jail);

} // namespace jl::admin::demo
