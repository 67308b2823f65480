#pragma once

namespace jl::admin::demo {

struct DemoJail;

// Gives the newest activity entry of each dorm a spoken note, so a newcomer
// can play one at once. The notes are generated murmurs, nobody's voice.
void writeAudioNotes(DemoJail &jail);

} // namespace jl::admin::demo
