#pragma once

#include "recordlocker.h"

#include "db/errors.h"

#include <QLocale>

#include <optional>

// The time as the workstation shows it: short date, a blank, long time.
QString lockTimeText(const QDateTime &time, const QLocale &locale = QLocale::system());

// The error for a lock that was refused. Without a holder (it let go before
// its row could be read) the error carries the bare refusal message.
EQvDBLockError lockRefusedError(const std::optional<LockHolder> &holder,
                                const QLocale &locale = QLocale::system());
