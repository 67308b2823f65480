#pragma once

#include <QString>

#include <functional>

class QWidget;
class TdtmJAILCFG;
class TdtmJailLog;
class TdtmMastCfg;

// Shows the entry editor with the program's own linking dialog and spelling,
// for the entry the main window left open in qrySpecificJailLog.
void ShowJailLogRecord(QWidget *owner, TdtmJailLog &jailLog, TdtmJAILCFG &jailCfg,
                       TdtmMastCfg &mastCfg, bool newRecord, bool watchRecord,
                       const std::function<void()> &refreshStatusBar);

// Loads the officer's dictionary and word list ahead of the first editor, so
// opening an entry does not wait for it.
void PrepareSpelling(const QString &loginName);
