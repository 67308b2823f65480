#pragma once

#include <QDateTime>

#include <functional>

// The server's current time, as GETDATE() and friends see it. Tests inject one.
using ServerClock = std::function<QDateTime()>;
