#include "tsqltypes.h"

#include "tsqlcalls.h"

#include "db/schema/catalog.h"
#include "db/serialdate.h"

namespace jl::dialect {

using jl::sql::TokenKind;

std::optional<QDateTime> isoDateLiteral(QStringView literal)
{
    QStringView body = literal;
    if (body.startsWith(QLatin1Char('N')) || body.startsWith(QLatin1Char('n')))
        body = body.mid(1);
    const QStringView inner = body.mid(1, body.size() - 2);
    const bool dateOnly = inner.size() == 10 && inner[4] == QLatin1Char('-')
                          && inner[7] == QLatin1Char('-');
    const bool withTime = inner.size() >= 16 && inner.size() <= 23
                          && inner[4] == QLatin1Char('-')
                          && (inner[10] == QLatin1Char('T') || inner[10] == QLatin1Char(' '));
    if (!dateOnly && !withTime)
        return std::nullopt;
    QString iso = dateOnly ? inner.toString() + QStringLiteral("T00:00") : inner.toString();
    iso[10] = QLatin1Char('T');
    QDateTime value;
    if (!jl::serialdate::parseIsoLiteral(iso, &value))
        return std::nullopt;
    return value;
}

TypeInference::TypeInference(const jl::schema::Catalog &catalog,
                             const TranslationContext &context)
    : m_catalog(catalog)
    , m_context(context)
{}

ValueType TypeInference::typeOfCall(const Node &name, const Node &group) const
{
    if (name.type != ValueType::Unknown)
        return name.type;
    const CallInfo *info = callOf(name);
    if (!info)
        return ValueType::Unknown;
    if (info->name == QLatin1String("COALESCE") || info->name == QLatin1String("ISNULL")) {
        ValueType result = ValueType::Unknown;
        for (const Range &arg : arguments(group.kids)) {
            const ValueType t = typeOfRange(group.kids, arg);
            if (t == ValueType::Text)
                return t;
            if (t != ValueType::Unknown)
                result = t;
        }
        return result;
    }
    return info->type;
}

ValueType TypeInference::typeOfColumn(const Node &name) const
{
    if (name.type != ValueType::Unknown)
        return name.type;
    if (isKw(name, Kw::Null))
        return ValueType::Unknown;
    const auto type = m_catalog.columnType(partText(name.parts[name.partCount - 1]));
    if (!type)
        return ValueType::Unknown;
    switch (*type) {
    case jl::schema::ColumnType::Text:
    case jl::schema::ColumnType::Memo:
        return ValueType::Text;
    case jl::schema::ColumnType::DateTime:
        return ValueType::DateTime;
    case jl::schema::ColumnType::Integer:
    case jl::schema::ColumnType::Float:
    case jl::schema::ColumnType::Bit:
        return ValueType::Number;
    case jl::schema::ColumnType::Blob:
        return ValueType::Unknown;
    }
    return ValueType::Unknown;
}

// The type of the operand that starts at k; *last receives its last index.
ValueType TypeInference::typeOfOperandAt(const std::vector<Node> &seq, long k, long *last) const
{
    const TranslationContext::DepthGuard guard(m_context);
    if (last)
        *last = k;
    const Node &n = seq[size_t(k)];
    switch (n.kind) {
    case Node::Raw:
        return n.type;
    case Node::Tok:
        if (n.tok == TokenKind::Operator && (n.view == QLatin1String("-")
                                             || n.view == QLatin1String("+")))
            return ValueType::Number;
        return n.type;
    case Node::Group:
        if (n.type != ValueType::Unknown)
            return n.type;
        return typeOfRange(n.kids, {0, n.kids.size()});
    case Node::Name: {
        if (isKw(n, Kw::Case)) {
            for (long j = nextSig(seq, k); j >= 0; j = nextSig(seq, j)) {
                if (isKw(seq[size_t(j)], Kw::Then)) {
                    const long v = nextSig(seq, j);
                    return v >= 0 ? typeOfOperandAt(seq, v) : ValueType::Unknown;
                }
            }
            return ValueType::Unknown;
        }
        if (isKw(n, Kw::Select)) {
            long v = nextSig(seq, k);
            if (v >= 0 && isKw(seq[size_t(v)], Kw::Distinct))
                v = nextSig(seq, v);
            return v >= 0 ? typeOfOperandAt(seq, v) : ValueType::Unknown;
        }
        const long g = nextSig(seq, k);
        if (g >= 0 && seq[size_t(g)].kind == Node::Group && !isClauseKeyword(n)) {
            if (last)
                *last = g;
            return typeOfCall(n, seq[size_t(g)]);
        }
        return typeOfColumn(n);
    }
    }
    return ValueType::Unknown;
}

ValueType TypeInference::typeOfRange(const std::vector<Node> &seq, Range r) const
{
    long first = -1;
    for (size_t k = r.begin; k < r.end; ++k) {
        const Node &n = seq[k];
        if (!n.significant())
            continue;
        if (first < 0)
            first = long(k);
        if (isOperator(n, QLatin1String("||")))
            return ValueType::Text;
    }
    return first >= 0 ? typeOfOperandAt(seq, first) : ValueType::Unknown;
}

// The type of the operand that ends at index p.
ValueType TypeInference::typeOfOperandEndingAt(const std::vector<Node> &seq, long p) const
{
    const Node &n = seq[size_t(p)];
    if (n.kind == Node::Group) {
        const long before = prevSig(seq, p);
        if (before >= 0 && seq[size_t(before)].kind == Node::Name
            && !isClauseKeyword(seq[size_t(before)]))
            return typeOfCall(seq[size_t(before)], n);
    }
    return typeOfOperandAt(seq, p);
}

bool TypeInference::endsOperand(const Node &n)
{
    switch (n.kind) {
    case Node::Group:
    case Node::Raw:
        return true;
    case Node::Name:
        return !isClauseKeyword(n);
    case Node::Tok:
        return n.tok == TokenKind::String || n.tok == TokenKind::Number
               || n.tok == TokenKind::Parameter || n.tok == TokenKind::Variable;
    }
    return false;
}

namespace {

bool isArithmetic(const Node &n)
{
    for (const char *op : {"+", "-", "*", "/", "%"}) {
        if (isOperator(n, QLatin1String(op)))
            return true;
    }
    return false;
}

bool isSign(const Node &n)
{
    return isOperator(n, QLatin1String("-")) || isOperator(n, QLatin1String("+"));
}

// The END that closes the CASE at k, or -1.
long caseEnd(const std::vector<Node> &seq, long k)
{
    int open = 0;
    for (long j = k; j >= 0; j = nextSig(seq, j)) {
        if (isKw(seq[size_t(j)], Kw::Case))
            ++open;
        else if (isWord(seq[size_t(j)], QLatin1String("END")) && --open == 0)
            return j;
    }
    return -1;
}

// The CASE that the END at k closes, or -1.
long caseStart(const std::vector<Node> &seq, long k)
{
    int open = 0;
    for (long j = k; j >= 0; j = prevSig(seq, j)) {
        if (isWord(seq[size_t(j)], QLatin1String("END")))
            ++open;
        else if (isKw(seq[size_t(j)], Kw::Case) && --open == 0)
            return j;
    }
    return -1;
}

// The last node of the operand that starts at k (signs included).
long operandEnd(const std::vector<Node> &seq, long k)
{
    while (k >= 0 && isSign(seq[size_t(k)]))
        k = nextSig(seq, k);
    if (k < 0)
        return -1;
    if (isKw(seq[size_t(k)], Kw::Case))
        return caseEnd(seq, k);
    if (isCall(seq, k))
        return nextSig(seq, k);
    return k;
}

// The chain whose first operand starts at k.
OperandChain chainFrom(std::vector<Node> &seq, long k)
{
    OperandChain chain{&seq, k, operandEnd(seq, k)};
    while (chain.last >= 0) {
        const long op = nextSig(seq, chain.last);
        if (op < 0 || !isArithmetic(seq[size_t(op)]))
            break;
        const long next = nextSig(seq, op);
        const long end = next >= 0 ? operandEnd(seq, next) : -1;
        if (end < 0)
            break;
        chain.last = end;
    }
    return chain;
}

// The chain whose last operand ends at k.
OperandChain chainTo(std::vector<Node> &seq, long k)
{
    OperandChain chain{&seq, -1, k};
    if (k < 0 || !TypeInference::endsOperand(seq[size_t(k)]))
        return {};
    while (k >= 0) {
        long start = k;
        if (isWord(seq[size_t(k)], QLatin1String("END"))) {
            start = caseStart(seq, k);
            if (start < 0)
                return {};
        } else if (seq[size_t(k)].kind == Node::Group) {
            const long name = prevSig(seq, k);
            if (name >= 0 && isCall(seq, name))
                start = name;
        }
        long op = prevSig(seq, start);
        while (op >= 0 && isSign(seq[size_t(op)])) {
            const long before = prevSig(seq, op);
            if (before >= 0 && TypeInference::endsOperand(seq[size_t(before)]))
                break;
            start = op;
            op = before;
        }
        chain.first = start;
        if (op < 0 || !isArithmetic(seq[size_t(op)]))
            break;
        k = prevSig(seq, op);
        if (k < 0 || !TypeInference::endsOperand(seq[size_t(k)]))
            break;
    }
    return chain;
}

// The chain that fills a range (an argument, a VALUES item).
OperandChain chainOf(std::vector<Node> &seq, Range r)
{
    const long first = firstSig(seq, r);
    const long last = lastSig(seq, r.begin, r.end);
    return first < 0 ? OperandChain{} : OperandChain{&seq, first, last};
}

// The operand tested by BETWEEN or IN at k, before an optional NOT.
OperandChain testedBefore(std::vector<Node> &seq, long k)
{
    long end = prevSig(seq, k);
    if (end >= 0 && isKw(seq[size_t(end)], Kw::Not))
        end = prevSig(seq, end);
    return chainTo(seq, end);
}

} // namespace

// Whether an operand of the chain is a date; a date-shaped literal is not
// one by itself.
bool TypeInference::holdsDate(const OperandChain &chain)
{
    if (!chain.valid())
        return false;
    const TranslationContext::DepthGuard guard(m_context);
    std::vector<Node> &seq = *chain.seq;
    for (long k = chain.first; k >= 0 && k <= chain.last; k = nextSig(seq, k)) {
        Node &n = seq[size_t(k)];
        if (isArithmetic(n))
            continue;
        const long before = prevSig(seq, k);
        if (n.kind == Node::Group && !(before >= 0 && isCall(seq, before))) {
            std::vector<Node> &kids = n.kids;
            const long inner = firstSig(kids, {0, kids.size()});
            if (inner >= 0 && !isKw(kids[size_t(inner)], Kw::Select)) {
                if (holdsDate(chainOf(kids, {0, kids.size()})))
                    return true;
                continue;
            }
        }
        long last = k;
        if (typeOfOperandAt(seq, k, &last) == ValueType::DateTime)
            return true;
        if (isKw(n, Kw::Case))
            last = caseEnd(seq, k);
        if (last > k)
            k = last;
    }
    return false;
}

// Turns the date-shaped literals among the chain's operands into dates,
// also inside plain parentheses.
void TypeInference::makeDates(const OperandChain &chain)
{
    if (!chain.valid())
        return;
    const TranslationContext::DepthGuard guard(m_context);
    std::vector<Node> &seq = *chain.seq;
    for (long k = chain.first; k >= 0 && k <= chain.last; k = nextSig(seq, k)) {
        Node &n = seq[size_t(k)];
        if (n.kind == Node::Tok && n.dateShaped) {
            n.date = true;
            n.type = ValueType::DateTime;
        } else if (n.kind == Node::Group) {
            const long before = prevSig(seq, k);
            if (before >= 0 && isCall(seq, before))
                continue;
            const long inner = firstSig(n.kids, {0, n.kids.size()});
            if (inner >= 0 && !isKw(n.kids[size_t(inner)], Kw::Select))
                makeDates(chainOf(n.kids, {0, n.kids.size()}));
        } else if (isKw(n, Kw::Case)) {
            const long end = caseEnd(seq, k);
            if (end > k)
                k = end;
        }
    }
}

// Operands that meet: when one holds a date, the literals of all are dates.
void TypeInference::relate(std::initializer_list<OperandChain> chains)
{
    bool date = false;
    for (const OperandChain &c : chains)
        date = date || holdsDate(c);
    if (!date)
        return;
    for (const OperandChain &c : chains)
        makeDates(c);
}

void TypeInference::convertCallArguments(Node &name, Node &group)
{
    const std::vector<int> dates = dateArguments(name);
    if (dates.empty())
        return;
    const std::vector<Range> args = arguments(group.kids);
    if (dates.front() < 0) {
        std::vector<OperandChain> chains;
        bool date = false;
        for (const Range &r : args) {
            chains.push_back(chainOf(group.kids, r));
            date = date || holdsDate(chains.back());
        }
        if (date) {
            for (const OperandChain &c : chains)
                makeDates(c);
        }
        return;
    }
    for (int a : dates) {
        if (size_t(a) < args.size())
            makeDates(chainOf(group.kids, args[size_t(a)]));
    }
}

// INSERT INTO t (a, b) VALUES (x, y), ...: each value meets its column.
void TypeInference::convertInsertValues(std::vector<Node> &seq, long insert)
{
    long k = nextSig(seq, insert);
    if (k >= 0 && isKw(seq[size_t(k)], Kw::Into))
        k = nextSig(seq, k);
    if (k < 0 || seq[size_t(k)].kind != Node::Name)
        return;
    const long columnsAt = nextSig(seq, k);
    if (columnsAt < 0 || seq[size_t(columnsAt)].kind != Node::Group)
        return;
    long values = nextSig(seq, columnsAt);
    if (values < 0 || !isKw(seq[size_t(values)], Kw::Values))
        return;
    std::vector<Node> &columns = seq[size_t(columnsAt)].kids;
    std::vector<bool> dateColumn;
    for (const Range &r : arguments(columns)) {
        const long c = firstSig(columns, r);
        dateColumn.push_back(c >= 0 && sigCount(columns, r) == 1
                             && columns[size_t(c)].kind == Node::Name
                             && typeOfColumn(columns[size_t(c)]) == ValueType::DateTime);
    }
    for (long row = nextSig(seq, values); row >= 0; row = nextSig(seq, row)) {
        Node &tuple = seq[size_t(row)];
        if (tuple.kind != Node::Group)
            break;
        const std::vector<Range> items = arguments(tuple.kids);
        for (size_t i = 0; i < items.size() && i < dateColumn.size(); ++i) {
            if (dateColumn[i])
                makeDates(chainOf(tuple.kids, items[i]));
        }
        row = nextSig(seq, row);
        if (row < 0 || seq[size_t(row)].kind != Node::Tok
            || seq[size_t(row)].tok != TokenKind::Comma)
            break;
    }
}

void TypeInference::markDates(std::vector<Node> &seq)
{
    long chainDone = -1;
    for (long i = 0; i < long(seq.size()); ++i) {
        Node &n = seq[size_t(i)];
        if (!n.significant())
            continue;
        if (isComparison(n)) {
            const long right = nextSig(seq, i);
            relate({chainTo(seq, prevSig(seq, i)),
                    right >= 0 ? chainFrom(seq, right) : OperandChain{}});
        } else if (isWord(n, QLatin1String("BETWEEN"))) {
            const long low = nextSig(seq, i);
            const OperandChain lower = low >= 0 ? chainFrom(seq, low) : OperandChain{};
            const long and_ = lower.valid() ? nextSig(seq, lower.last) : -1;
            const long high = and_ >= 0 && isWord(seq[size_t(and_)], QLatin1String("AND"))
                                  ? nextSig(seq, and_)
                                  : -1;
            relate({testedBefore(seq, i), lower,
                    high >= 0 ? chainFrom(seq, high) : OperandChain{}});
        } else if (isWord(n, QLatin1String("IN")) || isOperator(n, QLatin1String("IN"))
                   || isOperator(n, QLatin1String("NOT IN"))) {
            const long g = nextSig(seq, i);
            if (g < 0 || seq[size_t(g)].kind != Node::Group)
                continue;
            std::vector<Node> &list = seq[size_t(g)].kids;
            const long head = firstSig(list, {0, list.size()});
            if (head < 0 || isKw(list[size_t(head)], Kw::Select))
                continue;
            const OperandChain tested = testedBefore(seq, i);
            std::vector<OperandChain> items;
            bool date = holdsDate(tested);
            for (const Range &r : arguments(list)) {
                items.push_back(chainOf(list, r));
                date = date || holdsDate(items.back());
            }
            if (date) {
                makeDates(tested);
                for (const OperandChain &c : items)
                    makeDates(c);
            }
        } else if (isKw(n, Kw::Insert)) {
            convertInsertValues(seq, i);
        } else if (isArithmetic(n) && i > chainDone) {
            const OperandChain left = chainTo(seq, prevSig(seq, i));
            if (!left.valid())
                continue;
            const OperandChain whole = chainFrom(seq, left.first);
            chainDone = whole.last;
            if (holdsDate(whole))
                makeDates(whole);
        } else if (n.kind == Node::Group && i > 0) {
            const long name = prevSig(seq, i);
            if (name >= 0 && isCall(seq, name))
                convertCallArguments(seq[size_t(name)], n);
        }
    }
}

void TypeInference::markDatesOf(std::vector<Node> &seq)
{
    makeDates(chainOf(seq, {0, seq.size()}));
}

} // namespace jl::dialect
