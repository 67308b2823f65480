// The jail log search frame without a database: the conditions its controls
// give, the simple and advanced modes, the control handlers.

#include "core/search/filterformat.h"
#include "core/search/jaillogfilterset.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SearchFrameModes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::search::format::setWorkstationLocale(QLocale(QLocale::German, QLocale::Germany));
        frame.setLogCodes({{"ARR", "Arrest"}, {"MED", "Medical"}});
    }

    // What a search would put after WHERE.
    QString condition()
    {
        frame.SearchString();
        return frame.FilterList().FilterStr();
    }

    void goToTab(int tab) { frame.pcSearch->setCurrentIndex(tab); }

    static void focusIn(QWidget *w)
    {
        QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &event);
    }
    static void focusOut(QWidget *w)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &event);
    }

    TfraJLSearch frame;
};

TEST_F(SearchFrameModes, OpensOnInmateNameWithTabsInOrderAndAdvancedHidden)
{
    const QStringList expected = {"Inmate Name (&1)", "Officer Name (&2)", "ID Numbers (&3)",
                                  "Occurrence (&4)", "Advanced (&9)"};
    ASSERT_EQ(frame.pcSearch->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(frame.pcSearch->tabText(i), expected[i]);
    EXPECT_EQ(frame.pcSearch->currentIndex(), 0);
    EXPECT_FALSE(frame.pcSearch->isTabVisible(4));
    EXPECT_FALSE(frame.ckIncludeAKAs->isChecked());
    EXPECT_FALSE(frame.edtNickname->isEnabled());
    EXPECT_FALSE(frame.lblNickname->isEnabled());
    EXPECT_EQ(frame.lblResultCount->text(), "0");
}

TEST_F(SearchFrameModes, TypedLastNameGivesTheInmateNameSubSelect)
{
    QTest::keyClicks(frame.edtInmLastName, "smi");
    EXPECT_EQ(frame.edtInmLastName->text(), "SMI");
    const QString where = QString(TJailLogFilterSet::InmateNameSQL)
                              .trimmed()
                              .replace("&Where", "((/*Inmate Name*/LName LIKE 'SMI%'))");
    EXPECT_EQ(condition(), "((/*Inmate Name*/JailLogNo = ANY (" + where + ")))");
    EXPECT_TRUE(frame.SearchSummary().startsWith("INMATE NAME SEARCH\r\n=")) << frame
                                                                                  .SearchSummary()
                                                                                  .toStdString();
    EXPECT_TRUE(frame.SearchSummary().contains("Inmate Last Name Alias"));
    EXPECT_TRUE(frame.SearchSummary().endsWith(": SMI"));
}

TEST_F(SearchFrameModes, IncludeAKAsAddsAliasAndNicknameSubSelectsJoinedByOr)
{
    QTest::keyClicks(frame.edtInmLastName, "SMI");
    frame.ckIncludeAKAs->click();
    EXPECT_TRUE(frame.edtNickname->isEnabled());
    EXPECT_TRUE(frame.lblNickname->isEnabled());
    QTest::keyClicks(frame.edtNickname, "ace");
    const QString c = condition();
    EXPECT_TRUE(c.contains(") OR (/*MNI_AKA*/JailLogNo = ANY (")) << c.toStdString();
    EXPECT_TRUE(c.contains("(/*MNI_AKA*/LName LIKE 'SMI%')")) << c.toStdString();
    EXPECT_TRUE(c.contains(" OR (/*MNI_SNAM*/JailLogNo = ANY (")) << c.toStdString();
    EXPECT_TRUE(c.contains("STREETNAME LIKE 'ACE%'")) << c.toStdString();

    frame.ckIncludeAKAs->click();
    EXPECT_FALSE(frame.lblNickname->isEnabled());
    EXPECT_FALSE(condition().contains("MNI_AKA"));
}

TEST_F(SearchFrameModes, SimpleModeClearsOtherTabsOnTabChange)
{
    QTest::keyClicks(frame.edtInmLastName, "SMI");
    goToTab(1);
    EXPECT_EQ(frame.edtInmLastName->text(), "");
    QTest::keyClicks(frame.edtOffLastName, "JON");
    EXPECT_TRUE(condition().startsWith("((/*Officer Name*/PerNo = ANY ("));
    goToTab(0);
    EXPECT_EQ(frame.edtInmLastName->text(), "");
    EXPECT_EQ(frame.edtOffLastName->text(), "");
    EXPECT_EQ(condition(), "1 = 1");
}

TEST_F(SearchFrameModes, AdvancedModeJoinsTabsByAndAndListsThemInTheMemo)
{
    frame.ckAdvancedSearchEnabled->click();
    EXPECT_TRUE(frame.AdvancedSearchEnabled());
    EXPECT_TRUE(frame.pcSearch->isTabVisible(4));
    QTest::keyClicks(frame.edtInmLastName, "SMI");
    goToTab(3);
    frame.wdlcLogCode->setCurrentIndex(2);
    emit frame.wdlcLogCode->closedUp();
    const QString c = condition();
    EXPECT_TRUE(c.startsWith("((/*Inmate Name*/JailLogNo = ANY (")) << c.toStdString();
    EXPECT_TRUE(c.endsWith(") AND ((LogCode = 'MED'))")) << c.toStdString();

    goToTab(4);
    const QStringList memo = frame.mmSummary->toPlainText().split('\n');
    ASSERT_EQ(memo.size(), 2) << frame.mmSummary->toPlainText().toStdString();
    EXPECT_TRUE(memo[0].contains("Inmate Last Name Alias") && memo[0].endsWith("SMI"));
    EXPECT_TRUE(memo[1].contains("Log Code") && memo[1].endsWith("MED"));

    // Leaving advanced mode drops the values and hides the summary page.
    frame.ckAdvancedSearchEnabled->click();
    EXPECT_FALSE(frame.pcSearch->isTabVisible(4));
    EXPECT_EQ(frame.pcSearch->currentIndex(), 0);
    EXPECT_EQ(condition(), "1 = 1");
}

TEST_F(SearchFrameModes, SearchStringStartsWithPageDigitAndAdvancedFlag)
{
    struct Case
    {
        int tab;
        bool advanced;
        QString start;
    };
    for (const Case &c : {Case{2, false, "20"}, Case{0, false, "00"}, Case{3, true, "31"},
                          Case{1, true, "11"}}) {
        frame.setAdvancedSearchEnabled(c.advanced);
        goToTab(c.tab);
        EXPECT_TRUE(frame.SearchString().startsWith(c.start)) << c.start.toStdString();
    }
}

TEST_F(SearchFrameModes, RegularEntryUnchecksHighPriority)
{
    goToTab(3);
    frame.ckHighPriorityEntry->click();
    EXPECT_EQ(condition(), "((/*High*/Priority = 1))");
    frame.ckRegularEntry->click();
    EXPECT_FALSE(frame.ckHighPriorityEntry->isChecked());
    EXPECT_EQ(condition(), "((/*Normal*/Priority = 0))");
    frame.ckHighPriorityEntry->click();
    EXPECT_FALSE(frame.ckRegularEntry->isChecked());
    EXPECT_EQ(condition(), "((/*High*/Priority = 1))");
}

TEST_F(SearchFrameModes, ClearResetsValuesBoxesAndEnabledStates)
{
    frame.ckAdvancedSearchEnabled->click();
    QTest::keyClicks(frame.edtInmLastName, "SMI");
    frame.ckIncludeAKAs->click();
    frame.ckInmSoundex->click();
    goToTab(3);
    frame.ckHighPriorityEntry->click();
    QTest::keyClicks(frame.dtpEntryFromTime, "08:00:00");
    ASSERT_NE(condition(), "");

    frame.btnClearAll->click();
    EXPECT_EQ(frame.edtInmLastName->text(), "");
    EXPECT_FALSE(frame.ckIncludeAKAs->isChecked());
    EXPECT_FALSE(frame.ckInmSoundex->isChecked());
    EXPECT_FALSE(frame.ckHighPriorityEntry->isChecked());
    EXPECT_EQ(frame.dtpEntryFromTime->text(), "");
    EXPECT_EQ(frame.mmSummary->toPlainText(), "");
    EXPECT_EQ(condition(), "1 = 1");
    // Still advanced: a value typed now counts.
    QTest::keyClicks(frame.edtJailLogNo, "X");
    EXPECT_TRUE(frame.AdvancedSearchEnabled());
}

TEST_F(SearchFrameModes, TimeRangeFollowsThePickersAndDeleteBlanks)
{
    goToTab(3);
    QTest::keyClicks(frame.dtpEntryFromTime, "08:00:00");
    QTest::keyClicks(frame.dtpEntryToTime, "09:30:00");
    focusOut(frame.dtpEntryToTime);
    EXPECT_TRUE(condition().contains("[Time]")) << condition().toStdString();

    // Delete on the To picker blanks it and resets the To end only.
    QTest::keyClick(frame.dtpEntryToTime, Qt::Key_Delete);
    EXPECT_EQ(frame.dtpEntryToTime->text(), "");
    EXPECT_EQ(frame.FilterSet().EntryTimeFilter->FieldTimeRange().ToTime, QTime());
    EXPECT_EQ(frame.FilterSet().EntryTimeFilter->FieldTimeRange().FromTime, QTime(8, 0));
    EXPECT_EQ(frame.dtpEntryFromTime->text(), "08:00:00");
}

TEST_F(SearchFrameModes, RecordNumberFieldsAreFormattedOnEntryAndExit)
{
    frame.setNumberPrefixProvider([](const QString &type) { return "ABC26" + type; });
    goToTab(2);
    struct Case
    {
        TSearchLineEdit *edit;
        QString typed;   // after the prefix the entry gives
        QString left;    // what leaving the box leaves
    };
    const QList<Case> cases = {
        {frame.edtJailLogNo, "12", "ABC26JLG000012"},
        {frame.edtJailbookNo, "", ""},   // only the prefix: no number
        {frame.edtMNINo, "7", "ABC26MNI000007"},
        {frame.edtPersonnelNo, "0", ""},
    };
    for (const Case &c : cases) {
        focusIn(c.edit);
        ASSERT_EQ(c.edit->text().left(5), "ABC26");
        QTest::keyClick(c.edit, Qt::Key_End);
        QTest::keyClicks(c.edit, c.typed);
        focusOut(c.edit);
        EXPECT_EQ(c.edit->text(), c.left) << c.typed.toStdString();
    }

    frame.ckDisableIDNoFormatting->click();
    frame.edtJailLogNo->clear();
    focusIn(frame.edtJailLogNo);
    EXPECT_EQ(frame.edtJailLogNo->text(), "");
    QTest::keyClicks(frame.edtJailLogNo, "abc26jlg12");
    focusOut(frame.edtJailLogNo);
    EXPECT_EQ(frame.edtJailLogNo->text(), "ABC26JLG12");
}

} // namespace

namespace {

TEST(SearchFrameErrors, FullTextFaultsAreRecognisedByTheServerNumber)
{
    struct Case
    {
        const char *message;
        bool fullText;
    };
    for (const Case &c : {Case{"Msg 7630, Level 15: Syntax error near 'AND'", true},
                          Case{"Native error 7632: full-text predicate", true},
                          Case{"error 7645: Null or empty full-text predicate", true},
                          Case{"Msg 17630: something else", false},
                          Case{"Invalid column name 'X'", false}})
        EXPECT_EQ(TfraRMSSearch::IsFullTextSearchError(c.message), c.fullText) << c.message;
}

} // namespace
