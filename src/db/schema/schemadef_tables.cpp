#include "schemadef_parts.h"

namespace jl::schema {

namespace {

std::vector<Column> computedColumns()
{
    using namespace def;
    return {
        dateTime(QStringLiteral("LastEntry")),
        dateTime(QStringLiteral("OccurrenceTime")),
        integer(QStringLiteral("NextEntry")),
        integer(QStringLiteral("hasLogs")),
        integer(QStringLiteral("hasInmates")),
        integer(QStringLiteral("priorityLight")),
        text(QStringLiteral("CodeColor"), 1),
        text(QStringLiteral("WatchDesc"), 40),
        text(QStringLiteral("ConditionDesc"), 60),
        integer(QStringLiteral("COUNTER")),
        integer(QStringLiteral("EXPR")),
        integer(QStringLiteral("VariableCount")),
        bit(QStringLiteral("Valid")),
        integer(QStringLiteral("Successful")),
    };
}

} // namespace

const Schema &currentSchema()
{
    static const Schema schema = [] {
        Schema s;
        // 4: the lockout counter and lock time of Users; 5: a watch's cell and
        // latest check on its row, with the triggers that keep them; 6: the name
        // search's index of bookings, log numbers in the activity index
        s.version = 6;
        def::addJailTables(s);
        def::addConfigurationTables(s);
        def::addCodeTables(s);
        def::addPersonnelTables(s);
        def::addPersonIndexTables(s);
        s.computedColumns = computedColumns();
        return s;
    }();
    return schema;
}

} // namespace jl::schema
