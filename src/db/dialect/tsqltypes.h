#pragma once

#include "tsqlerrors.h"
#include "tsqltree.h"

#include <QDateTime>

#include <initializer_list>
#include <optional>

namespace jl::schema { class Catalog; }

namespace jl::dialect {

// The value of a string literal written as an ISO date, with or without a
// time after "T" or a blank; nothing for any other literal.
std::optional<QDateTime> isoDateLiteral(QStringView literal);

// A run of operands joined by arithmetic operators, first to last node.
struct OperandChain
{
    std::vector<Node> *seq = nullptr;
    long first = -1;
    long last = -1;
    bool valid() const { return seq && first >= 0 && last >= first; }
};

// What the operands of a statement yield, from the literals, the functions
// and the catalogue's column types; and which date-shaped literals are dates.
class TypeInference
{
public:
    TypeInference(const jl::schema::Catalog &catalog, const TranslationContext &context);

    ValueType typeOfCall(const Node &name, const Node &group) const;
    ValueType typeOfColumn(const Node &name) const;
    // The type of the operand that starts at k; *last receives its last index.
    ValueType typeOfOperandAt(const std::vector<Node> &seq, long k, long *last = nullptr) const;
    ValueType typeOfRange(const std::vector<Node> &seq, Range r) const;
    // The type of the operand that ends at index p.
    ValueType typeOfOperandEndingAt(const std::vector<Node> &seq, long p) const;
    static bool endsOperand(const Node &n);

    // Date-shaped text is a date only where it meets one: compared with it,
    // assigned to it, computed with it, or passed where a date goes.
    // Elsewhere it stays text. Marks the dates of one sequence (not inside
    // its groups, which are marked on their own).
    void markDates(std::vector<Node> &seq);
    // Every date-shaped literal of the sequence is a date (what is converted
    // to a date type).
    void markDatesOf(std::vector<Node> &seq);

private:
    bool holdsDate(const OperandChain &chain);
    void makeDates(const OperandChain &chain);
    void relate(std::initializer_list<OperandChain> chains);
    void convertCallArguments(Node &name, Node &group);
    void convertInsertValues(std::vector<Node> &seq, long insert);

    const jl::schema::Catalog &m_catalog;
    const TranslationContext &m_context;
};

} // namespace jl::dialect
