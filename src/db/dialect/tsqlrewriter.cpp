#include "tsqlrewriter.h"

#include <iterator>

namespace jl::dialect {

using jl::sql::TokenKind;

void TsqlRewriter::rewrite(std::vector<Node> &seq, bool topLevel)
{
    const TranslationContext::DepthGuard guard(m_context);
    Sequence s;
    s.topLevel = topLevel;
    const long head = firstSig(seq, {0, seq.size()});
    s.query = topLevel || (head >= 0 && isKw(seq[size_t(head)], Kw::Select));
    s.afterWhere = !s.query;
    enterSequence(seq, s);
    bool selectWithoutFrom = false;
    for (size_t i = 0; i < seq.size(); ++i) {
        if (seq[i].removed)
            continue;
        if (isWord(seq[i], QLatin1String("WHERE")))
            s.afterWhere = true;
        switch (seq[i].kind) {
        case Node::Group:
            if (!seq[i].done) {
                enterGroup(seq, i, s);
                rewrite(seq[i].kids, false);
                leaveGroup();
                seq[i].done = true;
            }
            break;
        case Node::Tok:
            rewriteToken(seq, i);
            break;
        case Node::Name:
            if (isKw(seq[i], Kw::Select)) {
                selectWithoutFrom = true;
                readTop(seq, i, s);
            } else if (isKw(seq[i], Kw::From) || isKw(seq[i], Kw::Insert)
                       || isKw(seq[i], Kw::Update) || isKw(seq[i], Kw::Delete)) {
                selectWithoutFrom = false;
            } else if (isKw(seq[i], Kw::Into) && selectWithoutFrom) {
                fail(QStringLiteral("SELECT ... INTO"));
            }
            rewriteName(seq, i);
            break;
        case Node::Raw:
            break;
        }
    }
    if (m_dateCandidates > 0)
        m_types.markDates(seq);
    finishSequence(seq, s);
}

void TsqlRewriter::rewriteToken(std::vector<Node> &seq, size_t i)
{
    Node &n = seq[i];
    switch (n.tok) {
    case TokenKind::String:
        rewriteString(n);
        break;
    case TokenKind::Number:
        n.type = ValueType::Number;
        break;
    case TokenKind::Variable:
        if (n.view.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0) {
            rewriteRowCount(n);
        } else {
            fail(n.view.toString());
        }
        break;
    case TokenKind::Macro:
        fail(QStringLiteral("macro ") + n.view.toString());
    case TokenKind::Operator:
        rewriteOperator(seq, i);
        break;
    case TokenKind::Other:
        if (n.view == QLatin1String("{") || n.view == QLatin1String("}"))
            fail(QStringLiteral("ODBC escape {...}"));
        break;
    default:
        break;
    }
}

void TsqlRewriter::rewriteString(Node &n)
{
    QStringView body = n.view;
    const bool national
        = body.startsWith(QLatin1Char('N')) || body.startsWith(QLatin1Char('n'));
    if (national)
        body = body.mid(1);
    // ISO dates, with or without a time: on an engine without a datetime type
    // a date compared with text would silently compare as text. It stays
    // text until markDates() finds it meeting a date.
    if (isoDateLiteral(n.view)) {
        n.dateShaped = true;
        ++m_dateCandidates;
    }
    if (national)
        n.text = body.toString();
    n.type = ValueType::Text;
}

void TsqlRewriter::rewriteOperator(std::vector<Node> &seq, size_t i)
{
    Node &n = seq[i];
    const QStringView op = n.view;
    if (op == QLatin1String("!<")) {
        n.text = QStringLiteral(">=");
        return;
    }
    if (op == QLatin1String("!>")) {
        n.text = QStringLiteral("<=");
        return;
    }
    if (op == QLatin1String("^"))
        fail(QStringLiteral("operator ^"));
    if (op == QLatin1String("::"))
        fail(QStringLiteral("::"));
    const long q = nextSig(seq, long(i));
    if (q < 0)
        return;
    Node &quantifier = seq[size_t(q)];
    const bool any = isKw(quantifier, Kw::Any)
                     || isKw(quantifier, Kw::Some);
    const bool all = isKw(quantifier, Kw::All);
    if (!any && !all)
        return;
    const long g = nextSig(seq, q);
    if (g < 0 || seq[size_t(g)].kind != Node::Group)
        return;
    if (any && op == QLatin1String("=")) {
        n.text = QStringLiteral("IN");
    } else if (all && (op == QLatin1String("<>") || op == QLatin1String("!="))) {
        n.text = QStringLiteral("NOT IN");
    } else {
        fail(op.toString() + (any ? QStringLiteral(" ANY") : QStringLiteral(" ALL")));
    }
    seq[size_t(q)].removed = true;
}

void TsqlRewriter::readTop(std::vector<Node> &seq, size_t select, Sequence &s)
{
    long k = nextSig(seq, long(select));
    if (k >= 0 && (isKw(seq[size_t(k)], Kw::Distinct)
                   || isKw(seq[size_t(k)], Kw::All)))
        k = nextSig(seq, k);
    if (k < 0 || !isKw(seq[size_t(k)], Kw::Top))
        return;
    const long c = nextSig(seq, k);
    if (c < 0)
        fail(QStringLiteral("TOP"));
    Node &countNode = seq[size_t(c)];
    QString count;
    if (countNode.kind == Node::Tok && (countNode.tok == TokenKind::Number
                                        || countNode.tok == TokenKind::Parameter)) {
        count = countNode.view.toString();
    } else if (countNode.kind == Node::Group) {
        const Range all{0, countNode.kids.size()};
        const long inner = firstSig(countNode.kids, all);
        if (sigCount(countNode.kids, all) != 1
            || countNode.kids[size_t(inner)].kind != Node::Tok
            || (countNode.kids[size_t(inner)].tok != TokenKind::Number
                && countNode.kids[size_t(inner)].tok != TokenKind::Parameter)) {
            fail(QStringLiteral("TOP with an expression"));
        }
        count = countNode.kids[size_t(inner)].view.toString();
    } else {
        fail(QStringLiteral("TOP"));
    }
    const long after = nextSig(seq, c);
    if (after >= 0 && isKw(seq[size_t(after)], Kw::Percent))
        fail(QStringLiteral("TOP n PERCENT"));
    if (after >= 0 && isKw(seq[size_t(after)], Kw::With)) {
        const long ties = nextSig(seq, after);
        if (ties >= 0 && isKw(seq[size_t(ties)], Kw::Ties))
            fail(QStringLiteral("TOP n WITH TIES"));
    }
    seq[size_t(k)].removed = true;
    countNode.removed = true;
    seq[select].top = count;
    s.hasTop = true;
}

void TsqlRewriter::rewriteName(std::vector<Node> &seq, size_t i)
{
    Node &n = seq[i];
    if (isPlainWord(n)) {
        if (rewriteKeyword(seq, i))
            return;
    }
    normalizeName(n);
    const long g = nextSig(seq, long(i));
    if (g < 0 || seq[size_t(g)].kind != Node::Group)
        return;
    Node &group = seq[size_t(g)];
    if (isHintGroup(group) && !isClauseKeyword(n)) {
        group.removed = true;
        return;
    }
    const CallInfo *info = callOf(n);
    if (!info)
        return;
    if (info->kind == CallKind::Unsupported)
        fail(QString(info->name) + QStringLiteral("()"));
    rewriteCall(n, group, *info);
}

bool TsqlRewriter::rewriteKeyword(std::vector<Node> &seq, size_t i)
{
    Node &n = seq[i];
    static const QLatin1String refused[] = {
        QLatin1String("EXEC"), QLatin1String("EXECUTE"), QLatin1String("DECLARE"),
        QLatin1String("OUTPUT"), QLatin1String("PIVOT"), QLatin1String("UNPIVOT"),
        QLatin1String("MERGE"), QLatin1String("WAITFOR"), QLatin1String("RAISERROR"),
        QLatin1String("GOTO"), QLatin1String("TIES"), QLatin1String("PERCENT"),
        QLatin1String("IDENTITY_INSERT"), QLatin1String("READTEXT"),
        QLatin1String("WRITETEXT"), QLatin1String("UPDATETEXT"), QLatin1String("BULK"),
        QLatin1String("OPENDATASOURCE"),
    };
    static const std::vector<signed char> refusedSet = wordSet(refused, std::size(refused));
    if (inWordSet(n, refusedSet))
        fail(QString(keywordTable()[n.kw]));
    const long next = nextSig(seq, long(i));
    const Node *after = next >= 0 ? &seq[size_t(next)] : nullptr;
    if ((isKw(n, Kw::Cross) || isKw(n, Kw::Outer))
        && after && isKw(*after, Kw::Apply)) {
        fail(partText(n.parts[0]).toUpper() + QStringLiteral(" APPLY"));
    }
    if (isKw(n, Kw::Apply))
        fail(QStringLiteral("APPLY"));
    if (isKw(n, Kw::Top))
        fail(QStringLiteral("TOP outside SELECT"));
    if (isKw(n, Kw::Option) && after && after->kind == Node::Group)
        fail(QStringLiteral("OPTION (...)"));
    if ((isKw(n, Kw::Update) || isKw(n, Kw::Delete)
         || isKw(n, Kw::Insert))
        && after && isKw(*after, Kw::Top)) {
        fail(partText(n.parts[0]).toUpper() + QStringLiteral(" TOP"));
    }
    if (isKw(n, Kw::CurrentTimestamp)) {
        n.text = QStringLiteral("GETDATE()");
        n.type = ValueType::DateTime;
        return true;
    }
    if (isKw(n, Kw::With) && after && isHintGroup(*after)) {
        n.removed = true;
        seq[size_t(next)].removed = true;
        return true;
    }
    return false;
}

void TsqlRewriter::normalizeName(Node &n)
{
    auto isSchema = [](const NamePart &p) {
        return p.raw.isEmpty() || partIs(p, QLatin1String("dbo"));
    };
    auto keepFrom = [&n](int first) {
        for (int k = first; k < n.partCount; ++k)
            n.parts[size_t(k - first)] = n.parts[size_t(k)];
        n.partCount = static_cast<unsigned char>(n.partCount - first);
    };
    static const QString tempSchema = QStringLiteral("temp");
    const int count = n.partCount;
    if (count == 2) {
        if (partIs(n.parts[0], QLatin1String("sys"))
            || partIs(n.parts[0], QLatin1String("INFORMATION_SCHEMA")))
            fail(partText(n.parts[0]) + QLatin1Char('.') + partText(n.parts[1]));
        if (!n.parts[0].raw.isEmpty() && partIs(n.parts[0], QLatin1String("dbo")))
            keepFrom(1);
    } else if (count == 3) {
        if (isSchema(n.parts[1])) {
            if (partIs(n.parts[0], QLatin1String("tempdb"))) {
                n.parts[1] = {QStringView(tempSchema), TokenKind::Word};
                keepFrom(1);
            } else {
                keepFrom(2);
            }
        } else if (partIs(n.parts[0], QLatin1String("dbo"))) {
            keepFrom(1);
        } else {
            fail(QStringLiteral("three-part name ") + partText(n.parts[0]) + QLatin1Char('.')
                 + partText(n.parts[1]) + QLatin1Char('.') + partText(n.parts[2]));
        }
    } else if (count == 4) {
        if (isSchema(n.parts[1]))
            keepFrom(2);
        else
            fail(QStringLiteral("linked server name"));
    }
    for (int k = 0; k < n.partCount; ++k) {
        if (n.parts[size_t(k)].raw.isEmpty())
            fail(QStringLiteral("name with an empty part"));
    }
    if (count > 1)
        setKeyword(n);
    const bool inTemp = n.partCount == 2 && n.parts[0].raw.data() == tempSchema.constData();
    const NamePart &last = n.parts[n.partCount - 1];
    const qsizetype firstChar = last.kind == TokenKind::Word ? 0 : 1;
    if (!inTemp && last.raw.size() > firstChar && last.raw[firstChar] == QLatin1Char('#'))
        fail(QStringLiteral("temporary table ") + partText(n.parts[n.partCount - 1]));
}

} // namespace jl::dialect
