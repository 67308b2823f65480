#pragma once

#include <string>

namespace jl::admin::demo {

struct DemoJail;
struct Entry;

// The narrative of an entry, written from its log code's templates with the
// entry's inmate, cell, dorm and head count.
std::string narrate(DemoJail &jail, const Entry &entry);

} // namespace jl::admin::demo
