#include "schemadef_parts.h"

namespace jl::schema::def {

namespace {

const QString kJail = QStringLiteral("JAIL");

Table logEntries()
{
    const QString name = QStringLiteral("JBLOG");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("JAILLOGNO"), 15)),
        dateTime(QStringLiteral("DATE")),   // the date at midnight
        dateTime(QStringLiteral("TIME")),   // the time of day on 1899-12-30
        dateTime(QStringLiteral("EntryDateTime")),
        dateTime(QStringLiteral("OccurrenceDateTime")),
        memo(QStringLiteral("LOGENTRY")),
        blob(QStringLiteral("LogAudioEntry")),
        text(QStringLiteral("OFFICER"), 50),
        text(QStringLiteral("PERNO"), 15),
        text(QStringLiteral("USERNAME"), 20),
        flag(QStringLiteral("PRIORITY")),
        text(QStringLiteral("LOGCODE"), 10),
        text(QStringLiteral("CODEDESC"), 40),
        text(QStringLiteral("FACICODE"), 10),
        text(QStringLiteral("FACILITY"), 45),
        text(QStringLiteral("DOORMSCODE"), 10),
        text(QStringLiteral("DOORMSDESC"), 60),
        integer(QStringLiteral("RUNNINGCOUNT")),
        flag(QStringLiteral("SupervisorLog")),
        // Empty text, not null, marks activity and supervisor entries.
        withDefault(text(QStringLiteral("WatchLogFKey"), 22), QStringLiteral("''")),
        text(QStringLiteral("CellNo"), 45),
        text(QStringLiteral("ConditionAttitudeFKey"), 22),
        flag(QStringLiteral("VIC_UPDATE")),
        uniqueKey(),
    };
    t.primaryKey = {QStringLiteral("JAILLOGNO")};
    // The log views hold "WatchLogFKey = ''" and a time window on the date and
    // time columns; the engine's statistics cannot tell how common empty keys
    // are, so the views get partial indexes that hold only non-watch rows.
    const QString notWatch = QStringLiteral("\"WatchLogFKey\" = ''");
    const QString moment = QStringLiteral("(JustTheDate(\"DATE\") + JustTheTime(\"TIME\"))");
    t.indexes = {
        index(name, QStringLiteral("UNIQUEKEY"), {QStringLiteral("UNIQUEKEY")}, true),
        index(name, QStringLiteral("EntryDateTime"), {QStringLiteral("EntryDateTime")}),
        // Head count: the newest entry of a dorm, watch entries included.
        index(name, QStringLiteral("DormEntry"),
              {QStringLiteral("FACICODE"), QStringLiteral("DOORMSCODE"),
               QStringLiteral("EntryDateTime")}),
        // Activity view: one dorm, newest first. The log number and the
        // supervisor flag let a search walk the dorm newest first and test each
        // entry from the index alone, reading only the rows it keeps.
        partialIndex(name, QStringLiteral("ActivityLog"),
                     {QStringLiteral("FACICODE"), QStringLiteral("DOORMSCODE"),
                      QStringLiteral("EntryDateTime"), QStringLiteral("SupervisorLog"),
                      QStringLiteral("JAILLOGNO")}, notWatch),
        // The grids' first order: log number, newest first ("All" reads 1000).
        partialIndex(name, QStringLiteral("ActivityByNumber"),
                     {QStringLiteral("FACICODE"), QStringLiteral("DOORMSCODE"),
                      QStringLiteral("JAILLOGNO")}, notWatch),
        partialIndex(name, QStringLiteral("ActivityWindow"),
                     {QStringLiteral("FACICODE"), QStringLiteral("DOORMSCODE"), moment},
                     notWatch),
        // Supervisor view: the whole facility.
        partialIndex(name, QStringLiteral("SupervisorLog"),
                     {QStringLiteral("FACICODE"), QStringLiteral("SupervisorLog"),
                      QStringLiteral("EntryDateTime")}, notWatch),
        partialIndex(name, QStringLiteral("SupervisorByNumber"),
                     {QStringLiteral("FACICODE"), QStringLiteral("SupervisorLog"),
                      QStringLiteral("JAILLOGNO")}, notWatch),
        partialIndex(name, QStringLiteral("SupervisorWindow"),
                     {QStringLiteral("FACICODE"), QStringLiteral("SupervisorLog"), moment},
                     notWatch),
        // The entries of one watch, newest first, and the latest check of every
        // watch. Watch rows only: with the empty key of every other entry in it,
        // an index on the key would look selective to the planner's statistics
        // and win over the log views' own indexes.
        partialIndex(name, QStringLiteral("Watch"),
                     {QStringLiteral("WatchLogFKey"), QStringLiteral("EntryDateTime")},
                     QStringLiteral("\"WatchLogFKey\" <> ''")),
        partialIndex(name, QStringLiteral("WatchChecks"),
                     {QStringLiteral("WatchLogFKey"), QStringLiteral("OccurrenceDateTime")},
                     QStringLiteral("\"WatchLogFKey\" <> ''")),
        index(name, QStringLiteral("PERNO"), {QStringLiteral("PERNO")}),
        index(name, QStringLiteral("DateTime"), {QStringLiteral("DATE"), QStringLiteral("TIME")}),
        index(name, QStringLiteral("LOGCODE"), {QStringLiteral("LOGCODE")}),
    };
    return t;
}

Table inmateLinks()
{
    const QString name = QStringLiteral("JL_JB_XREF");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("JAILOGNO"), 20),
        text(QStringLiteral("BOOKNO"), 20),
        text(QStringLiteral("MNINO"), 20),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("JAILOGNO"),
              {QStringLiteral("JAILOGNO"), QStringLiteral("BOOKNO")}),
        // The entries of a booking without reading the link rows (name search).
        index(name, QStringLiteral("BOOKNO"),
              {QStringLiteral("BOOKNO"), QStringLiteral("JAILOGNO")}),
        index(name, QStringLiteral("MNINO"), {QStringLiteral("MNINO")}),
    };
    return t;
}

// Current bookings and the booking history share one layout.
Index placement(const QString &table)
{
    Index placement
        = index(table, QStringLiteral("Placement"),
                {QStringLiteral("BOOKNO"), QStringLiteral("FACICODE"), QStringLiteral("CELLKEY")});
    placement.include
        = {QStringLiteral("TVRAID"), QStringLiteral("LNAME"),  QStringLiteral("FNAME"),
           QStringLiteral("MNAME"),  QStringLiteral("CELLNO"), QStringLiteral("FACILITY")};
    return placement;
}

Table bookings(const QString &name)
{
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("BOOKNO"), 15)),
        text(QStringLiteral("TVRAID"), 15),
        text(QStringLiteral("LNAME"), 15),
        text(QStringLiteral("FNAME"), 15),
        text(QStringLiteral("MNAME"), 15),
        text(QStringLiteral("TITLE"), 5),
        dateTime(QStringLiteral("DOB")),
        text(QStringLiteral("SEX"), 1),
        text(QStringLiteral("RACE"), 2),
        flag(QStringLiteral("JUVENILE")),
        text(QStringLiteral("FACICODE"), 10),
        text(QStringLiteral("FACILITY"), 45),
        text(QStringLiteral("CELLKEY"), 22),
        text(QStringLiteral("CellNo"), 45),
        flag(QStringLiteral("WEEKENER")),
        flag(QStringLiteral("NAMERELEAS")),
        dateTime(QStringLiteral("BOOKDATE")),
        dateTime(QStringLiteral("RELEASEDATE")),
        uniqueKey(),
    };
    t.primaryKey = {QStringLiteral("BOOKNO")};
    t.indexes = {
        index(name, QStringLiteral("UNIQUEKEY"), {QStringLiteral("UNIQUEKEY")}, true),
        index(name, QStringLiteral("LNAME"),
              {QStringLiteral("LNAME"), QStringLiteral("FNAME"), QStringLiteral("MNAME")}),
        // The name search lists the bookings of a name prefix with their
        // numbers from the index alone: a one-letter prefix holds thousands of
        // bookings, each row elsewhere in the table. The index above stays as
        // the order the booking lookups offer.
        index(name, QStringLiteral("NameSearch"),
              {QStringLiteral("LNAME"), QStringLiteral("FNAME"), QStringLiteral("MNAME"),
               QStringLiteral("BOOKNO")}),
        index(name, QStringLiteral("FNAME"), {QStringLiteral("FNAME")}),
        index(name, QStringLiteral("MNAME"), {QStringLiteral("MNAME")}),
        index(name, QStringLiteral("TVRAID"), {QStringLiteral("TVRAID")}),
        index(name, QStringLiteral("CELLKEY"), {QStringLiteral("CELLKEY")}),
        index(name, QStringLiteral("FACICODE"), {QStringLiteral("FACICODE")}),
        // The watch list places a booking in its dorm from the index; the row
        // itself is read only for the watches of the dorm shown, and on a
        // server not even then: the index holds what the list shows of it.
        placement(name),
        // The dorm's assigned count, read at every save, is counted from the
        // index alone: a large dorm's bookings are never read row by row.
        index(name, QStringLiteral("Assigned"),
              {QStringLiteral("CELLKEY"), QStringLiteral("FACICODE"), QStringLiteral("WEEKENER"),
               QStringLiteral("BOOKNO")}),
    };
    return t;
}

Table watches()
{
    const QString name = QStringLiteral("JBWatchLog");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        notNull(uniqueKey(QStringLiteral("UniqueKey"))),
        dateTime(QStringLiteral("WatchStart")),
        dateTime(QStringLiteral("WatchEnd")),
        text(QStringLiteral("BookNo"), 15),
        text(QStringLiteral("WatchTypeFKey"), 22),
        flag(QStringLiteral("Complete")),
        flag(QStringLiteral("Suspend")),
        text(QStringLiteral("Reason"), 100),
        text(QStringLiteral("PerNo"), 15),
        // Derived, kept by the triggers of watchDerivedData(): the cell of the
        // watch's booking, and the latest occurrence of its entries.
        text(QStringLiteral("BookCellKey"), 22),
        dateTime(QStringLiteral("LastCheck")),
    };
    t.primaryKey = {QStringLiteral("UniqueKey")};
    t.indexes = {
        index(name, QStringLiteral("BookNo"), {QStringLiteral("BookNo")}),
        // Open watches in booking order: the watch list looks their bookings up
        // one after the other in the same index pages.
        index(name, QStringLiteral("Open"),
              {QStringLiteral("Complete"), QStringLiteral("Suspend"), QStringLiteral("BookNo")}),
        // The watch list of a dorm: from the dorm's cells straight to their open
        // watches, holding every watch column the list shows.
        index(name, QStringLiteral("Dorm"),
              {QStringLiteral("BookCellKey"), QStringLiteral("Complete"),
               QStringLiteral("Suspend"), QStringLiteral("BookNo"), QStringLiteral("UniqueKey"),
               QStringLiteral("WatchTypeFKey"), QStringLiteral("WatchStart"),
               QStringLiteral("WatchEnd"), QStringLiteral("LastCheck")}),
    };
    return t;
}

// A watch's derived columns, as the engine computes them from the rows they
// follow; `watch` names the watch row. The comparisons are those of the watch
// list's joins, so a derived value matches exactly where the join would.
QString lastCheckOf(const QString &watch)
{
    return QStringLiteral("(SELECT MAX(e.\"OccurrenceDateTime\") FROM \"JBLOG\" e WHERE "
                          "e.\"WatchLogFKey\" = %1.\"UniqueKey\" AND "
                          "e.\"OccurrenceDateTime\" IS NOT NULL AND e.\"WatchLogFKey\" <> '')")
        .arg(watch);
}

QString bookCellOf(const QString &watch)
{
    return QStringLiteral("(SELECT b.\"CELLKEY\" FROM \"JAILBOOK\" b WHERE b.\"BOOKNO\" = "
                          "%1.\"BookNo\")").arg(watch);
}

QString setLastCheck(const QString &where)
{
    return QStringLiteral("UPDATE \"JBWatchLog\" SET \"LastCheck\" = %1 WHERE %2;")
        .arg(lastCheckOf(QStringLiteral("\"JBWatchLog\"")), where);
}

QString setBookCell(const QString &where)
{
    return QStringLiteral("UPDATE \"JBWatchLog\" SET \"BookCellKey\" = %1 WHERE %2;")
        .arg(bookCellOf(QStringLiteral("\"JBWatchLog\"")), where);
}

QString setBoth(const QString &where)
{
    return QStringLiteral("UPDATE \"JBWatchLog\" SET \"BookCellKey\" = %1, \"LastCheck\" = %2 "
                          "WHERE %3")
        .arg(bookCellOf(QStringLiteral("\"JBWatchLog\"")),
             lastCheckOf(QStringLiteral("\"JBWatchLog\"")), where);
}

Trigger trigger(const QString &table, const QString &suffix, const QString &event,
                const QString &when, const QStringList &body,
                const QString &timing = QStringLiteral("AFTER"))
{
    const QString name = QStringLiteral("TR_%1_%2").arg(table, suffix);
    QString sql = QStringLiteral("CREATE TRIGGER \"%1\" %2 %3 ON \"%4\"")
                      .arg(name, timing, event, table);
    if (!when.isEmpty())
        sql += QStringLiteral(" WHEN ") + when;
    sql += QStringLiteral(" BEGIN ") + body.join(QLatin1Char(' ')) + QStringLiteral(" END");
    return Trigger{name, table, sql};
}

const QString kRecheck = QStringLiteral("WatchRecheck");

// Holds, during one insert or update, the watches whose derived values a row
// replaced by that write may have fed; empty between statements.
Table watchRechecks()
{
    Table t{kRecheck, kJail, {}, {}, {}};
    t.columns = {notNull(text(QStringLiteral("WatchKey"), 22))};
    t.primaryKey = {QStringLiteral("WatchKey")};
    return t;
}

// A conflicting row that INSERT OR REPLACE or UPDATE OR REPLACE takes away
// fires no delete trigger unless the writing connection turned recursive
// triggers on, which another program of the suite need not do. So before each
// insert or key change the watches of every row the new values would collide
// with (on any unique key) are noted, and after it they are set afresh. Noting
// a row that then stays costs one needless recomputation, never a wrong value;
// a statement that fails takes the notes back with it.
void addReplacedRowRechecks(Schema &schema)
{
    const QString recheck =
        setBoth(QStringLiteral("\"UniqueKey\" IN (SELECT \"WatchKey\" FROM \"%1\")")
                    .arg(kRecheck))
        + QStringLiteral("; DELETE FROM \"%1\";").arg(kRecheck);
    const QString clear = QStringLiteral("DELETE FROM \"%1\";").arg(kRecheck);
    const QString keyChanged =
        QStringLiteral("NEW.rowid IS NOT OLD.rowid OR NEW.\"%1\" IS NOT OLD.\"%1\" OR "
                       "NEW.\"UNIQUEKEY\" IS NOT OLD.\"UNIQUEKEY\"");
    const QString colliding =
        QStringLiteral("(x.rowid = NEW.rowid OR x.\"%1\" = NEW.\"%1\" OR "
                       "x.\"UNIQUEKEY\" = NEW.\"UNIQUEKEY\")");

    const QString entries = QStringLiteral("JBLOG");
    const QString noteEntries =
        QStringLiteral("INSERT INTO \"%1\" (\"WatchKey\") SELECT DISTINCT x.\"WatchLogFKey\" "
                       "FROM \"JBLOG\" x WHERE %2 AND x.\"WatchLogFKey\" <> ''")
            .arg(kRecheck, colliding.arg(QStringLiteral("JAILLOGNO")));
    schema.triggers.push_back(trigger(entries, QStringLiteral("ReplacedChecksNoted"),
                                      QStringLiteral("INSERT"), {},
                                      {clear, noteEntries + QLatin1Char(';')},
                                      QStringLiteral("BEFORE")));
    schema.triggers.push_back(trigger(entries, QStringLiteral("ReplacedChecksRechecked"),
                                      QStringLiteral("INSERT"), {}, {recheck}));
    const QString entryKeyChanged = keyChanged.arg(QStringLiteral("JAILLOGNO"));
    schema.triggers.push_back(
        trigger(entries, QStringLiteral("CollidingChecksNoted"), QStringLiteral("UPDATE"),
                entryKeyChanged,
                {clear, noteEntries + QStringLiteral(" AND x.rowid <> OLD.rowid;")},
                QStringLiteral("BEFORE")));
    schema.triggers.push_back(trigger(entries, QStringLiteral("CollidingChecksRechecked"),
                                      QStringLiteral("UPDATE"), entryKeyChanged, {recheck}));

    const QString bookings = QStringLiteral("JAILBOOK");
    const QString noteBookings =
        QStringLiteral("INSERT INTO \"%1\" (\"WatchKey\") SELECT DISTINCT w.\"UniqueKey\" "
                       "FROM \"JBWatchLog\" w WHERE w.\"BookNo\" IN (SELECT x.\"BOOKNO\" "
                       "FROM \"JAILBOOK\" x WHERE %2")
            .arg(kRecheck, colliding.arg(QStringLiteral("BOOKNO")));
    schema.triggers.push_back(trigger(bookings, QStringLiteral("ReplacedCellsNoted"),
                                      QStringLiteral("INSERT"), {},
                                      {clear, noteBookings + QStringLiteral(");")},
                                      QStringLiteral("BEFORE")));
    schema.triggers.push_back(trigger(bookings, QStringLiteral("ReplacedCellsRechecked"),
                                      QStringLiteral("INSERT"), {}, {recheck}));
    const QString bookingKeyChanged = keyChanged.arg(QStringLiteral("BOOKNO"));
    schema.triggers.push_back(
        trigger(bookings, QStringLiteral("CollidingCellsNoted"), QStringLiteral("UPDATE"),
                bookingKeyChanged,
                {clear, noteBookings + QStringLiteral(" AND x.rowid <> OLD.rowid);")},
                QStringLiteral("BEFORE")));
    schema.triggers.push_back(trigger(bookings, QStringLiteral("CollidingCellsRechecked"),
                                      QStringLiteral("UPDATE"), bookingKeyChanged, {recheck}));
}

// The watch list reads a watch's cell and latest check from its own row
// instead of joining every open watch to its booking and its entries. The
// engine keeps both right on every write of entries, bookings and watches, by
// this program or any other of the suite; a migration sets them afresh.
void addWatchDerivedData(Schema &schema)
{
    const QString watchOfNew = QStringLiteral("\"UniqueKey\" = NEW.\"WatchLogFKey\"");
    const QString watchOfOld = QStringLiteral("\"UniqueKey\" = OLD.\"WatchLogFKey\"");
    const QString entries = QStringLiteral("JBLOG");
    schema.triggers.push_back(trigger(entries, QStringLiteral("WatchCheckAdded"),
                                      QStringLiteral("INSERT"),
                                      QStringLiteral("NEW.\"WatchLogFKey\" <> ''"),
                                      {setLastCheck(watchOfNew)}));
    schema.triggers.push_back(trigger(entries, QStringLiteral("WatchCheckRemoved"),
                                      QStringLiteral("DELETE"),
                                      QStringLiteral("OLD.\"WatchLogFKey\" <> ''"),
                                      {setLastCheck(watchOfOld)}));
    schema.triggers.push_back(
        trigger(entries, QStringLiteral("WatchCheckChanged"),
                QStringLiteral("UPDATE OF \"WatchLogFKey\", \"OccurrenceDateTime\""),
                QStringLiteral("OLD.\"WatchLogFKey\" <> '' OR NEW.\"WatchLogFKey\" <> ''"),
                {setLastCheck(watchOfOld), setLastCheck(watchOfNew)}));

    const QString bookings = QStringLiteral("JAILBOOK");
    const QString watchesOfNew = QStringLiteral("\"BookNo\" = NEW.\"BOOKNO\"");
    const QString watchesOfOld = QStringLiteral("\"BookNo\" = OLD.\"BOOKNO\"");
    schema.triggers.push_back(trigger(bookings, QStringLiteral("WatchCellAdded"),
                                      QStringLiteral("INSERT"), {},
                                      {setBookCell(watchesOfNew)}));
    schema.triggers.push_back(trigger(bookings, QStringLiteral("WatchCellRemoved"),
                                      QStringLiteral("DELETE"), {},
                                      {setBookCell(watchesOfOld)}));
    schema.triggers.push_back(trigger(bookings, QStringLiteral("WatchCellChanged"),
                                      QStringLiteral("UPDATE OF \"BOOKNO\", \"CELLKEY\""), {},
                                      {setBookCell(watchesOfOld), setBookCell(watchesOfNew)}));

    // A watch written with derived values of its own, or given another key or
    // booking, gets them from its entries and booking again. The condition
    // ends the round its own update starts, also with recursive triggers on.
    const QString watches = QStringLiteral("JBWatchLog");
    const QString thisRow = QStringLiteral("rowid = NEW.rowid");
    const QString wrong =
        QStringLiteral("NEW.\"BookCellKey\" IS NOT %1 OR NEW.\"LastCheck\" IS NOT %2")
            .arg(bookCellOf(QStringLiteral("NEW")), lastCheckOf(QStringLiteral("NEW")));
    schema.triggers.push_back(trigger(watches, QStringLiteral("DerivedAdded"),
                                      QStringLiteral("INSERT"), wrong,
                                      {setBoth(thisRow) + QLatin1Char(';')}));
    schema.triggers.push_back(
        trigger(watches, QStringLiteral("DerivedChanged"),
                QStringLiteral("UPDATE OF \"UniqueKey\", \"BookNo\", \"BookCellKey\", "
                               "\"LastCheck\""),
                wrong, {setBoth(thisRow) + QLatin1Char(';')}));

    addReplacedRowRechecks(schema);

    schema.derivedRefresh << setBoth(
        QStringLiteral("\"BookCellKey\" IS NOT %1 OR \"LastCheck\" IS NOT %2")
            .arg(bookCellOf(QStringLiteral("\"JBWatchLog\"")),
                 lastCheckOf(QStringLiteral("\"JBWatchLog\""))));
}

Table watchTypes()
{
    Table t{QStringLiteral("CfgWatchType"), kJail, {}, {}, {}};
    t.columns = {
        notNull(uniqueKey(QStringLiteral("UniqueKey"))),
        text(QStringLiteral("Description"), 40),
        integer(QStringLiteral("TimeInterval")),
    };
    t.primaryKey = {QStringLiteral("UniqueKey")};
    return t;
}

Table cells()
{
    const QString name = QStringLiteral("CFGCELL");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("CELLKEY"), 22)),
        text(QStringLiteral("FACILITYID"), 10),
        text(QStringLiteral("DORMCODE"), 10),
        text(QStringLiteral("CellNo"), 45),
        integer(QStringLiteral("CAPACITY")),
        uniqueKey(),
    };
    t.primaryKey = {QStringLiteral("CELLKEY")};
    t.indexes = {
        index(name, QStringLiteral("Dorm"),
              {QStringLiteral("FACILITYID"), QStringLiteral("DORMCODE"),
               QStringLiteral("CellNo")}),
    };
    return t;
}

Table facilities()
{
    Table t{QStringLiteral("CFGFACI"), kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("FACILITYID"), 10)),
        text(QStringLiteral("FACILITYDESC"), 45),
        uniqueKey(),
        integer(QStringLiteral("ALLOWDAILY")),
        integer(QStringLiteral("ALLOWWEEKLY")),
        integer(QStringLiteral("WEEKSTART")),
        integer(QStringLiteral("ReserveHours")),
        flag(QStringLiteral("PERVISITOR"), true),
    };
    t.primaryKey = {QStringLiteral("FACILITYID")};
    return t;
}

Table dorms()
{
    const QString name = QStringLiteral("CFGDORMS");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("DORMCODE"), 10)),
        notNull(text(QStringLiteral("FACILITYID"), 10)),
        text(QStringLiteral("DORMDESC"), 60),
        uniqueKey(),
    };
    t.primaryKey = {QStringLiteral("FACILITYID"), QStringLiteral("DORMCODE")};
    t.indexes = {index(name, QStringLiteral("DORMCODE"), {QStringLiteral("DORMCODE")})};
    return t;
}

Table logCodes()
{
    Table t{QStringLiteral("CFGLOG"), kJail, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("LOGCODE"), 10)),
        text(QStringLiteral("CODEDESC"), 40),
        text(QStringLiteral("COLOR"), 10),  // colour name without its "cl" prefix
        uniqueKey(),
        flag(QStringLiteral("ConsulateNotificationLogCode")),
        text(QStringLiteral("LogTypeUse"), 1),  // A, W or B
        withDefault(integer(QStringLiteral("AutomaticCountAdjustmentType")),
                    QStringLiteral("0")),
    };
    t.primaryKey = {QStringLiteral("LOGCODE")};
    return t;
}

Table conditionAttitudes()
{
    const QString name = QStringLiteral("CfgConditionAttitude");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("Description"), 60),
        notNull(text(QStringLiteral("UniqueKey"), 25)),
    };
    t.primaryKey = {QStringLiteral("UniqueKey")};
    t.indexes = {index(name, QStringLiteral("Description"), {QStringLiteral("Description")})};
    return t;
}

Table transactionLog()
{
    const QString name = QStringLiteral("JAILTRANSLOG");
    Table t{name, kJail, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("KEY1"), 50),
        text(QStringLiteral("KEY2"), 50),
        text(QStringLiteral("KEY3"), 50),
        dateTime(QStringLiteral("EVENT_DATE")),
        dateTime(QStringLiteral("EVENT_TIME")),
        dateTime(QStringLiteral("EVENT_STAMP")),
        integer(QStringLiteral("EVENT")),
        text(QStringLiteral("EVENT_TABLE"), 50),
        text(QStringLiteral("USER_ID"), 30),
        text(QStringLiteral("USER_KEY"), 15),
        text(QStringLiteral("NOTE1"), 255),
        text(QStringLiteral("NOTE2"), 255),
        text(QStringLiteral("NOTE3"), 255),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("EVENT_STAMP"), {QStringLiteral("EVENT_STAMP")}),
        index(name, QStringLiteral("KEY1"), {QStringLiteral("KEY1")}),
    };
    return t;
}

View currentAndPastBookings()
{
    View v;
    v.name = QStringLiteral("JAILBOOK_JBHISTO_VIEW");
    v.database = kJail;
    const QString columns = QStringLiteral(
        "BOOKNO, TVRAID, LNAME, FNAME, MNAME, TITLE AS Title, DOB, SEX AS Sex, RACE AS Race, "
        "JUVENILE, CellNo AS CELLNO, NAMERELEAS, FACICODE, CELLKEY");
    v.selectTsql = QStringLiteral("SELECT %1 FROM JAILBOOK UNION ALL SELECT %1 FROM JBHISTO")
                       .arg(columns);
    v.columns = {
        text(QStringLiteral("BOOKNO"), 15),
        text(QStringLiteral("TVRAID"), 15),
        text(QStringLiteral("LNAME"), 15),
        text(QStringLiteral("FNAME"), 15),
        text(QStringLiteral("MNAME"), 15),
        text(QStringLiteral("Title"), 5),
        dateTime(QStringLiteral("DOB")),
        text(QStringLiteral("Sex"), 1),
        text(QStringLiteral("Race"), 2),
        bit(QStringLiteral("JUVENILE")),
        text(QStringLiteral("CELLNO"), 45),
        bit(QStringLiteral("NAMERELEAS")),
        text(QStringLiteral("FACICODE"), 10),
        text(QStringLiteral("CELLKEY"), 22),
    };
    return v;
}

} // namespace

void addJailTables(Schema &schema)
{
    schema.tables.push_back(logEntries());
    schema.tables.push_back(inmateLinks());
    schema.tables.push_back(bookings(QStringLiteral("JAILBOOK")));
    schema.tables.push_back(bookings(QStringLiteral("JBHISTO")));
    schema.tables.push_back(watches());
    schema.tables.push_back(watchTypes());
    schema.tables.push_back(cells());
    schema.tables.push_back(facilities());
    schema.tables.push_back(dorms());
    schema.tables.push_back(logCodes());
    schema.tables.push_back(conditionAttitudes());
    schema.tables.push_back(transactionLog());
    schema.tables.push_back(watchRechecks());
    schema.views.push_back(currentAndPastBookings());
    addWatchDerivedData(schema);
}

} // namespace jl::schema::def
