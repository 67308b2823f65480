// Saving a log entry between workstations: the entry's row lock, a save
// killed half-way, two officers linking inmates to one entry, values that
// must come back exactly, and saves the database refuses.

#include "jaillog_fixture.h"
#include "support/printers.h"
#include "support/workstation.h"

#include "db/connection/transactionscope.h"
#include "db/errors.h"
#include "db/platform.h"

#include <QProcess>

#include <csignal>

#include <sys/resource.h>
#include <sys/types.h>

namespace {

// Percent-encodes the UTF-8 bytes, so text with spaces, line breaks or non-Latin characters goes
// into a workstation step line as one run without spaces. For example, "Link Inmates" becomes
// "Link%20Inmates".
QString encoded(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

class WritePath : public JailLogDemo
{
protected:
    // Every test works on the lowest JAILLOGNO and on the BOOKNO/TVRAID pairs read here, in BOOKNO
    // order. Bookings are used up to index 4, so at least six must exist.
    void SetUp() override
    {
        JailLogDemo::SetUp();
        make();
        module->Session().beginLogin(QStringLiteral("MWHITFIELD"));
        entryNo = first("SELECT MIN(JAILLOGNO) FROM JBLOG").toString();
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText("SELECT BOOKNO, TVRAID FROM JAILBOOK ORDER BY BOOKNO");
        q->open();
        for (q->first(); !q->eof(); q->next())
            bookings << QStringList{q->fields(0).asString(), q->fields(1).asString()};
        ASSERT_GE(bookings.size(), 6);
    }

    // Returns the first column of the first row of the query, as an int.
    int count(const QString &tsql) { return first(tsql).toInt(); }
    int entryRows(const QString &no)
    {
        // The number is pasted into the SQL text, so these helpers are given only the entry
        // numbers the tests make themselves. Notes are read through storedNotes, which binds a
        // parameter instead.
        return count("SELECT COUNT(*) FROM JBLOG WHERE JAILLOGNO = '" + no + "'");
    }
    int linkRows(const QString &no)
    {
        // The link table's column is spelled JAILOGNO, unlike JBLOG's JAILLOGNO.
        return count("SELECT COUNT(*) FROM JL_JB_XREF WHERE JAILOGNO = '" + no + "'");
    }
    int auditRows(const QString &no)
    {
        // Audit rows point to their entry through KEY1.
        return count("SELECT COUNT(*) FROM JAILTRANSLOG WHERE KEY1 = '" + no + "'");
    }
    // SQLite's integrity check answers with the single row "ok" when the file is undamaged.
    QString integrity() { return first("PRAGMA integrity_check").toString(); }
    // Builds the step that links one booking, for example "link <BOOKNO> <TVRAID>" for booking 0.
    QString linkStep(int booking) const
    {
        return "link " + bookings.at(booking).at(0) + " " + bookings.at(booking).at(1);
    }

    // Each call reopens the module's one query object. Any reference returned by an earlier call
    // therefore shows the newly opened entry too. The query is closed first so the new parameter
    // takes effect.
    TQvMSQuery &openEntry(const QString &no)
    {
        TQvMSQuery &entry = module->qrySpecificJailLog();
        entry.close();
        entry.paramByName("JAILLOGNO").setAsString(no);
        entry.open();
        return entry;
    }
    // Reads through a separate data set with a bound parameter, so the result is what the file
    // holds, not what the query has buffered.
    QString storedNotes(const QString &no)
    {
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText("SELECT LOGENTRY FROM JBLOG WHERE JAILLOGNO = :NO");
        q->paramByName("NO").setAsString(no);
        q->open();
        return q->fields(0).asString();
    }

    QString entryNo;
    QList<QStringList> bookings;
};

// ---------------------------------------------------------------- row lock

TEST_F(WritePath, OtherWorkstationsEditIsRefusedNamingItUntilItLetsGo)
{
    // The three ways the other workstation can stop editing. Each must release the row lock.
    enum class Ending { Post, Cancel, Killed };
    for (Ending ending : {Ending::Post, Ending::Cancel, Ending::Killed}) {
        SCOPED_TRACE(int(ending));
        // A fresh workstation each round, since the Killed case ends its process.
        Workstation other(paths.settingsFile, "JDOE");
        ASSERT_TRUE(other.ready());
        // Set one second back, to give slack when comparing against the lock time recorded below.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // "open" answers OK followed by data (the running count, as "OK 5" shows further down), so
        // only the first two characters are checked.
        ASSERT_EQ(other.step("open " + entryNo).left(2), "OK");
        ASSERT_EQ(other.step("edit"), "OK");

        TQvMSQuery &entry = openEntry(entryNo);
        try {
            // Both processes run on this machine under this OS user. The lock error must therefore
            // name this user and computer, and the other program, jaillogwriter.
            entry.edit();
            FAIL() << "the entry another workstation edits was put into edit";
        } catch (const EQvDBLockError &error) {
            EXPECT_EQ(error.UserName, jl::platform::osUserName());
            EXPECT_EQ(error.ComputerName, jl::platform::computerName());
            EXPECT_EQ(error.ProgramName, "jaillogwriter");
            EXPECT_EQ(error.TableName, "JBLOG");
            EXPECT_GE(error.TimeLocked, before);
            EXPECT_LE(error.TimeLocked, QDateTime::currentDateTime());
            const QString message = error.message();
            // The message text puts each detail on its own CRLF-terminated line, indented by five
            // spaces, after a fixed first sentence.
            EXPECT_TRUE(message.startsWith("The requested lock could not be granted."));
            for (const QString &line : {"     User Name: " + error.UserName,
                                        "     Computer Name: " + error.ComputerName,
                                        QString("     Program Name: jaillogwriter"),
                                        QString("     Table Name: JBLOG")}) {
                EXPECT_TRUE(message.contains("\r\n" + line)) << qPrintable(line);
            }
            EXPECT_TRUE(message.contains("     Time Locked: "));
        }
        // A refused edit leaves the query in Browse, not half in Edit.
        EXPECT_EQ(entry.state(), DataSetState::Browse);

        switch (ending) {
        case Ending::Post:
            ASSERT_EQ(other.step("notes " + encoded("posted")), "OK");
            ASSERT_EQ(other.step("post"), "OK");
            break;
        case Ending::Cancel:
            ASSERT_EQ(other.step("cancel"), "OK");
            break;
        case Ending::Killed:
            other.killHard();
            break;
        }
        // Once the other workstation posts, cancels or is killed hard, the edit must be granted. A
        // lock must not outlive the process that held it.
        entry.edit();
        EXPECT_EQ(entry.state(), DataSetState::Edit);
        if (ending == Ending::Post) {  // the edit read the row the other one saved
            EXPECT_EQ(entry.fieldByName("LOGENTRY").asString(), "posted");
        }
        entry.cancel();
    }
}

// ---------------------------------------------------------------- connections

// A workstation keeps several connections on the jail file (the data modules).
// Opening a later one must leave the earlier ones' hold on the file: without
// it, another workstation that saves and quits takes the journal with it, and
// the earlier connection reads an old or damaged file.
TEST_F(WritePath, AnotherConnectionOfThisProcessLeavesTheFirstSeeingOtherWorkstationsSaves)
{
    // SEEN1 must not exist yet, so the row found afterwards can only be the other workstation's
    // save.
    ASSERT_EQ(count("SELECT COUNT(*) FROM JBLOG WHERE JAILLOGNO = 'SEEN1'"), 0);
    TdtmJailLogServices services;
    // Stub services for the second module: shared integers return their default, and a login maps
    // to "P-" plus the login.
    services.sharedInteger = [](const QString &, const QString &, int d) { return d; };
    services.loginPerNo = [](const QString &login) { return "P-" + login; };
    // A second module in this same process, on the same settings file: this is the later
    // connection.
    TdtmJailLog second(jailSettingsOf(paths.settingsFile), std::move(services));
    auto read = second.dbJail().CreateDataSet();
    read->setSQLText("SELECT COUNT(*) FROM JBLOG");
    // The earlier connection has read the file before the other workstation writes and quits.
    read->open();
    ASSERT_GT(read->fields(0).asInteger(), 0);
    {
        Workstation other(paths.settingsFile, "JDOE");
        ASSERT_TRUE(other.ready());
        ASSERT_EQ(other.step("new SEEN1"), "OK");
        ASSERT_EQ(other.step("post"), "OK");
    }  // it quits: its connection was the last one it had on the file
    // The earlier connection must see the row saved by the process that has quit, and the file
    // must still pass the integrity check.
    EXPECT_EQ(entryRows("SEEN1"), 1);
    EXPECT_EQ(integrity(), "ok");
}

// ---------------------------------------------------------------- kill -9

// The editor's save as it runs: the entry with its audit row in one
// transaction, then the links with the head count they change in another.
const QStringList kSaveSteps = {"begin", "new %1", "notes typed", "post",   "audit Save", "commit",
                                "begin", "link 0", "link 1",      "link 2", "count 3",    "commit"};
// Index of the first commit (the entry and its audit row) and of the second (links and count) in
// kSaveSteps.
constexpr int kEntryCommitted = 5;
constexpr int kLinksCommitted = 11;

// Kills start right after "post", at index 3. Kills after index 3 or 4 must leave nothing. Kills
// from index 5 to 10 must leave the entry and audit row but no links.
TEST_F(WritePath, SaveKilledAtAnyStepKeepsExactlyWhatWasCommitted)
{
    // Killed right after the step of that index answered.
    for (int killAfter = 3; killAfter < kSaveSteps.size(); ++killAfter) {
        SCOPED_TRACE(
            qPrintable(QStringLiteral("%1: %2").arg(killAfter).arg(kSaveSteps.at(killAfter))));
        // A separate entry number per kill point (K3 to K11), so rounds never see each other's
        // rows.
        const QString no = QStringLiteral("K%1").arg(killAfter);
        Workstation other(paths.settingsFile, "JDOE");
        ASSERT_TRUE(other.ready());
        for (int i = 0; i <= killAfter; ++i) {
            QString step = kSaveSteps.at(i);
            // "link n" becomes the real booking pair of booking n, and "%1" in "new %1" becomes
            // this round's number.
            if (step.startsWith("link "))
                step = linkStep(step.mid(5).toInt());
            ASSERT_EQ(other.step(step.replace("%1", no)).left(2), "OK") << qPrintable(step);
        }
        other.killHard();

        // For example, a kill after index 8 (the second link) gives entrySaved true and linksSaved
        // false: one entry, one audit row, no links, and RUNNINGCOUNT 0.
        const bool entrySaved = killAfter >= kEntryCommitted;
        const bool linksSaved = killAfter >= kLinksCommitted;
        EXPECT_EQ(entryRows(no), entrySaved ? 1 : 0);
        EXPECT_EQ(auditRows(no), entrySaved ? 1 : 0);
        EXPECT_EQ(linkRows(no), linksSaved ? 3 : 0);
        if (entrySaved) {
            // The count of 3 is present only once the second transaction committed along with its
            // three links.
            EXPECT_EQ(count("SELECT RUNNINGCOUNT FROM JBLOG WHERE JAILLOGNO = '" + no + "'"),
                      linksSaved ? 3 : 0);
            EXPECT_EQ(storedNotes(no), "typed");
            // The killed writer's row lock went with it.
            TQvMSQuery &entry = openEntry(no);
            EXPECT_NO_THROW(entry.edit());
            entry.cancel();
        }
        // Even a process killed in the middle of a transaction must leave the file passing the
        // integrity check.
        EXPECT_EQ(integrity(), "ok");
    }
}

// ---------------------------------------------------------------- two officers

TEST_F(WritePath, TwoOfficersLinkingToOneEntryKeepBothSetsAndBothCounts)
{
    // Starting from 5 makes both opens answer "OK 5" and gives each count step a known base.
    exec("UPDATE JBLOG SET RUNNINGCOUNT = 5 WHERE JAILLOGNO = '" + entryNo + "'");
    const int linksBefore = linkRows(entryNo);
    Workstation a(paths.settingsFile, "JDOE");
    // The third argument lets b wait for the write lock. The next test passes 0, and there b is
    // refused at once.
    Workstation b(paths.settingsFile, "RROE", 600000);
    ASSERT_TRUE(a.ready() && b.ready());
    // Both read the entry before either saves.
    ASSERT_EQ(a.step("open " + entryNo), "OK 5");
    ASSERT_EQ(b.step("open " + entryNo), "OK 5");

    ASSERT_EQ(a.step("begin"), "OK");
    ASSERT_EQ(a.step(linkStep(0)), "OK");
    // b's first write waits behind a's transaction; its answer is read only
    // after a committed, and a's steps meanwhile are not held up by b.
    ASSERT_EQ(b.step("begin"), "OK");
    // Sent without reading the answer, so the test can keep driving a while b is blocked.
    b.send(linkStep(2));
    ASSERT_EQ(a.step(linkStep(1)), "OK");
    // a adds its two links to the 5 it read, which gives 7.
    ASSERT_EQ(a.step("count 2"), "OK 7");
    ASSERT_EQ(a.step("audit " + encoded("Link Inmates")), "OK");
    ASSERT_EQ(a.step("commit"), "OK");

    // b's first link answers only now, after a's commit released the write lock.
    ASSERT_EQ(b.readLine(), "OK");
    for (int booking : {3, 4})
        ASSERT_EQ(b.step(linkStep(booking)), "OK");
    // The count is read again inside b's transaction: a's two are kept.
    ASSERT_EQ(b.step("count 3"), "OK 10");
    ASSERT_EQ(b.step("commit"), "OK");

    EXPECT_EQ(count("SELECT RUNNINGCOUNT FROM JBLOG WHERE JAILLOGNO = '" + entryNo + "'"), 10);
    // Five new link rows: bookings 0 and 1 from a, and 2, 3 and 4 from b.
    EXPECT_EQ(linkRows(entryNo), linksBefore + 5);
    // Each booking is linked exactly once: no write is lost or doubled by the wait.
    for (int booking = 0; booking < 5; ++booking) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM JL_JB_XREF WHERE JAILOGNO = '" + entryNo
                        + "' AND BOOKNO = '" + bookings.at(booking).at(0) + "'"),
                  1) << booking;
    }
}

TEST_F(WritePath, OfficerWhoCannotWaitIsToldSoAndSavesNothing)
{
    exec("UPDATE JBLOG SET RUNNINGCOUNT = 5 WHERE JAILLOGNO = '" + entryNo + "'");
    const int linksBefore = linkRows(entryNo);
    Workstation a(paths.settingsFile, "JDOE");
    // No wait: b gives up as soon as the write lock is held by a.
    Workstation b(paths.settingsFile, "RROE", 0);
    ASSERT_TRUE(a.ready() && b.ready());
    ASSERT_EQ(a.step("open " + entryNo), "OK 5");
    ASSERT_EQ(b.step("open " + entryNo), "OK 5");
    ASSERT_EQ(a.step("begin"), "OK");
    ASSERT_EQ(a.step(linkStep(0)), "OK");

    ASSERT_EQ(b.step("begin"), "OK");
    // "claim" asks for the write lock. a holds it since its first link, so b gets a readable ERR
    // line without the SQL statement text.
    const QString refused = b.step("claim");
    EXPECT_TRUE(refused.startsWith("ERR ")) << qPrintable(refused);
    EXPECT_TRUE(refused.contains("another workstation")) << qPrintable(refused);
    EXPECT_FALSE(refused.contains("Statement:")) << qPrintable(refused);
    // Without the write lock b writes nothing either.
    EXPECT_TRUE(b.step(linkStep(3)).startsWith("ERR "));
    EXPECT_TRUE(b.step("count 3").startsWith("ERR "));
    // Ends b's failed transaction so that b can start a new one later.
    ASSERT_EQ(b.step("rollback"), "OK");

    // With b refused, only a's single link counts: 5 + 1 = 6.
    ASSERT_EQ(a.step("count 1"), "OK 6");
    ASSERT_EQ(a.step("commit"), "OK");
    EXPECT_EQ(count("SELECT RUNNINGCOUNT FROM JBLOG WHERE JAILLOGNO = '" + entryNo + "'"), 6);
    EXPECT_EQ(linkRows(entryNo), linksBefore + 1);

    // Once a is done, b saves as usual.
    ASSERT_EQ(b.step("begin"), "OK");
    ASSERT_EQ(b.step(linkStep(3)), "OK");
    // b starts from the 6 a committed: 6 + 3 = 9.
    ASSERT_EQ(b.step("count 3"), "OK 9");
    ASSERT_EQ(b.step("commit"), "OK");
    // Two links in all: booking 0 from a and booking 3 from b.
    EXPECT_EQ(linkRows(entryNo), linksBefore + 2);
}

// ---------------------------------------------------------------- values

QString longNotes()
{
    // The piece mixes Latin, Cyrillic and CJK text with an emoji that takes two UTF-16 units.
    const QString piece = QStringLiteral("Cell 4 check, all quiet. Проверка камеры. 巡回完了 🚔 ");
    QString text;
    while (text.size() < 100000)
        text += piece;
    // Exactly 100,000 UTF-16 units. The cut can fall in the middle of the emoji.
    text.truncate(100000);
    // A lone high surrogate at the end would not survive a round trip through UTF-8, so it is
    // replaced by a plain letter.
    if (text.back().isHighSurrogate())
        text.back() = QLatin1Char('x');
    return text;
}

TEST_F(WritePath, NotesComeBackExactlyAsTyped)
{
    // The cases cover long text, non-Latin scripts, combined emoji, quotes, text that looks like
    // SQL, every kind of line break, leading and trailing blanks, and tokens that look like
    // parameters or macros.
    const QString cases[] = {
        longNotes(),
        QStringLiteral("Заключённый переведён в блок Б"),
        QStringLiteral("收容者は点呼に出席した。食事を拒否。"),
        QStringLiteral("Inmate smiled 😀 then 🧑🏽‍⚖️ arrived"),
        QStringLiteral("He said \"don't\" and 'won''t' `again`"),
        QStringLiteral("'; DROP TABLE JAILLOG; --"),
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("line one\r\nline two\r\n\r\nline four"),
        QStringLiteral("unix\nbreaks\rand a lone CR"),
        QStringLiteral("trailing blanks kept   "),
        QStringLiteral("   leading and tab\t"),
        QStringLiteral("&UserFilter :JAILLOGNO %1 ? @p"),
    };
    int n = 0;
    for (const QString &notes : cases) {
        SCOPED_TRACE(qPrintable(notes.left(40)));
        // A new entry, then the same text written over an existing one.
        const QString no = QStringLiteral("V%1").arg(++n);
        // No row has this number yet, so the query opens empty and append starts a new row.
        TQvMSQuery &entry = openEntry(no);
        entry.append();
        // The fields a new entry needs, with the notes under test last.
        for (const auto &[field, value] : std::initializer_list<std::pair<QString, QVariant>>{
                 {"JAILLOGNO", no}, {"EntryDateTime", kJailNow}, {"LOGCODE", "MEAL"},
                 {"FACICODE", "MAIN"}, {"DOORMSCODE", "A-POD"}, {"USERNAME", "MWHITFIELD"},
                 {"WatchLogFKey", QString("")}, {"LOGENTRY", notes}}) {
            entry.fieldByName(field).setValue(value);
        }
        entry.post();
        // Checked both in the stored row and as read back through the entry query.
        EXPECT_EQ(storedNotes(no), notes);
        EXPECT_EQ(openEntry(no).fieldByName("LOGENTRY").asString(), notes);

        // This reopens the same query object on the shared entry, which is overwritten with the
        // same text.
        TQvMSQuery &existing = openEntry(entryNo);
        existing.edit();
        existing.fieldByName("LOGENTRY").setAsString(notes);
        existing.post();
        EXPECT_EQ(openEntry(entryNo).fieldByName("LOGENTRY").asString(), notes);
        // The edit reads the row again before it starts.
        TQvMSQuery &again = openEntry(entryNo);
        again.edit();
        EXPECT_EQ(again.fieldByName("LOGENTRY").asString(), notes);
        again.cancel();
    }
    // The table's 1500 rows plus one new row per case. Overwriting the shared entry adds none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBLOG"), 1500 + n);
}

// ---------------------------------------------------------------- transactions

TEST_F(WritePath, RolledBackSaveHandsTheEntryBackAsItWasBeforeTheTransaction)
{
    struct Case
    {
        const char *name;
        // When false, the query is in Browse as the transaction starts, so only the count edit
        // writes.
        bool editBefore;     // the officer typed before the save began
        bool countEdit;      // the save edits the entry again for the head count
        bool commit;
        DataSetState after;
        const char *notesAfter;
    };
    // Whatever the count edit did, a rollback hands back the state from before the transaction. A
    // typed entry comes back in Edit with the typed text. An entry that was in Browse comes back
    // with the stored text. The count goes back to 4 unless committed.
    const Case cases[] = {
        {"typed, rolled back", true, false, false, DataSetState::Edit, "typed"},
        {"typed, count, rolled back", true, true, false, DataSetState::Edit, "typed"},
        {"edited inside, rolled back", false, true, false, DataSetState::Browse, "stored"},
        {"typed, count, committed", true, true, true, DataSetState::Browse, "typed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored notes and a count of 4.
        exec("UPDATE JBLOG SET LOGENTRY = 'stored', RUNNINGCOUNT = 4 WHERE JAILLOGNO = '"
             + entryNo + "'");
        TQvMSQuery &entry = openEntry(entryNo);
        if (c.editBefore) {
            entry.edit();
            entry.fieldByName("LOGENTRY").setAsString("typed");
        }
        {
            // Leaving this scope without commit() rolls the transaction back.
            TransactionScope transaction(module->dbJail());
            entry.post();
            if (c.countEdit) {
                entry.edit();  // the row's own lock, still held for the transaction
                entry.fieldByName("RUNNINGCOUNT").setAsInteger(6);
                entry.post();
            }
            if (c.commit)
                transaction.commit();
        }
        EXPECT_EQ(entry.state(), c.after);
        EXPECT_EQ(entry.fieldByName("LOGENTRY").asString(), c.notesAfter);
        EXPECT_EQ(entry.fieldByName("RUNNINGCOUNT").asInteger(), c.commit ? 6 : 4);
        EXPECT_EQ(storedNotes(entryNo), c.commit ? "typed" : "stored");

        // The entry's lock is held exactly while it is in edit again.
        auto other = module->dbJail().CreateDataSet();
        other->setSQLText("SELECT * FROM JBLOG WHERE JAILLOGNO = '" + entryNo + "'");
        other->open();
        // An entry handed back in Edit holds its row lock again, so a second data set is refused
        // until the entry posts. After that the lock is free in every case.
        if (c.after == DataSetState::Edit) {
            EXPECT_THROW(other->edit(), EQvDBLockError);
            entry.post();
            EXPECT_EQ(storedNotes(entryNo), "typed");
        }
        EXPECT_NO_THROW(other->edit());
        other->cancel();
    }
}

// ---------------------------------------------------------------- refused saves

TEST_F(WritePath, SaveWhileAnotherWorkstationWritesKeepsTheTypedTextAndSaysWhy)
{
    module->dbJail().close();
    // With no lock wait, the save below fails at once while the other workstation holds the write
    // lock.
    module->dbJail().options().DefaultLockTimeout = 0;
    const QString before = storedNotes(entryNo);
    Workstation other(paths.settingsFile, "JDOE");
    ASSERT_TRUE(other.ready());

    TQvMSQuery &entry = openEntry(entryNo);
    entry.edit();
    entry.fieldByName("LOGENTRY").setAsString("typed while busy");
    ASSERT_EQ(other.step("begin"), "OK");
    // The other workstation now holds the write lock until it rolls back.
    ASSERT_EQ(other.step("claim"), "OK");
    try {
        entry.post();
        FAIL() << "the save went through while another workstation wrote";
    } catch (const EDatabaseError &error) {
        // The officer is told another workstation is writing, without the SQL text.
        EXPECT_TRUE(error.message().contains("another workstation")) << qPrintable(error.message());
        EXPECT_FALSE(error.message().contains("Statement:")) << qPrintable(error.message());
    }
    // The refused save keeps the query in Edit with the typed text, so the same save can be tried
    // again.
    EXPECT_EQ(entry.state(), DataSetState::Edit);
    EXPECT_EQ(entry.fieldByName("LOGENTRY").asString(), "typed while busy");
    ASSERT_EQ(other.step("rollback"), "OK");
    EXPECT_EQ(storedNotes(entryNo), before);

    // Once the other workstation has rolled back, the very same post goes through.
    entry.post();
    EXPECT_EQ(storedNotes(entryNo), "typed while busy");
}

// Writes beyond a file size limit fail as on a full disk.
class FullDisk
{
public:
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of killing the
    // test process. Only the soft limit is lowered.
    explicit FullDisk(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit before the old handler, so no write past the limit can meet the
    // default action.
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits and SIGXFSZ handler in force before, restored on destruction.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(WritePath, SaveRefusedByAFullDiskKeepsTheEntryInEditAndNothingHalfSaved)
{
    // 100,000 characters of notes, far more than the 8192-byte limit.
    const QString notes = longNotes();
    struct Case { const char *name; bool newEntry; };
    for (const Case c : {Case{"new entry", true}, Case{"existing entry", false}}) {
        SCOPED_TRACE(c.name);
        // FULL1 has no row, so the first case inserts a new entry and the second overwrites the
        // shared one.
        const QString no = c.newEntry ? QStringLiteral("FULL1") : entryNo;
        const int links = linkRows(no);
        const int audits = auditRows(no);
        // A new entry has no stored notes to compare against.
        const QString storedBefore = c.newEntry ? QString() : storedNotes(no);
        TQvMSQuery &entry = openEntry(no);
        if (c.newEntry) {
            entry.append();
            entry.fieldByName("JAILLOGNO").setAsString(no);
            entry.fieldByName("WatchLogFKey").setAsString("");
        } else {
            entry.edit();
        }
        entry.fieldByName("LOGENTRY").setAsString(notes);
        // Remembered so the failed save can be checked to keep the query in the same state it was
        // in, whether appending or editing.
        const DataSetState editing = entry.state();

        QString failure;
        {
            FullDisk full(8192);
            try {
                // Entry, link and audit row in one transaction. A failure at any of them leaves
                // the scope without commit, which rolls all back.
                TransactionScope transaction(module->dbJail());
                entry.post();
                TQvMSQuery &insert = module->qryInsertInmateIntoJailLogRef();
                insert.paramByName("JAILOGNO").setAsString(no);
                insert.paramByName("BOOKNO").setAsString(bookings.at(0).at(0));
                insert.paramByName("MNINO").setAsString(bookings.at(0).at(1));
                insert.paramByName("UNIQUEKEY").setAsString(NewUniqueKey());
                insert.execSQL();
                module->WriteJailLogTransLog(no, "", "", "Save", "JBLOG", etUpdate);
                transaction.commit();
            } catch (const EQvError &error) {
                failure = error.message();
            }
        }
        ASSERT_FALSE(failure.isEmpty()) << "the save went through beyond the size limit";
        EXPECT_FALSE(failure.contains("Statement:")) << qPrintable(failure);
        EXPECT_EQ(entry.state(), editing);
        EXPECT_EQ(entry.fieldByName("LOGENTRY").asString(), notes);
        // No transaction may be left open after the failed save.
        EXPECT_FALSE(module->dbJail().inTransaction());

        // Nothing was half saved: no new row, the old notes, and the same link and audit counts.
        EXPECT_EQ(entryRows(no), c.newEntry ? 0 : 1);
        if (!c.newEntry) {
            EXPECT_EQ(storedNotes(no), storedBefore);
        }
        EXPECT_EQ(linkRows(no), links);
        EXPECT_EQ(auditRows(no), audits);
        EXPECT_EQ(integrity(), "ok");

        // With room again the same typed entry saves.
        {
            // The same query, still holding the typed notes, saves once writes fit again.
            TransactionScope transaction(module->dbJail());
            entry.post();
            transaction.commit();
        }
        EXPECT_EQ(entry.state(), DataSetState::Browse);
        EXPECT_EQ(storedNotes(no), notes);
    }
}

} // namespace
