// The main window on a site with its own date and time formats, and the
// colour errors of each grid naming that grid's handler.

#include "mainwindow_fixture.h"

#include "core/suite/datetimeformats.h"
#include "gui/grid/gridpresentation.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kOfficer = QStringLiteral("DMORALES");
const QString kPassword = QStringLiteral("SHIFT-LEAD-26");

// Fixture that sets the shared global date and time formats to US English before each test and
// puts the previous formats back afterwards, so every test starts from the same locale whatever
// the machine's own is.
class MainWindowSiteFormats : public MainWindowDemo
{
protected:
    void SetUp() override
    {
        MainWindowDemo::SetUp();
        // The formats are global state shared by every test in the process, so they are saved
        // before being overwritten for TearDown to restore.
        m_before = dateTimeFormats();
        dateTimeFormats() = TDateTimeFormats(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        MainWindowDemo::TearDown();
        // Restored after the base teardown has run, so nothing the window does while closing sees
        // the test's formats replaced early.
        dateTimeFormats() = m_before;
    }

    void writeJailConfig(const QByteArray &text)
    {
        // JailConfig.Ini goes in the same folder as the settings file, and it has to exist before
        // open() is called, as the first test does.
        QFile file(QFileInfo(paths.settingsFile).absolutePath() + "/JailConfig.Ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Returns the text the grid displays for a field, using the index's default display data, so
    // it can be compared with the raw value that rowValue returns for the same cell.
    static QString cell(LogGridModel *model, int row, const char *field)
    {
        return model->index(row, model->columnOf(field)).data().toString();
    }

private:
    TDateTimeFormats m_before;
};

TEST_F(MainWindowSiteFormats, GridsAndDatePickersShowTheSiteFormats)
{
    // The site's own notation uses "mm" for the month and "nn" for minutes, so the checks below
    // expect the Qt patterns dd.MM.yyyy and HH:mm; a time of 14:05 shows as "14:05".
    writeJailConfig("[SYSTEM]\nQVShortDateFormat=dd.mm.yyyy\nQVShortTimeFormat=hh:nn\n");
    TfrmJailLog &w = open(kOfficer, kPassword);
    show();

    LogGridModel *model = w.grdJailLog->gridModel();
    ASSERT_GT(model->rowCount(), 0);
    // Only the first and last rows are checked; with a single row, row 0 is checked twice.
    for (int row : {0, model->rowCount() - 1}) {
        const QDateTime date = model->rowValue(row, "DATE").toDateTime();
        const QDateTime time = model->rowValue(row, "TIME").toDateTime();
        const QDateTime occurred = model->rowValue(row, "OCCURRENCEDATETIME").toDateTime();
        EXPECT_EQ(cell(model, row, "DATE"), date.toString("dd.MM.yyyy"));
        EXPECT_EQ(cell(model, row, "TIME"), time.toString("HH:mm"));
        // The combined column joins the site's date and time formats with one space.
        EXPECT_EQ(cell(model, row, "OCCURRENCEDATETIME"),
                  occurred.toString("dd.MM.yyyy HH:mm"));
    }
    // Every search date picker in the frame must use the site's date format; the picker's object
    // name is printed with a failure so the wrong one can be found.
    for (TSearchDateEdit *picker : w.fraJLSearch->findChildren<TSearchDateEdit *>())
        EXPECT_EQ(picker->displayFormat(), "dd.MM.yyyy") << picker->objectName().toStdString();
}

// With no JailConfig.Ini, the cells fall back to the short formats of the US English locale set in
// SetUp.
TEST_F(MainWindowSiteFormats, WithoutTheFileTheGridsKeepTheLocalesFormats)
{
    TfrmJailLog &w = open(kOfficer, kPassword);
    show();
    LogGridModel *model = w.grdJailLog->gridModel();
    ASSERT_GT(model->rowCount(), 0);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime date = model->rowValue(0, "DATE").toDateTime();
    const QDateTime time = model->rowValue(0, "TIME").toDateTime();
    EXPECT_EQ(cell(model, 0, "DATE"), us.toString(date.date(), QLocale::ShortFormat));
    EXPECT_EQ(cell(model, 0, "TIME"), us.toString(time.time(), QLocale::ShortFormat));
}

TEST_F(MainWindowSiteFormats, ColourErrorsNameTheGridBeingPainted)
{
    // Every log configuration row gets a colour name that is not valid; the expected message shows
    // it as 'clBluish', with a "cl" prefix added before the name is looked up.
    install.scalar("UPDATE CFGLOG SET COLOR = 'Bluish'");
    TfrmJailLog &w = open(kOfficer, kPassword);
    show();
    // grab() forces a paint, which runs the activity grid's cell colour calculation and raises its
    // error.
    w.grab();
    w.actViewWatchLog->trigger();
    LogGridModel *watches = w.grdWatchLog->gridModel();
    int row = 0;
    // Finds the first watch row that can expand; the assertion after the loop fails the test if no
    // row has logs.
    while (row < watches->rowCount() && !CanExpand(watches->rowValue(row, "hasLogs")))
        ++row;
    ASSERT_LT(row, watches->rowCount());
    ASSERT_TRUE(w.grdWatchLog->toggleExpand(row));
    // A second paint draws the expanded reference grid, so its colour handler runs too.
    w.grab();

    const QStringList errors = ui.texts().filter("'clBluish' is not a valid colour name.");
    // Each handler must be named in exactly one message; the "$" anchors the procedure name at the
    // end of the text, so one grid's handler name cannot match the other's message.
    EXPECT_EQ(errors.filter(QRegularExpression(
                  " Procedure: TfrmJailLog.grdJailLogCalcCellColors$")).size(), 1)
        << errors.join('\n').toStdString();
    EXPECT_EQ(errors.filter(QRegularExpression(
                  " Procedure: TfrmJailLog.grdJailWatchRefCalcCellColors$")).size(), 1)
        << errors.join('\n').toStdString();
}

} // namespace
