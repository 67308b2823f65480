#include "db/connection/qvsqldatabase.h"
#include "db/dataset/datasetmodel.h"
#include "db/dataset/qvmsquery.h"
#include "support/tempdatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(DataSetModel, FollowsPagingEditsAndReopens)
{
    QStringList setup = {"CREATE TABLE Roster (UNIQUEKEY TEXT PRIMARY KEY, NAME TEXT)"};
    for (int i = 1; i <= 35; ++i)
        setup << QString("INSERT INTO Roster VALUES ('K%1', 'N%1')").arg(i, 2, 10, QChar('0'));
    TempDatabase temp(setup);
    auto db = temp.connect();
    auto q = db->CreateDataSet();
    q->setSQLText("SELECT UNIQUEKEY, NAME FROM Roster ORDER BY UNIQUEKEY");
    q->setPageSize(10);

    DataSetModel model(q.get());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(model.rowCount(), 0);

    q->open();
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 20);

    EXPECT_EQ(inserted.count(), 1);
    ASSERT_TRUE(q->locate("UNIQUEKEY", "K33"));  // the dataset fetches on its own
    EXPECT_EQ(model.rowCount(), 35);
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_FALSE(model.canFetchMore({}));

    q->edit();
    q->fieldByName("NAME").setAsString("CHANGED");
    EXPECT_EQ(model.data(model.index(32, 1)).toString(), "CHANGED");
    q->post();

    q->append();
    EXPECT_EQ(model.rowCount(), 36);
    q->cancel();
    EXPECT_EQ(model.rowCount(), 35);

    q->remove();
    EXPECT_EQ(model.rowCount(), 34);
    EXPECT_EQ(removed.count(), 2);

    q->close();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
