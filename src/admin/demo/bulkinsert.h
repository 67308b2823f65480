#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace jl::admin::demo {

// One prepared INSERT on the raw engine, bound value by value and stepped per
// row: the fast path for loading generated rows.
class BulkInsert
{
public:
    BulkInsert(sqlite3 *db, const std::string &table, const std::vector<std::string> &columns);
    ~BulkInsert();

    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    BulkInsert &text(std::string_view value);
    BulkInsert &textOrNull(std::string_view value); // empty text stored as null
    BulkInsert &integer(long long value);
    BulkInsert &real(double value);
    BulkInsert &blob(const void *data, int size);
    BulkInsert &null();

    // Inserts the bound row; throws EDatabaseError naming the table on failure.
    void row();

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    std::string m_table;
    int m_next = 1;
};

// Runs one statement on the raw engine; throws EDatabaseError on failure.
void execRaw(sqlite3 *db, const std::string &sql);

} // namespace jl::admin::demo
