// Holds one row lock from a separate process for the lock tests.
//
//   lockholder <lockFolder> <database> <table> <uniqueKey> [<userName>]
//
// Prints "LOCKED" once the lock is held, then keeps it until a line arrives on
// standard input or input closes, prints "RELEASED" and exits 0. A refused lock
// prints "REFUSED" and the holder's user name, and exits 3.

#include "db/errors.h"
#include "db/backends/sqlite/filerecordlocker.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || args.size() > 6) {
        std::fprintf(stderr, "usage: lockholder <lockFolder> <database> <table> <uniqueKey> "
                             "[<userName>]\n");
        return 2;
    }

    LockHolder holder = localLockHolder(args.at(2), args.at(3), args.at(4));
    if (args.size() == 6)
        holder.userName = args.at(5);

    try {
        FileRecordLocker locker(args.at(1));
        std::unique_ptr<RecordLock> lock = locker.acquire(holder);
        std::printf("LOCKED\n");
        std::fflush(stdout);

        std::string line;
        std::getline(std::cin, line);
        lock.reset();
        std::printf("RELEASED\n");
        std::fflush(stdout);
        return 0;
    } catch (const EQvDBLockError &error) {
        std::printf("REFUSED\n%s\n", qPrintable(error.UserName));
        std::fflush(stdout);
        return 3;
    } catch (const EQvError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
