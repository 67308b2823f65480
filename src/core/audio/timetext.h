#pragma once

#include <QString>

// How a note's position or length is written.
enum class TTimeTextForm {
    Automatic,  // h:mm:ss.hh, m:ss.hh or s.hh, as long as it needs to be
    Seconds     // s.hh
};

// The separators of the times shown; the process's come from its formats.
struct TTimeTextSeparators
{
    QString time = QStringLiteral(":");
    QString decimal = QStringLiteral(".");

    static TTimeTextSeparators ofProcess();
};

// Milliseconds as text; hundredths are cut, never rounded up past the end.
QString MillisecondsText(qint64 ms, TTimeTextForm form,
                         const TTimeTextSeparators &separators = TTimeTextSeparators::ofProcess());
