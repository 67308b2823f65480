#pragma once

#include "aboutmodules.h"
#include "themeforms.h"

#include "db/settings/filesystemprobe.h"
#include "gui/startup/applicationinfo.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;

// Where the About window reads what it shows; tests replace any of them.
struct TAboutSources
{
    // The group and module names of the application information, as on the
    // splash; empty ones fall back to the version information.
    QString LongGroupName = QvApplicationInfo().LongGroupName;
    QString LongName = QvApplicationInfo().LongName;
    std::shared_ptr<const ModuleVersionReader> versions = ModuleVersionReader::real();
    std::shared_ptr<const ModuleSnapshot> modules = ModuleSnapshot::real();
    std::shared_ptr<const jl::settings::FileSystemProbe> probe =
        jl::settings::FileSystemProbe::real();
    // The running process's program file; empty: this process's.
    QString processFile;
};

// The program's name, group, version, settings file and data access, and on
// request the versions of every module loaded into the process.
class TfrmAbout : public TVekThemeForm
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr, TAboutSources sources = {});

    // The module described; the running program unless set.
    const QString &Filename() const { return FFilename; }
    void setFilename(const QString &fileName);

    int sortColumn() const { return iSortColumn; }
    bool sortDescending() const { return bSortDescending; }
    // Sorts the file versions by a column; the current column again reverses.
    void lvFileVersionsColumnClick(int column);

    // Escape on the file versions page goes back to the About page.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildAboutPage();
    void buildFileVersionsPage();
    void FormShow();
    void btnFileVersionsClick();
    void sortFileVersions();
    void showParentApplication();
    void showAboutPage();

    TAboutSources m_sources;
    QString FFilename;
    int iSortColumn = 0;
    bool bSortDescending = false;

    QStackedWidget *pcAbout = nullptr;
    QWidget *tsAbout = nullptr;
    QWidget *tsFileVersions = nullptr;
    QLabel *lblPROGRAM_GROUP = nullptr;
    QLabel *lblMODULE_NAME = nullptr;
    QLabel *lblVERSION_NO = nullptr;
    QWidget *pnlParentAppInfo = nullptr;
    QLabel *lblParentAppInfo = nullptr;
    QLabel *lblConfigFile = nullptr;
    QLabel *lblDBAccessTypes = nullptr;
    QPlainTextEdit *mmoLegal = nullptr;
    QPlainTextEdit *mmoWarning = nullptr;
    QPushButton *btnFileVersions = nullptr;
    QPushButton *btnOK = nullptr;
    QTreeWidget *lvFileVersions = nullptr;
    QPushButton *btnOk2 = nullptr;
};
