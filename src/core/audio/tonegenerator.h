#pragma once

#include "wavenote.h"

#include <QByteArray>

// Generated sound for the demo and the tests: never a recording of anyone.

// A steady sine tone, `from` milliseconds into it so pieces join without a click.
QByteArray TonePcm(qint64 fromMs, qint64 ms, double hertz, double loudness = 0.5,
                   const TPcmFormat &format = kNoteFormat);

// Something that sounds like a murmured sentence: a gliding pitch with its
// harmonics, in syllables and pauses. The same seed gives the same sound.
QByteArray SpeechLikePcm(qint64 ms, unsigned seed, const TPcmFormat &format = kNoteFormat);
