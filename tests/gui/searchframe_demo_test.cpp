// The jail log search frame against a demo jail: searching, the result
// counter and its limit warning, saved search strings read back.

#include "core/search_demo.h"

#include "core/search/filterformat.h"
#include "core/search/filterlist.h"
#include "core/suite/datetimeformats.h"
#include "core/ui/recordinginteraction.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The activity view's statement, its condition line left to the search.
const QStringList kActivityStatement = {
    "SELECT JAILLOGNO, EntryDateTime",
    "FROM JBLOG a (ReadUncommitted)",
    "  LEFT OUTER JOIN (SELECT DISTINCT JAILOGNO FROM JL_JB_XREF (ReadUncommitted)) b "
    "ON a.JAILLOGNO = b.JAILOGNO",
    "WHERE",
    "1 = 1",
    "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null))",
    "ORDER BY EntryDateTime DESC"};

class SearchFrameOnDemo : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        jl::search::format::setWorkstationLocale(QLocale(QLocale::German, QLocale::Germany));
        query = db.CreateDataSet();
        query->setSQL(kActivityStatement);
        frame = std::make_unique<TfraJLSearch>(nullptr, query.get());
        frame->setLogCodes(logCodes());
        frame->OnSearchComplete = [this](TfraRMSSearch *) { ++completed; };
    }

    QList<QPair<QString, QString>> logCodes()
    {
        auto q = db.CreateDataSet();
        q->setSQLText("SELECT DISTINCT LogCode FROM JBLOG ORDER BY LogCode");
        q->open();
        QList<QPair<QString, QString>> codes;
        for (q->first(); !q->eof(); q->next())
            codes.append({q->fields(0).asString(), "Code " + q->fields(0).asString()});
        return codes;
    }

    int entries(const QString &condition)
    {
        return first("SELECT COUNT(*) FROM JBLOG WHERE WatchLogFKey = '' AND "
                     "((SupervisorLog = 0) or (SupervisorLog is null)) AND "
                     + condition)
            .toInt();
    }

    static QString conditionLine(const TQvCustomMSQuery &q)
    {
        const QStringList lines = q.sql();
        return lines.at(lines.indexOf("WHERE") + 1);
    }
    QString conditionLine() const { return conditionLine(*query); }

    static QString limitWarning(int limit)
    {
        return QString("Requested search was limited to the first %1 matches.\r\n\t"
                       "     Please be more specific.")
            .arg(limit);
    }

    std::unique_ptr<TQvCustomMSQuery> query;
    std::unique_ptr<TfraJLSearch> frame;
    int completed = 0;
};

TEST_F(SearchFrameOnDemo, LastNameSearchFindsTheBookedInmatesEntries)
{
    const QString name =
        first("SELECT b.LName FROM JailBook b, JL_JB_XRef x WHERE b.BookNo = x.BookNo")
            .toString();
    ASSERT_FALSE(name.isEmpty());
    const QString typed = name.left(3).toLower();
    const QString prefix = typed.toUpper();
    QTest::keyClicks(frame->edtInmLastName, typed);
    frame->btnApply->click();

    EXPECT_TRUE(
        conditionLine().startsWith("((/*Inmate Name*/JailLogNo = ANY (SELECT JailogNo FROM ("))
        << conditionLine().toStdString();
    EXPECT_TRUE(conditionLine().endsWith("WHERE ((/*Inmate Name*/LName LIKE '" + prefix
                                         + "%')))))"))
        << conditionLine().toStdString();
    const int expected = entries(
        "JailLogNo IN (SELECT x.JAILOGNO FROM JailBook b, JL_JB_XRef x WHERE "
        "b.BookNo = x.BookNo AND b.LName LIKE '" + prefix + "%' UNION SELECT x.JAILOGNO "
        "FROM JBHisto b, JL_JB_XRef x WHERE b.BookNo = x.BookNo AND b.LName LIKE '"
        + prefix + "%')");
    EXPECT_GT(expected, 0);
    EXPECT_EQ(query->recordCount(), expected);
    EXPECT_EQ(frame->lblResultCount->text(), QString::number(expected));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(frame->FilterList().Modified());
}

TEST_F(SearchFrameOnDemo, CountTurnsRedAndWarnsAtTheLimit)
{
    const int all = entries("1 = 1");
    ASSERT_GT(all, 10);
    const QColor normal = QApplication::palette(frame->lblResultCount).color(QPalette::WindowText);
    struct Case
    {
        int limit;
        QString count;
        QColor colour;
        QStringList prompts;
    };
    const QList<Case> cases = {
        {10, "10", Qt::red, {limitWarning(10)}},
        {all, QString::number(all), Qt::red, {limitWarning(all)}},
        {all + 1, QString::number(all), normal, {}},
        {0, QString::number(all), normal, {}},
    };
    for (const Case &c : cases) {
        ScopedRecordingInteraction seam;
        // The limit goes into the statement once; each case starts afresh.
        query->close();
        query->setSQL(kActivityStatement);
        frame->FilterList().setResultsLimit(c.limit);
        frame->btnApply->click();
        EXPECT_EQ(frame->lblResultCount->text(), c.count) << c.limit;
        EXPECT_EQ(frame->lblResultCount->palette().color(QPalette::WindowText), c.colour)
            << c.limit;
        EXPECT_EQ(seam.texts(), c.prompts) << c.limit;
        if (!c.prompts.isEmpty()) {
            EXPECT_EQ(seam.prompts().first().messageKind,
                      UserInteraction::MessageKind::Warning);
        }

        frame->ClearSearchResults();
        EXPECT_EQ(frame->lblResultCount->text(), "0");
        EXPECT_EQ(frame->lblResultCount->palette().color(QPalette::WindowText), normal);
        EXPECT_EQ(seam.prompts().size(), c.prompts.size());
    }
}

struct SavedSearchCase
{
    const char *name;
    std::function<void(TfraJLSearch &)> enter;
};

void PrintTo(const SavedSearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchStringRoundTrip : public SearchFrameOnDemo,
                              public ::testing::WithParamInterface<SavedSearchCase>
{
protected:
    // Everything a user sees in the frame, by control name.
    static QStringList controlValues(TfraJLSearch &f)
    {
        QStringList values = {QString::number(f.pcSearch->currentIndex()),
                              f.AdvancedSearchEnabled() ? "adv" : "simple"};
        for (auto *w : f.findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (name.startsWith("edt") || (name.startsWith("dtp") && name.endsWith("Time")))
                values << name + "=" + static_cast<QLineEdit *>(w)->text();
            else if (name.startsWith("ck"))
                values << name + "=" + (static_cast<QCheckBox *>(w)->isChecked() ? "1" : "0");
            else if (auto *date = qobject_cast<TSearchDateEdit *>(w))
                values << name + "=" + (date->isEmpty() ? "" : date->date().toString());
        }
        values << "wdlcLogCode=" + f.wdlcLogCode->keyValue();
        values.sort();
        return values;
    }
};

TEST_P(SearchStringRoundTrip, RestoresConditionControlsAndSearches)
{
    GetParam().enter(*frame);
    frame->btnApply->click();
    const QString condition = conditionLine();
    const QString state = frame->SearchString();
    const QString summary = frame->SearchSummary();
    const QStringList controls = controlValues(*frame);
    const int found = query->recordCount();

    auto otherQuery = db.CreateDataSet();
    otherQuery->setSQL(kActivityStatement);
    TfraJLSearch reader(nullptr, otherQuery.get());
    reader.setLogCodes(logCodes());
    int searches = 0;
    reader.OnSearchComplete = [&](TfraRMSSearch *sender) {
        EXPECT_EQ(sender, &reader);
        ++searches;
    };
    reader.setSearchString(state);

    EXPECT_EQ(searches, 1);
    EXPECT_EQ(conditionLine(*otherQuery), condition);
    EXPECT_EQ(otherQuery->recordCount(), found);
    EXPECT_EQ(controlValues(reader), controls);
    EXPECT_EQ(reader.SearchString(), state);
    EXPECT_EQ(reader.SearchSummary(), summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchStringRoundTrip,
    ::testing::Values(
        SavedSearchCase{"InmateSoundex",
                        [](TfraJLSearch &f) {
                            QTest::keyClicks(f.edtInmLastName, "SMITH");
                            f.ckInmSoundex->click();
                        }},
        SavedSearchCase{"IdNumbers",
                        [](TfraJLSearch &f) {
                            f.pcSearch->setCurrentIndex(2);
                            QTest::keyClicks(f.edtJailLogNo, "A");
                        }},
        SavedSearchCase{"AdvancedAcrossTabs",
                        [](TfraJLSearch &f) {
                            f.ckAdvancedSearchEnabled->click();
                            f.ckIncludeAKAs->click();
                            QTest::keyClicks(f.edtInmLastName, "B");
                            f.pcSearch->setCurrentIndex(3);
                            f.dtpEntryFromDate->setDate(QDate(2026, 12, 1));
                            f.dtpEntryToDate->setDate(QDate(2026, 12, 16));
                            emit f.dtpEntryToDate->closedUp();
                            QTest::keyClicks(f.dtpOccurrenceFromTime, "06:00:00");
                            f.ckRegularEntry->click();
                            f.wdlcLogCode->setCurrentIndex(1);
                            emit f.wdlcLogCode->closedUp();
                        }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchFrameOnDemo, ABadDateInASavedSearchIsReportedAndNotSearched)
{
    frame->pcSearch->setCurrentIndex(3);
    frame->dtpEntryFromDate->setDate(QDate(2026, 12, 1));
    emit frame->dtpEntryFromDate->closedUp();
    QString state = frame->SearchString();
    const QString date = jl::search::format::dateText(QDateTime(QDate(2026, 12, 1), QTime()));
    ASSERT_TRUE(state.contains(date));
    state.replace(date, "31.02.2026");
    EXPECT_THROW(frame->setSearchString(state), EConvertError);
    EXPECT_EQ(completed, 0);
}

// A site writing "dd.mm.yyyy" on an en_US workstation: the officer types a
// date that way, the summary and the saved search show it and read it back,
// and the condition stays ISO.
TEST_F(SearchFrameOnDemo, ADateTypedInTheSiteFormatIsSearchedShownAndSaved)
{
    struct Restore
    {
        TDateTimeFormats before = dateTimeFormats();
        ~Restore() { dateTimeFormats() = before; }
    } restore;
    dateTimeFormats() = TDateTimeFormats(QLocale(QLocale::English, QLocale::UnitedStates));
    dateTimeFormats().applySiteFormats({"dd.mm.yyyy", "", "hh:nn", "hh:nn:ss"});
    auto siteQuery = db.CreateDataSet();
    siteQuery->setSQL(kActivityStatement);
    TfraJLSearch site(nullptr, siteQuery.get());
    site.setLogCodes(logCodes());
    site.pcSearch->setCurrentIndex(3);

    TSearchDateEdit *from = site.dtpEntryFromDate;
    EXPECT_EQ(from->displayFormat(), "dd.MM.yyyy");
    from->setDate(QDate(2026, 1, 1));
    from->setFocus();
    from->selectAll();
    QTest::keyClicks(from, "01.12.2026");
    emit from->closedUp();
    EXPECT_EQ(from->date(), QDate(2026, 12, 1));
    site.btnApply->click();

    const QString state = site.SearchString();
    EXPECT_TRUE(state.contains("01.12.2026")) << state.toStdString();
    EXPECT_TRUE(site.SearchSummary().contains("01.12.2026"))
        << site.SearchSummary().toStdString();
    const QString condition = conditionLine(*siteQuery);
    EXPECT_TRUE(condition.contains("'2026-12-01T00:00:00.000'")) << condition.toStdString();

    auto otherQuery = db.CreateDataSet();
    otherQuery->setSQL(kActivityStatement);
    TfraJLSearch reader(nullptr, otherQuery.get());
    reader.setLogCodes(logCodes());
    reader.setSearchString(state);
    EXPECT_EQ(reader.dtpEntryFromDate->date(), QDate(2026, 12, 1));
    EXPECT_EQ(reader.SearchString(), state);
    EXPECT_EQ(conditionLine(*otherQuery), condition);
}

// A picture of the frame for a person to look at; only when asked for.
TEST_F(SearchFrameOnDemo, Screenshot)
{
    const QString folder = qEnvironmentVariable("JL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    frame->resize(1000, 131);
    frame->show();
    frame->ckAdvancedSearchEnabled->click();
    QTest::keyClicks(frame->edtInmLastName, "B");
    EXPECT_TRUE(frame->grab().save(QDir(folder).filePath("searchframe_inmate.png")));
    frame->pcSearch->setCurrentIndex(3);
    frame->ckHighPriorityEntry->click();
    frame->wdlcLogCode->setCurrentIndex(1);
    emit frame->wdlcLogCode->closedUp();
    QTest::keyClicks(frame->dtpEntryFromTime, "06:00:00");
    EXPECT_TRUE(frame->grab().save(QDir(folder).filePath("searchframe_occurrence.png")));
    frame->btnApply->click();
    EXPECT_TRUE(frame->grab().save(QDir(folder).filePath("searchframe.png")));
}

} // namespace
