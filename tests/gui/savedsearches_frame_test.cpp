// The saved searches pane on a demo installation: saving and naming in
// place, the rename rules and their messages, opening by menu, Enter and
// double click, deleting, rows another workstation deleted, the tooltip,
// colours and showing; every search tab saved and opened again on a fresh
// pane; and damaged search strings opened without harm.

#include "core/access_fixture.h"
#include "core/search_demo.h"

#include "core/search/filterformat.h"
#include "core/search/filterlist.h"
#include "core/ui/recordinginteraction.h"
#include "db/routines/datasetroutines.h"
#include "db/uniqueid.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"
#include "gui/search/savedsearchesframe.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

namespace {

using Button = UserInteraction::Button;
using Kind = UserInteraction::MessageKind;

const QString STX(QChar(0x02));
const QString ETX(QChar(0x03));
const QString US(QChar(0x1F));

const QStringList kActivityStatement = {
    "SELECT JAILLOGNO, EntryDateTime",
    "FROM JBLOG a (ReadUncommitted)",
    "  LEFT OUTER JOIN (SELECT DISTINCT JAILOGNO FROM JL_JB_XREF (ReadUncommitted)) b "
    "ON a.JAILLOGNO = b.JAILOGNO",
    "WHERE",
    "1 = 1",
    "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null))",
    "ORDER BY EntryDateTime DESC"};

const QString kDuplicate = "A search with the name you specified already exists.\r\n"
                           "Specify a different search name.";

class SavedSearchesPane : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        jl::search::format::setWorkstationLocale(QLocale(QLocale::German, QLocale::Germany));
        emp.setQvConfigInfo(config.get());
        emp.setProgramName("EmpMast");
        other.setQvConfigInfo(config.get());
        other.setProgramName("EmpMast");
        pane = makePane();
        pane->OnOpenSearch = [this](const QString &state) { opened << state; };
    }

    std::unique_ptr<TfraSavedSearches> makePane()
    {
        auto p = std::make_unique<TfraSavedSearches>();
        p->setConnection(&emp);
        p->setPerNo("P7");
        p->resize(200, 300);
        return p;
    }

    QStringList captions() const { return captionsOf(*pane); }
    static QStringList captionsOf(const TfraSavedSearches &p)
    {
        QStringList names;
        for (int i = 0; i < p.lvSavedSearches->count(); ++i)
            names << p.lvSavedSearches->item(i)->text();
        return names;
    }

    QStringList storedNames()
    {
        auto q = other.CreateDataSet();
        q->setSQLText("SELECT SearchName FROM SavedSearches ORDER BY SearchName");
        q->open();
        QStringList names;
        for (q->first(); !q->eof(); q->next())
            names << q->fields(0).asString();
        return names;
    }

    // Three saved searches, "Search 1" to "Search 3", none being edited.
    void saveThree()
    {
        for (int i = 1; i <= 3; ++i)
            pane->SaveSearch(QString("0%1").arg(i % 2), QString("SUMMARY %1").arg(i));
        closeEditor();
    }

    QLineEdit *editor() const
    {
        for (QLineEdit *e : pane->lvSavedSearches->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    void closeEditor()
    {
        if (QLineEdit *e = editor())
            QTest::keyClick(e, Qt::Key_Escape);
        QApplication::processEvents();
    }

    void select(const QString &caption)
    {
        const auto found = pane->lvSavedSearches->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        pane->lvSavedSearches->setCurrentItem(found.first());
    }

    QString keyOf(const QString &caption)
    {
        return pane->Searches().Item(pane->Searches().IndexOfCaption(caption)).search.UniqueKey();
    }

    ScopedRecordingInteraction ui;
    TQvSQLDatabase emp;
    TQvSQLDatabase other;
    std::unique_ptr<TfraSavedSearches> pane;
    QStringList opened;
};

TEST_F(SavedSearchesPane, ASavedSearchIsNamedInPlaceAndTheListResorts)
{
    pane->show();
    pane->SaveSearch("00", "first");
    closeEditor();
    pane->SaveSearch("01", "second");
    QLineEdit *edit = editor();
    ASSERT_NE(edit, nullptr) << "the new search's name is being edited";
    EXPECT_EQ(edit->text(), "Search 2");
    EXPECT_EQ(pane->lvSavedSearches->currentItem()->text(), "Search 2");

    edit->selectAll();
    QTest::keyClicks(edit, "Arrests this week");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits once it has had the key

    EXPECT_EQ(captions(), QStringList({"Arrests this week", "Search 1"}));
    EXPECT_EQ(storedNames(), QStringList({"Arrests this week", "Search 1"}));
    EXPECT_EQ(pane->lvSavedSearches->currentItem()->text(), "Arrests this week");
    EXPECT_TRUE(pane->MakeVisibleTimer().isActive());
    EXPECT_EQ(pane->MakeVisibleTimer().interval(), 100);
    pane->MakeVisibleTimerTimer();
    EXPECT_FALSE(pane->MakeVisibleTimer().isActive());
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "the Enter that ended the edit opened the search";
}

struct RenameCase
{
    const char *name;
    QString target;
    QString message;          // empty: accepted silently
    QStringList listed;
};

void PrintTo(const RenameCase &c, std::ostream *os)
{
    *os << c.name;
}

class RenameRules : public SavedSearchesPane, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenameRules, RefusalsShowTheMessageAndKeepTheOldName)
{
    saveThree();
    const RenameCase &c = GetParam();
    pane->RenameSearch(keyOf("Search 2"), c.target);
    QApplication::processEvents();
    EXPECT_EQ(ui.texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
    for (const auto &p : ui.prompts())
        EXPECT_EQ(p.messageKind, Kind::Error);
    EXPECT_EQ(captions(), c.listed);
    QStringList stored = c.listed;
    stored.sort(Qt::CaseInsensitive);
    EXPECT_EQ(storedNames(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRules,
    ::testing::Values(
        RenameCase{"anotherNameInOtherCase", "search 1", kDuplicate,
                   {"Search 1", "Search 2", "Search 3"}},
        RenameCase{"itsOwnNameInOtherCase", "SEARCH 2", "", {"Search 1", "SEARCH 2", "Search 3"}},
        RenameCase{"empty", "", "", {"", "Search 1", "Search 3"}},
        RenameCase{"twoHundredCharacters", QString(200, 'W'),
                   "A search name can have at most 100 characters; this one has 200.\r\n"
                   "Specify a shorter search name.",
                   {"Search 1", "Search 2", "Search 3"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SavedSearchesPane, OpenByMenuEnterAndDoubleClickHandsTheStringOver)
{
    pane->show();
    saveThree();
    pane->lvSavedSearches->setCurrentRow(-1);
    pane->miSavedSearchOpen->trigger();
    EXPECT_TRUE(opened.isEmpty()) << "nothing selected";

    select("Search 2");
    pane->miSavedSearchOpen->trigger();
    QTest::keyClick(pane->lvSavedSearches, Qt::Key_Return);
    const QRect at = pane->lvSavedSearches->visualItemRect(pane->lvSavedSearches->item(1));
    QTest::mouseClick(pane->lvSavedSearches->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(pane->lvSavedSearches->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(opened, QStringList({"00", "00", "00"}));
    EXPECT_EQ(pane->pmSavedSearches->defaultAction(), pane->miSavedSearchOpen);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(SavedSearchesPane, ASearchDeletedElsewhereIsToldAndTheRestStays)
{
    saveThree();
    for (const char *command : {"open", "rename"}) {
        SCOPED_TRACE(command);
        ui.clear();
        const QString gone = pane->lvSavedSearches->item(0)->text();
        other.execSql("DELETE FROM SavedSearches WHERE UniqueKey = :K", {{"K", keyOf(gone)}});
        select(gone);
        if (QString(command) == "open")
            pane->miSavedSearchOpen->trigger();
        else
            pane->RenameSearch(keyOf(gone), "New name");
        EXPECT_EQ(ui.texts(), QStringList({"The saved search \"" + gone
                                           + "\" no longer exists: it was deleted at another "
                                             "workstation."}));
        EXPECT_FALSE(captions().contains(gone));
        EXPECT_FALSE(storedNames().contains("New name"));
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(captions(), QStringList({"Search 3"}));
    EXPECT_EQ(storedNames(), QStringList({"Search 3"}));
}

TEST_F(SavedSearchesPane, DeleteAsksNothingAndRefreshShowsOtherWorkstationsRows)
{
    saveThree();
    select("Search 2");
    pane->miSavedSearchDelete->trigger();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(captions(), QStringList({"Search 1", "Search 3"}));
    EXPECT_EQ(storedNames(), QStringList({"Search 1", "Search 3"}));

    other.execSql("INSERT INTO SavedSearches (UniqueKey, ProgramName, PerNo, SearchName, "
                  "SearchState, SearchSummary) VALUES (:K, :P, 'P7', 'From the desk', '00', '')",
                  {{"K", NewUniqueKey()}, {"P", pane->ProgramName()}});
    select("Search 3");
    pane->miRefreshSearches->trigger();
    EXPECT_EQ(captions(), QStringList({"From the desk", "Search 1", "Search 3"}));
    EXPECT_EQ(pane->lvSavedSearches->currentRow(), 1) << "the selected place is kept";

    for (const QString &name : captions()) {
        select(name);
        pane->miSavedSearchDelete->trigger();
    }
    EXPECT_EQ(pane->lvSavedSearches->count(), 0);
    EXPECT_EQ(pane->lvSavedSearches->currentItem(), nullptr);
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(SavedSearchesPane, TooltipColoursAndShowing)
{
    const QString summary = "INMATE NAME SEARCH\r\n==================\r\n"
                            "Inmate Last Name Alias: <O'BRIEN & SONS>";
    pane->SaveSearch("00", summary);
    closeEditor();
    const QString tip = pane->lvSavedSearches->item(0)->toolTip();
    EXPECT_TRUE(tip.startsWith("<pre style=\"font-family: 'Courier New'")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("INMATE NAME SEARCH\n==================\n")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("&lt;O'BRIEN &amp; SONS&gt;")) << tip.toStdString();

    const QPalette dark = pane->lvSavedSearches->palette();
    EXPECT_EQ(dark.color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(dark.color(QPalette::Text), QColor(Qt::white));
    pane->setUseWindowsFontsAndColors(true);
    const QPalette standard = QApplication::palette(pane->lvSavedSearches);
    EXPECT_EQ(pane->lvSavedSearches->palette().color(QPalette::Base),
              standard.color(QPalette::Base));
    EXPECT_EQ(pane->lvSavedSearches->palette().color(QPalette::Text),
              standard.color(QPalette::Text));

    QWidget host;
    QWidget splitter(&host);
    pane->setParent(&host);
    QAction item("Saved");
    pane->setShowHideSavedSearchesMenuItem(&item);
    pane->setSavedSearchesSplitter(&splitter);
    host.show();
    pane->show();
    EXPECT_EQ(item.text(), "Hide Saved Sea&rches");
    item.trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(splitter.isVisible());
    EXPECT_EQ(item.text(), "Show Saved Sea&rches");
    item.trigger();
    EXPECT_TRUE(pane->isVisible() && pane->gbSavedSearches->isVisible());
    EXPECT_TRUE(splitter.isVisible());
    EXPECT_EQ(item.text(), "Hide Saved Sea&rches");
    pane->setParent(nullptr);
}

// The pane follows whoever logs in through the access module: the officer's
// rows of this program, and nobody else's.
TEST(SavedSearchesLogin, TheListIsTheLoggedInOfficersOwn)
{
    ScopedRecordingInteraction ui;
    AccessFixture f;
    const QString program = TSavedSearchList::CurrentProgramName();
    for (const auto &[perNo, name, prog] :
         {std::tuple{"P1", "Ann's", program}, std::tuple{"P2", "John's", program},
          std::tuple{"P1", "Ann's other program", QString("BOOKING")}}) {
        f.access->dbEmpMast().execSql(
            "INSERT INTO SavedSearches (UniqueKey, ProgramName, PerNo, SearchName, SearchState, "
            "SearchSummary) VALUES (:K, :P, :N, :S, '00', '')",
            {{"K", NewUniqueKey()}, {"P", prog}, {"N", perNo}, {"S", name}});
    }
    TfraSavedSearches before(nullptr, f.access.get());
    EXPECT_EQ(before.Connection(), &f.access->dbEmpMast());
    EXPECT_EQ(before.lvSavedSearches->count(), 0);

    f.prompts.logins.push_back(typed("ANN", kAnnPassword));
    ASSERT_EQ(f.access->Login("Jail Log", true), "ANN");
    ASSERT_EQ(before.lvSavedSearches->count(), 1);
    EXPECT_EQ(before.lvSavedSearches->item(0)->text(), "Ann's");

    TfraSavedSearches after(nullptr, f.access.get());
    ASSERT_EQ(after.lvSavedSearches->count(), 1) << "a user already logged in loads at once";

    TfraSavedSearches unconnected;
    EXPECT_EQ(unconnected.Connection(), nullptr);
    unconnected.setPerNo("P1");
    EXPECT_EQ(unconnected.lvSavedSearches->count(), 0);
}

// ---------------------------------------------------------------- round trips

struct TabCase
{
    const char *name;
    std::function<void(TfraJLSearch &)> enter;
};

void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAndOpen : public SavedSearchesPane, public ::testing::WithParamInterface<TabCase>
{
protected:
    std::unique_ptr<TfraJLSearch> searchFrame(TQvCustomMSQuery &q)
    {
        auto f = std::make_unique<TfraJLSearch>(nullptr, &q);
        auto codes = db.CreateDataSet();
        codes->setSQLText("SELECT DISTINCT LogCode FROM JBLOG ORDER BY LogCode");
        codes->open();
        QList<QPair<QString, QString>> list;
        for (codes->first(); !codes->eof(); codes->next())
            list.append({codes->fields(0).asString(), "Code " + codes->fields(0).asString()});
        f->setLogCodes(list);
        return f;
    }

    static QString conditionLine(const TQvCustomMSQuery &q)
    {
        const QStringList lines = q.sql();
        return lines.at(lines.indexOf("WHERE") + 1);
    }
};

// Saved on one workstation, opened on another the next day: the same tab,
// mode, fields and condition, searched at once.
TEST_P(SaveAndOpen, EveryTabAndTheAdvancedModeComeBack)
{
    auto query = db.CreateDataSet();
    query->setSQL(kActivityStatement);
    auto writer = searchFrame(*query);
    writer->OnSaveSearch = [this](const QString &state, const QString &summary) {
        pane->SaveSearch(state, summary);
    };
    GetParam().enter(*writer);
    writer->btnApply->click();
    const QString condition = conditionLine(*query);
    ASSERT_NE(condition, "1 = 1");
    writer->btnSave->click();
    closeEditor();
    ASSERT_EQ(captions(), QStringList({"Search 1"}));
    const QString state = writer->SearchString();
    EXPECT_TRUE(pane->lvSavedSearches->item(0)->toolTip().contains(
        writer->SearchSummary().split("\r\n").first()));

    auto readerQuery = db.CreateDataSet();
    readerQuery->setSQL(kActivityStatement);
    auto reader = searchFrame(*readerQuery);
    int searches = 0;
    reader->OnSearchComplete = [&](TfraRMSSearch *) { ++searches; };
    TQvSQLDatabase elsewhere;
    elsewhere.setQvConfigInfo(config.get());
    elsewhere.setProgramName("EmpMast");
    TfraSavedSearches otherPane;
    otherPane.setConnection(&elsewhere);
    otherPane.setPerNo("P7");
    otherPane.OnOpenSearch = [&](const QString &s) { reader->OpenSearchString(s); };
    ASSERT_EQ(captionsOf(otherPane), QStringList({"Search 1"}));
    otherPane.lvSavedSearches->setCurrentRow(0);
    otherPane.miSavedSearchOpen->trigger();

    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(conditionLine(*readerQuery), condition);
    EXPECT_EQ(reader->pcSearch->currentIndex(), writer->pcSearch->currentIndex());
    EXPECT_EQ(reader->AdvancedSearchEnabled(), writer->AdvancedSearchEnabled());
    EXPECT_EQ(reader->SearchString(), state);
    EXPECT_EQ(reader->SearchSummary(), writer->SearchSummary());
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, SaveAndOpen,
    ::testing::Values(
        TabCase{"InmateName",
                [](TfraJLSearch &f) {
                    QTest::keyClicks(f.edtInmLastName, "SMI");
                    f.ckIncludeAKAs->click();
                    QTest::keyClicks(f.edtNickname, "ACE");
                    f.ckInmSoundex->click();
                }},
        TabCase{"OfficerName",
                [](TfraJLSearch &f) {
                    f.pcSearch->setCurrentIndex(1);
                    QTest::keyClicks(f.edtOffLastName, "O'BRI");
                    QTest::keyClicks(f.edtOffFirstName, "D");
                }},
        TabCase{"IdNumbers",
                [](TfraJLSearch &f) {
                    f.pcSearch->setCurrentIndex(2);
                    f.ckDisableIDNoFormatting->click();
                    QTest::keyClicks(f.edtJailLogNo, "A");
                    QTest::keyClicks(f.edtPersonnelNo, "P");
                }},
        TabCase{"Occurrence",
                [](TfraJLSearch &f) {
                    f.pcSearch->setCurrentIndex(3);
                    f.dtpOccurrenceFromDate->setDate(QDate(2026, 12, 1));
                    f.dtpOccurrenceToDate->setDate(QDate(2026, 12, 16));
                    emit f.dtpOccurrenceToDate->closedUp();
                    QTest::keyClicks(f.dtpEntryToTime, "18:00:00");
                    f.ckHighPriorityEntry->click();
                }},
        TabCase{"AdvancedAcrossTabs",
                [](TfraJLSearch &f) {
                    f.ckAdvancedSearchEnabled->click();
                    QTest::keyClicks(f.edtInmLastName, "B");
                    f.pcSearch->setCurrentIndex(3);
                    f.wdlcLogCode->setCurrentIndex(1);
                    emit f.wdlcLogCode->closedUp();
                    f.ckRegularEntry->click();
                }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- damaged strings

struct DamagedCase
{
    const char *name;
    QString state;
    bool searched;
    Kind kind;                 // of the one message, when there is one
    QStringList mentions;      // what the message names; empty: no message
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

QString entry(const QString &field, const QString &items)
{
    return STX + field + US + "Enabled=1" + US + items + ETX;
}

const QString kLastName = entry("/*Inmate Name*/JailLogNo",
                                "SubQueryFilterList=" + entry("/*Inmate Name*/LName",
                                                              "FieldString=SMI" + US
                                                                  + "UseSoundex=0"));
const QString kInjection = "X'); DELETE FROM JBLOG; DROP TABLE SavedSearches; --";

class DamagedStrings : public SavedSearchesPane, public ::testing::WithParamInterface<DamagedCase>
{
};

// Never a crash, never statement text from the string, what can be read is
// restored and searched, and one message names what was skipped.
TEST_P(DamagedStrings, RestoreWhatTheyCanAndSayWhatTheySkipped)
{
    const DamagedCase &c = GetParam();
    const int entries = first("SELECT COUNT(*) FROM JBLOG").toInt();
    auto query = db.CreateDataSet();
    query->setSQL(kActivityStatement);
    TfraJLSearch frame(nullptr, query.get());
    int searches = 0;
    frame.OnSearchComplete = [&](TfraRMSSearch *) { ++searches; };

    frame.OpenSearchString(c.state);

    EXPECT_EQ(searches, c.searched ? 1 : 0);
    if (c.mentions.isEmpty()) {
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
    } else {
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts().first().messageKind, c.kind);
        const QString text = ui.prompts().first().text;
        EXPECT_LT(text.size(), 2000) << "a damaged string is not copied into the message whole";
        for (const QString &m : c.mentions)
            EXPECT_TRUE(text.contains(m)) << text.toStdString() << " lacks " << m.toStdString();
    }
    EXPECT_EQ(first("SELECT COUNT(*) FROM JBLOG").toInt(), entries);
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM SavedSearches").toInt(), 0);
    // Statement text from the string may stand only inside quoted literals.
    QString condition = query->hasCondition() ? query->condition() : QString();
    condition.replace(QRegularExpression("'(?:[^']|'')*'"), "''");
    EXPECT_FALSE(condition.contains("DELETE") || condition.contains("DROP"))
        << condition.left(300).toStdString();
    if (c.searched) {
        EXPECT_TRUE(query->active());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStrings,
    ::testing::Values(
        DamagedCase{"intact", "00" + kLastName, true, Kind::Warning, {}},
        DamagedCase{"unknownTab", "70" + kLastName, true, Kind::Warning, {"search tab \"7\""}},
        DamagedCase{"advancedTabInSimpleMode", "40" + kLastName, true, Kind::Warning,
                    {"search tab \"4\""}},
        DamagedCase{"unknownMode", "0?" + kLastName, true, Kind::Warning, {"search mode \"?\""}},
        DamagedCase{"unknownField", "00" + entry("/*Gone*/Column", "FieldString=A") + kLastName,
                    true, Kind::Warning, {"/*Gone*/Column"}},
        DamagedCase{"statementTextAsFieldName",
                    "00" + entry("JailLogNo) OR 1=1; DROP TABLE JBLOG; --", "FieldString=A"),
                    true, Kind::Warning, {"DROP TABLE JBLOG"}},
        DamagedCase{"quotesAndStatementTextAsValue",
                    "20" + entry("JailLogNo", "FieldString=" + kInjection), true, Kind::Warning,
                    {}},
        DamagedCase{"truncatedInAnEntry", "00" + kLastName.left(30), true, Kind::Warning,
                    {"cut short"}},
        DamagedCase{"strayText", "00garbage" + kLastName, true, Kind::Warning,
                    {"7 characters outside every field"}},
        DamagedCase{"empty", "", false, Kind::Error, {"not run"}},
        DamagedCase{"oneCharacter", "0", false, Kind::Error, {"not run"}},
        DamagedCase{"badDateRestoresTheRest",
                    "30" + entry("[Date]", "FieldDateRange=31.02.2026,0") + entry("LogCode",
                                                                               "FieldString=X"),
                    false, Kind::Error, {"not run", "Entry Date", "31.02.2026"}},
        DamagedCase{"aMegabyteOfText", "00" + QString(1 << 20, 'Z'), true, Kind::Warning,
                    {"1048576 characters outside every field"}},
        DamagedCase{"aMegabyteValue", "20" + entry("JailLogNo", "FieldString="
                                                                    + QString(1 << 20, 'Q')),
                    true, Kind::Warning, {}},
        DamagedCase{"deepNesting", "00" + QString(5000, STX.at(0)) + "x" + QString(5000,
                                                                                  ETX.at(0)),
                    true, Kind::Warning, {"a field this search does not have"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
