#include "translog.h"

#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/dialect/sqltokenizer.h"
#include "db/errors.h"
#include "db/uniqueid.h"

#include <memory>

namespace {

std::function<QDateTime()> &transLogClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

bool isClauseAfterWhere(QStringView word)
{
    for (const char *keyword : {"GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT"}) {
        if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The statement with the condition added to its outermost WHERE, so that a
// copy of a caller's query reads no rows.
QString withNoRows(const QString &statement)
{
    const QString condition = QStringLiteral("1 = 2");
    const auto tokens = jl::sql::tokenize(statement);
    int depth = 0;
    qsizetype wherePos = -1;
    qsizetype whereEnd = -1;
    qsizetype clauseEnd = statement.size();
    for (const jl::sql::Token &token : tokens) {
        if (token.kind == jl::sql::TokenKind::OpenParen)
            ++depth;
        else if (token.kind == jl::sql::TokenKind::CloseParen)
            --depth;
        if (depth != 0 || token.kind != jl::sql::TokenKind::Word)
            continue;
        const QStringView word = token.text(statement);
        if (wherePos < 0 && word.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) {
            wherePos = token.pos;
            whereEnd = token.pos + token.len;
        } else if (isClauseAfterWhere(word)) {
            clauseEnd = token.pos;
            break;
        }
    }
    QString text = statement;
    if (wherePos >= 0) {
        text.insert(clauseEnd, QStringLiteral(") "));
        text.insert(whereEnd, QStringLiteral(" (%1) AND (").arg(condition));
    } else {
        text.insert(clauseEnd, QStringLiteral(" WHERE %1 ").arg(condition));
    }
    return text;
}

// A copy of a closed table or query dataset that reads no rows; nullptr for
// any other kind.
std::unique_ptr<TQvMSQuery> emptyCopyOf(TQvDataSet &dataSet)
{
    auto copy = std::make_unique<TQvMSQuery>();
    copy->setObjectName(QStringLiteral("TransLogCopy"));
    copy->setConnection(dataSet.connection());
    if (auto *table = qobject_cast<TQvMSTable *>(&dataSet)) {
        // Names come from code, never from user input.
        copy->setSQLText(withNoRows(QStringLiteral("SELECT * FROM [%1]")
                                        .arg(table->tableName())));
    } else if (auto *query = qobject_cast<TQvCustomMSQuery *>(&dataSet)) {
        copy->setSQLText(withNoRows(query->finalSQL()));
        for (const TParam &param : query->params()) {
            if (TParam *own = copy->params().findParam(param.name()))
                own->setValue(param.value());
        }
    } else {
        return nullptr;
    }
    copy->setUpdatingTable(dataSet.updatingTable());
    copy->setKeyFields(dataSet.keyFields());
    copy->setRecordLocksMake(false);
    copy->options() = dataSet.options();
    return copy;
}

} // namespace

void setTransLogClock(std::function<QDateTime()> clock)
{
    transLogClock() = std::move(clock);
}

void RecordTransLog(TQvDataSet &ADataSet, const TqvTransEvent &AEvent)
{
    std::unique_ptr<TQvMSQuery> copy;
    bool appended = false;
    try {
        TQvDataSet *target = &ADataSet;
        if (!ADataSet.active()) {
            copy = emptyCopyOf(ADataSet);
            if (!copy) {
                userInteraction().error(QStringLiteral(
                    "Fatal error.  WriteTransLog() called with an unexpected data set type."));
                throw EQvError(QStringLiteral("unexpected data set type"));
            }
            copy->open();
            target = copy.get();
        }
        const QDateTime now = transLogClock() ? transLogClock()() : QDateTime::currentDateTime();
        TQvDataSet &ds = *target;
        ds.append();
        appended = target == &ADataSet;
        auto set = [&ds](const char *name, const QVariant &value) {
            ds.fieldByName(QLatin1String(name)).setValue(value);
        };
        set("KEY1", AEvent.sKEY1);
        set("KEY2", AEvent.sKEY2);
        set("KEY3", AEvent.sKEY3);
        set("EVENT_DATE", now);
        set("EVENT_TIME", now);
        set("EVENT_STAMP", now);
        set("EVENT", int(AEvent.qvEVENT));
        set("EVENT_TABLE", AEvent.sEVENT_TABLE);
        set("USER_ID", AEvent.sUSER_ID);
        set("USER_KEY", AEvent.sUSER_KEY);
        set("NOTE1", AEvent.sNOTE1);
        set("NOTE2", AEvent.sNOTE2);
        set("NOTE3", AEvent.sNOTE3);
        set("UNIQUEKEY", NewUniqueKey());
        ds.post();
        appended = false;
    } catch (...) {
        // A half-made log row must not stay pending in the caller's dataset.
        if (appended && ADataSet.state() == DataSetState::Insert)
            ADataSet.cancel();
        throw;
    }
}

void WriteTransLog(TQvDataSet &ADataSet, const TqvTransEvent &AEvent)
{
    try {
        RecordTransLog(ADataSet, AEvent);
    } catch (const std::exception &) {
        userInteraction().error(QStringLiteral(
            "Error updating transaction log, please contact your system administrator."));
    }
}
