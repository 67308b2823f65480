// The watch list reads each watch's cell and latest check from the watch's own
// row. Whatever another program writes to entries, bookings, cells or watches
// with plain statements, the list must hold the rows the straightforward
// statement finds by joining every watch to its booking and its entries.

#include "jaillog_fixture.h"

#include "core/jaillog/main/logviewfilter.h"

#include "db/connection/databasebackend.h"


#include <functional>

namespace {

// The list as it was written before the watch rows carried derived columns.
const char *const kReferenceStatement = R"(
SELECT w.UniqueKey, w.WatchStart, w.WatchEnd, b.BookNo, b.TVRAID, b.LName, b.FName, b.MName,
  b.CellNo,
  (SELECT MAX(e.OccurrenceDateTime) FROM JBLOG e (readuncommitted)
   WHERE e.WatchLogFKey = w.UniqueKey AND e.OccurrenceDateTime IS NOT NULL
   AND e.WatchLogFKey <> '') AS LastEntry,
  c.Description, b.Facility, cd.DormCode, cd.DormDesc,
  (SELECT CASE WHEN MAX(e.OccurrenceDateTime) IS NULL THEN 0 ELSE 1 END
   FROM JBLOG e (readuncommitted)
   WHERE e.WatchLogFKey = w.UniqueKey AND e.OccurrenceDateTime IS NOT NULL
   AND e.WatchLogFKey <> '') AS hasLogs,
  (SELECT CASE WHEN MAX(e.OccurrenceDateTime) IS NULL THEN 0
          ELSE c.TimeInterval - DATEDIFF(minute, MAX(e.OccurrenceDateTime), GETDATE()) END
   FROM JBLOG e (readuncommitted)
   WHERE e.WatchLogFKey = w.UniqueKey AND e.OccurrenceDateTime IS NOT NULL
   AND e.WatchLogFKey <> '') AS NextEntry
FROM JBWatchLog w (readuncommitted)
  JOIN JailBook b (readuncommitted) ON w.BookNo = b.BookNo
  JOIN CfgCell cc (readuncommitted) ON b.CellKey = cc.CellKey
  JOIN CfgDorms cd (readuncommitted) ON cc.DormCode = cd.DormCode
    and cc.FacilityId = cd.FacilityId
  LEFT OUTER JOIN CfgWatchType c (readuncommitted) ON w.WatchTypeFKey = c.UniqueKey
WHERE
1 = 1
AND Complete = 0 AND Suspend = 0
&UserFilter
ORDER BY NextEntry
)";

// What another program of the suite does, through a connection of its own.
struct Writer
{
    // The other program's connection, opened on the same settings as the module.
    TQvSQLDatabase &db;
    QStringList watches;  // the open watches of the generated jail, by key

    // Goes through the suite's connection layer, unlike engine below.
    void exec(const QString &sql, const QVariantHash &params = {}) { db.execSql(sql, params); }

    // Straight to the engine, as a program that never turns recursive
    // triggers on writes the conflict clauses T-SQL lacks.
    QVariant engine(const QString &sql, const QVariantHash &params = {})
    {
        // Parameters bind by position, and each looks up its name in params; a name absent from
        // params binds a null value. The first column of the first row comes back, or a null value
        // when there is no row.
        try {
            const auto q = db.backend().prepare(sql);
            for (int i = 1; i <= q->parameterCount(); ++i)
                q->bind(i, params.value(q->parameterName(i)));
            q->run();
            return q->next() ? q->value(0) : QVariant();
        } catch (const EDatabaseError &error) {
            ADD_FAILURE() << sql.toStdString() << ": " << error.what();
            return {};
        }
    }

    // Writes a copy of a row of `table`, changed by `set`, with INSERT OR
    // REPLACE: whatever row it collides with goes.
    void replaceWithCopy(const QString &table, const QString &where, const QString &set,
                         const QVariantHash &params)
    {
        // The temp table holds a copy of the matching rows. Only this statement and the UPDATE
        // take params.
        engine("CREATE TEMP TABLE Copied AS SELECT * FROM " + table + " WHERE " + where, params);
        engine("UPDATE Copied SET " + set, params);
        // Any row sharing a unique value with the changed copy is deleted before the copy goes in.
        // A copy that keeps its key replaces its own original.
        engine("INSERT OR REPLACE INTO " + table + " SELECT * FROM Copied");
        // Dropping the table lets the next call create it again under the same name.
        engine("DROP TABLE Copied");
    }

    // The lowest-numbered activity entry, whose number a later case takes over.
    QString activityEntry()
    {
        return first("SELECT TOP 1 JAILLOGNO FROM JBLOG WHERE WatchLogFKey = '' "
                     "ORDER BY JAILLOGNO").toString();
    }

    QVariant first(const QString &sql, const QVariantHash &params = {})
    {
        auto q = db.CreateDataSet();
        q->setSQLText(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q->paramByName(it.key()).setValue(it.value());
        q->open();
        // A null value when the query finds no row.
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    // The newest check of a watch, by occurrence moment.
    QString latestEntryOf(const QString &watch)
    {
        return first("SELECT TOP 1 JAILLOGNO FROM JBLOG WHERE WatchLogFKey = :W "
                     "ORDER BY OccurrenceDateTime DESC", {{"W", watch}}).toString();
    }

    QString bookingOf(const QString &watch)
    {
        return first("SELECT BookNo FROM JBWatchLog WHERE UniqueKey = :W", {{"W", watch}})
            .toString();
    }

    void addCheck(const QString &number, const QVariant &watch, double minutesAgo)
    {
        // The watch may be any value, such as a key in another case or a key no watch row has yet.
        insertLogEntry(db, TestEntry(number).watch(watch).ago(minutesAgo), kJailNow);
    }
};

struct WriteCase
{
    const char *name;
    // One change another program makes. The cases run in order on the same database, so later
    // cases see the earlier changes.
    std::function<void(Writer &)> write;
};

// Indices 0 to 20 pick distinct open watches that have entries, mostly one per case. Watch 10 is
// released and then booked again, and the last case uses the number WLTNEWBOOK that the case
// before it creates, so the order matters.
const WriteCase kWrites[] = {
    {"newCheck", [](Writer &w) { w.addCheck("WLT000001", w.watches[0], 3); }},
    {"checkWithoutMoment",
     [](Writer &w) {
         // The check exists but has no moment, so it must not count as the latest.
         w.addCheck("WLT000002", w.watches[1], 1);
         w.exec("UPDATE JBLOG SET OccurrenceDateTime = NULL WHERE JAILLOGNO = 'WLT000002'");
     }},
    {"latestCheckMovedLater",
     [](Writer &w) {
         w.exec("UPDATE JBLOG SET OccurrenceDateTime = :AT WHERE JAILLOGNO = :N",
                {{"AT", kJailNow.addSecs(-60)}, {"N", w.latestEntryOf(w.watches[2])}});
     }},
    {"latestCheckMovedEarlier",
     [](Writer &w) {
         w.exec("UPDATE JBLOG SET OccurrenceDateTime = :AT WHERE JAILLOGNO = :N",
                {{"AT", kJailNow.addDays(-30)}, {"N", w.latestEntryOf(w.watches[3])}});
     }},
    {"checkMovedToAnotherWatch",
     [](Writer &w) {
         // Watch 5 loses its latest check and watch 4 gains it.
         w.exec("UPDATE JBLOG SET WatchLogFKey = :TO WHERE JAILLOGNO = :N",
                {{"TO", w.watches[4]}, {"N", w.latestEntryOf(w.watches[5])}});
     }},
    {"watchKeyInOtherCaseWithTrailingBlank",
     [](Writer &w) {
         // The list must agree with the reference however the engine compares such a key with the
         // watch's own.
         w.addCheck("WLT000003", w.watches[6].toLower() + " ", 2);
     }},
    {"checksTurnedIntoActivityEntries",
     [](Writer &w) {
         // An empty key turns the checks into activity entries, which the reference leaves out of
         // every watch.
         w.exec("UPDATE JBLOG SET WatchLogFKey = '' WHERE WatchLogFKey = :W",
                {{"W", w.watches[7]}});
     }},
    {"checksDeleted",
     [](Writer &w) {
         w.exec("DELETE FROM JBLOG WHERE WatchLogFKey = :W", {{"W", w.watches[8]}});
     }},
    {"bookingMovedToAnotherDorm",
     [](Writer &w) {
         // The booking moves to the first cell, by key, in a dorm other than its current one, so
         // the watch must change dorm in the list.
         w.exec("UPDATE JAILBOOK SET CELLKEY = (SELECT TOP 1 CELLKEY FROM CFGCELL WHERE "
                "DORMCODE <> (SELECT c.DORMCODE FROM CFGCELL c JOIN JAILBOOK b ON "
                "b.CELLKEY = c.CELLKEY WHERE b.BOOKNO = :B) ORDER BY CELLKEY) "
                "WHERE BOOKNO = :B", {{"B", w.bookingOf(w.watches[9])}});
     }},
    {"bookingReleased",
     [](Writer &w) {
         const QString booking = w.bookingOf(w.watches[10]);
         // Any earlier history row of the booking is deleted first so the copy does not clash.
         // Once the booking row is gone, the watch drops out of the reference's join.
         w.exec("DELETE FROM JBHISTO WHERE BOOKNO = :B", {{"B", booking}});
         w.exec("INSERT INTO JBHISTO SELECT * FROM JAILBOOK WHERE BOOKNO = :B", {{"B", booking}});
         w.exec("DELETE FROM JAILBOOK WHERE BOOKNO = :B", {{"B", booking}});
     }},
    {"bookingBookedAgain",
     [](Writer &w) {
         // Brings back the booking released by the case above.
         w.exec("INSERT INTO JAILBOOK SELECT * FROM JBHISTO WHERE BOOKNO = :B",
                {{"B", w.bookingOf(w.watches[10])}});
     }},
    {"watchMovedToAnotherBooking",
     [](Writer &w) {
         w.exec("UPDATE JBWatchLog SET BookNo = :B WHERE UniqueKey = :W",
                {{"B", w.bookingOf(w.watches[0])}, {"W", w.watches[11]}});
     }},
    {"newWatchOverEarlierChecks",
     [](Writer &w) {
         // Both checks exist before any watch row carries their key. The new watch copies watch
         // 1's booking and type and must show those checks.
         w.addCheck("WLT000004", "WLTNEWWATCH", 50);
         w.addCheck("WLT000005", "WLTNEWWATCH", 20);
         w.exec("INSERT INTO JBWatchLog (UniqueKey, WatchStart, BookNo, WatchTypeFKey, "
                "Complete, Suspend) SELECT 'WLTNEWWATCH', WatchStart, BookNo, WatchTypeFKey, "
                "0, 0 FROM JBWatchLog WHERE UniqueKey = :W", {{"W", w.watches[1]}});
     }},
    {"derivedValuesOverwritten",
     [](Writer &w) {
         // Writing the stored derived columns directly must still leave both the list and the
         // drift check matching the reference.
         w.exec("UPDATE JBWatchLog SET LastCheck = 0, BookCellKey = 'NOCELL' "
                "WHERE UniqueKey = :W", {{"W", w.watches[0]}});
     }},
    {"watchGivenAnotherKey",
     [](Writer &w) {
         // The watch's checks still carry the old key, so under the new key it has none.
         w.exec("UPDATE JBWatchLog SET UniqueKey = 'WLTRENAMED' WHERE UniqueKey = :W",
                {{"W", w.watches[2]}});
     }},
    {"cellMovedToAnotherDorm",
     [](Writer &w) {
         // Moves the cell of watch 12's booking to B-POD of MAIN; the booking itself is left
         // unchanged.
         w.exec("UPDATE CFGCELL SET DORMCODE = 'B-POD' WHERE CELLKEY = (SELECT b.CELLKEY "
                "FROM JAILBOOK b JOIN JBWatchLog x ON x.BookNo = b.BOOKNO WHERE "
                "x.UniqueKey = :W) AND FACILITYID = 'MAIN'", {{"W", w.watches[12]}});
     }},
    {"watchCompleted",
     [](Writer &w) {
         w.exec("UPDATE JBWatchLog SET Complete = 1 WHERE UniqueKey = :W",
                {{"W", w.watches[13]}});
     }},
    {"checkReplacedByOneOfAnotherWatch",
     [](Writer &w) {
         // The copy keeps the entry number, so it replaces watch 14's latest check with a check on
         // watch 15 at a shifted moment.
         w.replaceWithCopy("JBLOG", "JAILLOGNO = :N",
                           "WatchLogFKey = :TO, OccurrenceDateTime = OccurrenceDateTime - 1",
                           {{"N", w.latestEntryOf(w.watches[14])}, {"TO", w.watches[15]}});
     }},
    {"checkReplacedByActivityEntry",
     [](Writer &w) {
         // Watch 16 loses its latest check to an activity entry under the same number.
         w.replaceWithCopy("JBLOG", "JAILLOGNO = :N", "WatchLogFKey = ''",
                           {{"N", w.latestEntryOf(w.watches[16])}});
     }},
    {"newestCheckReplacedByOlderOneUnderItsUniqueKey",
     [](Writer &w) {
         // The copy gets a new number and an earlier moment but keeps every other column. Any
         // other unique column therefore collides, and the original newest check is replaced.
         w.replaceWithCopy("JBLOG", "JAILLOGNO = :N",
                           "JAILLOGNO = 'WLT000006', OccurrenceDateTime = OccurrenceDateTime - 2",
                           {{"N", w.latestEntryOf(w.watches[17])}});
     }},
    {"checkNumberTakenOverByUpdateOrReplace",
     [](Writer &w) {
         // The conflict clause removes the check that held the number, so watch 18 loses it
         // without any DELETE.
         w.engine("UPDATE OR REPLACE JBLOG SET JAILLOGNO = :N WHERE JAILLOGNO = :A",
                  {{"N", w.latestEntryOf(w.watches[18])}, {"A", w.activityEntry()}});
     }},
    {"bookingReplacedUnderItsUniqueKey",
     [](Writer &w) {
         // The booking of watch 19 is copied under a new number. A collision on any other unique
         // column removes the original.
         w.replaceWithCopy("JAILBOOK", "BOOKNO = :B", "BOOKNO = 'WLTNEWBOOK'",
                           {{"B", w.bookingOf(w.watches[19])}});
     }},
    {"bookingUniqueKeyTakenOverByUpdateOrReplace",
     [](Writer &w) {
         // The booking copied above takes the unique key of watch 20's booking, and the conflict
         // clause removes the row that held that key.
         w.engine("UPDATE OR REPLACE JAILBOOK SET UNIQUEKEY = (SELECT UNIQUEKEY FROM JAILBOOK "
                  "WHERE BOOKNO = :B) WHERE BOOKNO = 'WLTNEWBOOK'",
                  {{"B", w.bookingOf(w.watches[20])}});
     }},
};

class WatchList : public JailLogDemo
{
protected:
    void SetUp() override
    {
        // A larger demo at the fixed now, with enough open watches that have checks for every
        // write case.
        jl::admin::DemoOptions options;
        options.now = kJailNow;
        options.entries = 3000;
        options.inmates = 120;
        options.watches = 40;
        paths = install.copyDemo(options);
        make();
        // A second connection on the same settings file plays the other program, with its server
        // clock pinned to the demo's now.
        otherSettings = jailSettingsOf(paths.settingsFile);
        other.setQvConfigInfo(otherSettings.get());
        other.setProgramName("JAIL");
        other.setServerClock([] { return kJailNow; });
        other.open();
    }

    // Rows as "name=value|..." strings over every field.
    static QStringList rows(TQvDataSet &d)
    {
        QStringList all;
        for (d.first(); !d.eof(); d.next()) {
            QStringList row;
            for (int i = 0; i < d.fieldCount(); ++i)
                row << d.fields(i).fieldName() + "=" + d.fields(i).asString();
            all << row.join("|");
        }
        all.sort();  // watches due at the same minute come in either order
        return all;
    }

    // The module's watch list under the given filter.
    QStringList listed(const QString &filter)
    {
        TQvMSQuery &view = module->qryJBWatchLog();
        view.close();
        view.setMacro("UserFilter", filter);
        view.open();
        return rows(view);
    }

    // The reference statement, run on the module's connection under the same macro.
    QStringList reference(const QString &filter)
    {
        TQvMSQuery q;
        q.setConnection(&module->dbJail());
        q.setSQLText(QString::fromLatin1(kReferenceStatement));
        q.setMacro("UserFilter", filter);
        q.open();
        return rows(q);
    }

    // Every dorm of every facility, a dorm asked for in the other facility,
    // and every open watch at once.
    QStringList filters()
    {
        // The empty filter lists every open watch.
        QStringList all{QString()};
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText("SELECT FACILITYID, DORMCODE FROM CFGDORMS ORDER BY FACILITYID, DORMCODE");
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            const QString facility = q->fields(0).asString();
            const QString dorm = q->fields(1).asString();
            // Each dorm is asked for in its own facility and in the other one; any facility that
            // is not MAIN pairs with MAIN.
            all << jl::jaillog::WatchListUserFilter(facility, dorm)
                << jl::jaillog::WatchListUserFilter(facility == "MAIN" ? "ANNEX" : "MAIN",
                                                    dorm);
        }
        return all;
    }

    // The list of every filter equals the reference; answers all rows seen.
    QStringList expectSameAsReference(const char *after)
    {
        QStringList seen;
        for (const QString &filter : filters()) {
            const QStringList mine = listed(filter);
            EXPECT_EQ(mine.join('\n').toStdString(),
                      reference(filter).join('\n').toStdString())
                << "after " << after << ", filter" << filter.toStdString();
            // Only the filtered lists are gathered into the answer.
            if (!filter.isEmpty())
                seen << mine;
        }
        // Values the list cannot show (a watch whose booking is gone) are
        // still kept right.
        const auto drift = module->dbJail().backend().prepare(
            "SELECT w.UniqueKey FROM JBWatchLog w WHERE w.BookCellKey IS NOT (SELECT b.CELLKEY "
            "FROM JAILBOOK b WHERE b.BOOKNO = w.BookNo) OR w.LastCheck IS NOT (SELECT "
            "MAX(e.OccurrenceDateTime) FROM JBLOG e WHERE e.WatchLogFKey = w.UniqueKey AND "
            "e.OccurrenceDateTime IS NOT NULL AND e.WatchLogFKey <> '')");
        drift->run();
        // Any row returned names a watch whose stored values differ from the derived ones; the
        // first such watch is reported.
        const bool drifted = drift->next();
        EXPECT_FALSE(drifted) << "after " << after << ", watch "
                              << (drifted ? drift->text(0).toStdString() : std::string());
        return seen;
    }

    // Handed to the other connection as a raw pointer. Members are destroyed in reverse order, so
    // the connection goes first.
    std::unique_ptr<TQvCustomConfigInfo> otherSettings;
    TQvSQLDatabase other;
};

// The generated data must already show watches with and without checks, plus an overdue one. After
// that, each write is followed by the full comparison.
TEST_F(WatchList, HoldsTheReferenceRowsThroughEveryWriteOfAnotherProgram)
{
    const QStringList generated = expectSameAsReference("generation");
    EXPECT_FALSE(generated.filter("hasLogs=0").isEmpty());
    EXPECT_FALSE(generated.filter("hasLogs=1").isEmpty());
    EXPECT_FALSE(generated.filter("NextEntry=-").isEmpty());

    Writer writer{other, {}};
    auto q = other.CreateDataSet();
    // Open watches that have at least one entry, ordered by key, so each case's index picks a
    // fixed watch.
    q->setSQLText("SELECT UniqueKey FROM JBWatchLog WHERE Complete = 0 AND Suspend = 0 "
                  "AND UniqueKey IN (SELECT WatchLogFKey FROM JBLOG) ORDER BY UniqueKey");
    q->open();
    for (q->first(); !q->eof(); q->next())
        writer.watches << q->fields(0).asString();
    // The cases use indices 0 to 20.
    ASSERT_GE(writer.watches.size(), 21);

    for (const WriteCase &c : kWrites) {
        c.write(writer);
        expectSameAsReference(c.name);
    }
}

} // namespace
