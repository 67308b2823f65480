/*
 * Installs two SQL functions on an embedded connection: fnqv_EncryptPassword hashes a text, and
 * fnqv_CheckPassword tells whether a name and password would pass a login right now. Both turn an
 * EQvError into an SQL error carrying its message, so it does not propagate through the engine.
 * fnqv_CheckPassword reads Users through the connection the call runs on and takes its time from
 * the clock given at registration.
 */
#include "passwordfunctions.h"

#include "loginrecords.h"
#include "rawstatement.h"

#include "db/server/passwordcheck.h"
#include "db/server/passwordhash.h"

#include "db/errors.h"

#include <sqlite3.h>

namespace jl::server {

namespace {

// NULL reads as a null QString; the byte count is taken after the text call, so it is the length
// of that UTF-8 buffer.
QString stringOf(sqlite3_value *value)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return data ? QString::fromUtf8(data, sqlite3_value_bytes(value)) : QString();
}

void fnEncryptPassword(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL in gives NULL out, so hashing a null column leaves it null.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const QByteArray hash = hashPassword(stringOf(argv[0])).toLatin1();
        // SQLITE_TRANSIENT makes the engine copy the text, since hash goes away on return.
        sqlite3_result_text(ctx, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    } catch (const EQvError &e) {
        const QByteArray message = e.message().toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    }
}

// 1 when the password is the user's and the account is not locked; 0 otherwise.
void fnCheckPassword(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Either argument NULL answers 0 without touching the tables.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto *clock = static_cast<const ServerClock *>(sqlite3_user_data(ctx));
    const QDateTime now = (clock && *clock) ? (*clock)() : QDateTime::currentDateTime();
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString userName = stringOf(argv[0]).trimmed().toUpper();
    const QString password = stringOf(argv[1]);
    try {
        RawStatement q(db, "SELECT EncryptedPassword FROM Users WHERE UserName = ?1");
        q.bind(1, userName);
        const bool found = q.step();
        const QString stored = found ? q.text(0) : QString();
        const bool valid = checkLoginPassword(found ? &stored : nullptr, password);
        // Unlike loginProcedure, this counts no failure and writes no history; a locked account
        // answers 0 even with the right password.
        sqlite3_result_int(ctx, valid && !lockStateOf(db, userName, now).locked ? 1 : 0);
    } catch (const EQvError &e) {
        const QByteArray message = e.message().toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    }
}

// SQLITE_DIRECTONLY lets the functions run only from top-level SQL, not from triggers or views.
void define(sqlite3 *db, const char *name, int argc,
            void (*fn)(sqlite3_context *, int, sqlite3_value **), void *data)
{
    // Neither is deterministic: one salts afresh, the other reads tables.
    const int rc = sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                              data, fn, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw EDatabaseError(QStringLiteral("The server function %1 cannot be installed: %2")
                                 .arg(QString::fromLatin1(name),
                                      QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

} // namespace

void registerPasswordFunctions(sqlite3 *db, const ServerClock *clock)
{
    define(db, "fnqv_EncryptPassword", 1, fnEncryptPassword, nullptr);
    // The clock pointer becomes the function's user data, read on every fnqv_CheckPassword call;
    // nullptr means local time.
    define(db, "fnqv_CheckPassword", 2, fnCheckPassword, const_cast<ServerClock *>(clock));
}

} // namespace jl::server
