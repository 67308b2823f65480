#pragma once

#include "recordlocker.h"

#include "db/errors.h"

#include <QLocale>

#include <optional>

// The time as the locale writes it: short date, a blank, long time.
QString lockTimeText(const QDateTime &time, const QLocale &locale);

// The error for a lock that was refused. Without a holder (it let go before
// its row could be read) the error carries the bare refusal message. The
// time locked is written as the program shows moments, or in the locale given.
EQvDBLockError lockRefusedError(const std::optional<LockHolder> &holder);
EQvDBLockError lockRefusedError(const std::optional<LockHolder> &holder, const QLocale &locale);
