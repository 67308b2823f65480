#pragma once

#include "wavenote.h"

#include <QByteArray>

// Generated sound for the tests and checks: never a recording of anyone.

// A steady sine tone, `from` milliseconds into it so pieces join without a click.
QByteArray TonePcm(qint64 fromMs, qint64 ms, double hertz, double loudness = 0.5,
                   const TPcmFormat &format = kNoteFormat);

