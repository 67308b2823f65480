#pragma once

#include <QString>

// Record numbers: agency abbreviation (1 to 4 characters, no digits), two-digit
// year, three-letter number type and an optional sequence, e.g. ABC26JLG000012.

QString RecordNumberPrefix(const QString &text);
// -1: not a record number; 0: one without a sequence; otherwise the 1-based
// position where the sequence starts.
int RecordNumberSequenceStart(const QString &text);
bool IsRecordNumber(const QString &text);
QString RecordNumberSequence(const QString &text);

struct RecordNumberParts
{
    QString prefix;
    QString year;
    QString type;
    QString sequence;
};

// False (and parts cleared) when text is not a record number.
bool SplitRecordNumber(const QString &text, RecordNumberParts &parts);
// Upper-cases a record number and pads its sequence to six characters;
// any other text comes back unchanged.
QString NormalizeRecordNumber(const QString &text);
