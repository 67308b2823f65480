#pragma once

#include <QByteArray>

namespace jl::admin::demo {

// The demo's watch warning sound: two short beeps, as the bytes of a WAVE
// file (PCM, 16-bit, mono, 22,050 Hz).
QByteArray warningSoundWave();

} // namespace jl::admin::demo
