/*
 * Opens the entry editor modally, handing it callbacks for the inmate-linking dialog and for
 * spelling bound to the session's login, and loads the shared spell checker ahead of time.
 */
#include "logrecordlauncher.h"

#include "jaillogrecord.h"
#include "linkinmates.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/spelling/spellchecker.h"
#include "gui/spelling/livespelling.h"

void ShowJailLogRecord(QWidget *owner, TdtmJailLog &jailLog, TdtmJAILCFG &jailCfg,
                       TdtmMastCfg &mastCfg, bool newRecord, bool watchRecord,
                       const std::function<void()> &refreshStatusBar)
{
    // The login is copied into the spelling callbacks, while jailLog and mastCfg are captured by
    // reference and must outlive the editor, which exec keeps within this call.
    const QString login = jailLog.Session().xsJLUser();
    TfrmJailLogRecordServices services;
    services.linkInmates = [&jailLog, &mastCfg](QWidget *parent, int runningCount, bool decrement) {
        return LinkInmatesToLogRecord(parent, jailLog, mastCfg, runningCount, decrement);
    };
    services.attachSpelling = [login](QTextEdit *notes) {
        TLiveSpelling::of(notes, login);
    };
    services.checkSpelling = [login](QWidget *parent, QTextEdit *notes) {
        TLiveSpelling::of(notes, login)->checkDialog(parent);
    };
    services.refreshStatusBar = refreshStatusBar;
    services.mastCfg = &mastCfg;
    TfrmJailLogRecord editor(jailLog, jailCfg, std::move(services), owner);
    editor.SetNewRecord(newRecord);
    editor.SetWatchRecord(watchRecord);
    editor.exec();
}

void PrepareSpelling(const QString &loginName)
{
    // A blank or whitespace-only login loads nothing; otherwise the shared checker for the login
    // is requested and the result discarded.
    if (!loginName.trimmed().isEmpty())
        TSpellChecker::shared(loginName);
}
