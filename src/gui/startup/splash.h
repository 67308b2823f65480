#pragma once

#include "applicationinfo.h"

#include "gui/shell/themeforms.h"

#include <QList>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;

// One object of a list-driven start-up: the caption of its step and the call
// that creates it and stores its reference with whoever owns it.
struct TQvCreationItem
{
    TQvCreationItem(std::function<void()> ACreate, const QString &ACaption)
        : Create(std::move(ACreate))
        , Caption(ACaption)
    {}

    std::function<void()> Create;
    QString Caption;
};

// The borderless window the program comes up behind: product and version
// lines, and a progress bar with a caption for each start-up step.
class TfrmSplash : public TVekStartupForm
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *owner = nullptr);
    ~TfrmSplash() override;

    // Shows the next step; the bar reads the steps so far over iMax, in percent
    // cut off, not rounded.
    void PrimaryStepIt(int iMax, const QString &sCaption);
    void PrimaryStepIt(const QString &sCaption);

    // Creates the items in order behind a splash of its own (when shown) with
    // one step each and a last step for the end. A failure still frees the
    // splash and restores the cursor before it reaches the caller.
    static void InitializeObjects(const QList<TQvCreationItem> &ACreationItems,
                                  bool AShowSplash);

    QString ModuleName() const { return FModuleName; }
    void setModuleName(const QString &value);
    QString ProgramGroup() const { return FProgramGroup; }
    void setProgramGroup(const QString &value);
    QString FileName() const { return FFileName; }
    void setFileName(const QString &value);
    int MaxSteps() const { return FMaxSteps; }
    void setMaxSteps(int value) { FMaxSteps = value; }
    int PrimaryStepCount() const { return xiPrimaryStepCnt; }

    QFrame *Panel1 = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblPROGRAM_GROUP = nullptr;
    QLabel *lblMODULE_NAME = nullptr;
    QLabel *lblVERSION_NO = nullptr;
    QLabel *lblPrimaryCaption = nullptr;
    QProgressBar *pbarPrimary = nullptr;
    TQvVersionInfo RzVersionInfo;

private:
    void FormCreate();

    int xiPrimaryStepCnt = 0;
    int FMaxSteps = 10;
    QString FModuleName;
    QString FProgramGroup;
    QString FFileName;
};

// The splash while it exists; the main window frees it and clears this.
extern TfrmSplash *frmSplash;
