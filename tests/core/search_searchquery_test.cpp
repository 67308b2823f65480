// The search query: index lists, ordering by index name, table names.

#include "core/search/qvmssearchquery.h"
#include "db/errors.h"
#include "search_demo.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

const TIndexDef kByName{"LNAME", "LNAME;FNAME;MNAME", true, false};

class SearchQuery : public SearchDemo
{
protected:
    void SetUp() override
    {
        SearchDemo::SetUp();
        query.setConnection(&db);
        query.setSQL({"SELECT BOOKNO, LNAME, FNAME, MNAME", "FROM JAILBOOK"});
        query.setIndexDefs({kByName, {"BOOKNO", "BOOKNO", true, true}});
    }

    QStringList names()
    {
        QStringList result;
        for (query.first(); !query.eof(); query.next()) {
            result << query.fieldByName("LNAME").asString() + "|"
                          + query.fieldByName("FNAME").asString() + "|"
                          + query.fieldByName("MNAME").asString();
        }
        return result;
    }

    TQvMSSearchQuery query;
};

TEST_F(SearchQuery, IndexNameOrdersTheRowsAndEmptyRemovesTheOrder)
{
    query.open();
    query.setIndexName("LNAME");
    EXPECT_EQ(query.orderBy(), "LNAME, FNAME, MNAME");
    EXPECT_TRUE(query.active()) << "an open query is open again with the new order";
    const QStringList rows = names();
    ASSERT_GT(rows.size(), 1);
    QStringList sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rows, sorted);

    query.setIndexName("");
    EXPECT_EQ(query.orderBy(), "");
    EXPECT_EQ(query.IndexName(), "");
    EXPECT_TRUE(query.active());
}

TEST_F(SearchQuery, DescendingIndexAndClosedQuery)
{
    query.setIndexName("BOOKNO");
    EXPECT_EQ(query.orderBy(), "BOOKNO DESC");
    EXPECT_FALSE(query.active()) << "a closed query stays closed";

    TIndexDef quoted{"Q", "\"LNAME\";\"FNAME\"", true, true};
    EXPECT_EQ(TQvMSSearchQuery::IndexOrderList(quoted), "LNAME DESC, FNAME DESC");
    quoted.Descending = false;
    EXPECT_EQ(TQvMSSearchQuery::IndexOrderList(quoted), "\"LNAME\", \"FNAME\"");
}

TEST_F(SearchQuery, UnknownOrMisspelledIndexLeavesTheOrder)
{
    query.setIndexName("LNAME");
    try {
        query.setIndexName("lname");
        FAIL() << "other letter case accepted";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), "IndexName entered is not in IndexDefs.");
    }
    EXPECT_THROW(query.setIndexName("NOSUCH"), EDatabaseError);
    EXPECT_EQ(query.IndexName(), "LNAME");
    EXPECT_EQ(query.orderBy(), "LNAME, FNAME, MNAME");
}

TEST_F(SearchQuery, TableNameKeepsAStatementOfThatTableAndLoadsItsIndexes)
{
    query.setTableName(" JAILBOOK ");
    EXPECT_EQ(query.TableName(), "JAILBOOK");
    EXPECT_EQ(query.sql(), (QStringList{"SELECT BOOKNO, LNAME, FNAME, MNAME", "FROM JAILBOOK"}));
    const auto &defs = query.IndexDefs();
    const auto byName = std::find_if(defs.begin(), defs.end(), [](const TIndexDef &d) {
        return d.Name == "IX_JAILBOOK_LNAME";
    });
    ASSERT_NE(byName, defs.end());
    EXPECT_EQ(byName->Fields, "LNAME;FNAME;MNAME");
    EXPECT_TRUE(byName->CaseInsensitive);
    EXPECT_FALSE(byName->Descending);

    query.setIndexName("IX_JAILBOOK_LNAME");
    query.open();
    EXPECT_EQ(query.orderBy(), "LNAME, FNAME, MNAME");
    EXPECT_GT(query.recordCount(), 0);

    query.setTableName("CFGLOG");
    EXPECT_EQ(query.sql(), (QStringList{"SELECT *", "FROM CFGLOG"}));
    EXPECT_EQ(query.providerTableName(), "CFGLOG");
    EXPECT_THROW(query.setTableName("NOSUCHTABLE"), EDatabaseError);
}

TEST_F(SearchQuery, IndexesWithExpressionsAreNotOffered)
{
    query.setTableName("JBLOG");
    for (const TIndexDef &d : query.IndexDefs())
        EXPECT_FALSE(d.Fields.contains('(')) << d.Name.toStdString();
    query.setSQL({"SELECT JAILLOGNO, EntryDateTime FROM JBLOG"});
    query.setIndexName("IX_JBLOG_EntryDateTime");
    query.open();
    EXPECT_GT(query.recordCount(), 0);
}

TEST(SearchQueryAlone, WithoutConnectionTheIndexListStays)
{
    TQvMSSearchQuery query;
    EXPECT_EQ(query.QvVersion(), "2.1");
    query.IndexDefs().append(kByName);
    query.setTableName("JAILBOOK");
    EXPECT_EQ(query.sql(), (QStringList{"SELECT *", "FROM JAILBOOK"}));
    ASSERT_EQ(query.IndexDefs().size(), 1);
    EXPECT_EQ(query.IndexDefs().first().Name, "LNAME");
    query.loaded();
    EXPECT_EQ(query.IndexDefs().size(), 1);
}

TEST(SearchQueryAlone, WhileLoadingNamesAndListsAreOnlyStored)
{
    TQvMSSearchQuery query;
    query.setSQL({"SELECT * FROM JAILBOOK"});
    query.beginLoading();
    query.IndexDefs().append(kByName);
    query.setIndexDefs({});
    query.setIndexName("NOT CHECKED");
    EXPECT_EQ(query.IndexName(), "NOT CHECKED");
    EXPECT_EQ(query.IndexDefs().size(), 1);
    EXPECT_EQ(query.orderBy(), "");
    query.setAutoLoadIndexDefs(false);
    query.loaded();
    query.setIndexName("LNAME");
    EXPECT_EQ(query.orderBy(), "LNAME, FNAME, MNAME");
}

} // namespace
