#include "db/routines/recordnumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(RecordNumber, Prefix)
{
    const struct
    {
        const char *text;
        const char *prefix;
    } cases[] = {
        {"ABC26JLG000012", "ABC"},
        {"A26JLG", "A"},
        {"ABCD26JLG000001", "ABCD"},
        {"AB-C1", "AB-C"},
        {"26JLG000001", ""},     // digit first
        {"ABCDE26JLG1", ""},     // first digit is the sixth character
        {"ABCDEFG1", ""},
        {"SMITH", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s(RecordNumberPrefix(QString::fromLatin1(c.text))), c.prefix);
    }
}

struct ParseRow
{
    const char *text;
    int sequenceStart;
    const char *sequence;
    const char *normalized;
};

TEST(RecordNumber, ParseAndNormalize)
{
    const ParseRow cases[] = {
        {"ABC26JLG000012", 9, "000012", "ABC26JLG000012"},
        {"abc26jlg12", 9, "12", "ABC26JLG000012"},
        {"A26JLGa12", 7, "a12", "A26JLGA00012"},
        {"ABCD26JLG1234567", 10, "1234567", "ABCD26JLG1234567"},
        {"ABC26JLG12x", 9, "12x", "ABC26JLG00012X"},
        {"AB-26JLG1", 9, "1", "AB-26JLG000001"},
        // Prefix, year and type only: no sequence.
        {"ABC26JLG", 0, "", "ABC26JLG000000"},
        {"abc26jlg", 0, "", "ABC26JLG000000"},
        // Not record numbers: unchanged, letter case included.
        {"ABC26JL", -1, "", "ABC26JL"},
        {"ABC2JLG1", -1, "", "ABC2JLG1"},
        {"ABC26J1G5", -1, "", "ABC26J1G5"},
        {"26JLG000001", -1, "", "26JLG000001"},
        {"abcde26jlg1", -1, "", "abcde26jlg1"},
        {"Smith", -1, "", "Smith"},
        {"", -1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(RecordNumberSequenceStart(text), c.sequenceStart);
        EXPECT_EQ(IsRecordNumber(text), c.sequenceStart >= 0);
        EXPECT_EQ(s(RecordNumberSequence(text)), c.sequence);
        EXPECT_EQ(s(NormalizeRecordNumber(text)), c.normalized);
    }
}

TEST(RecordNumber, SplitGivesPartsAsWritten)
{
    RecordNumberParts parts;
    ASSERT_TRUE(SplitRecordNumber(QStringLiteral("abc26jlg12"), parts));
    EXPECT_EQ(s(parts.prefix), "abc");
    EXPECT_EQ(s(parts.year), "26");
    EXPECT_EQ(s(parts.type), "jlg");
    EXPECT_EQ(s(parts.sequence), "12");

    ASSERT_TRUE(SplitRecordNumber(QStringLiteral("ABCD26JLG"), parts));
    EXPECT_EQ(s(parts.prefix), "ABCD");
    EXPECT_EQ(s(parts.type), "JLG");
    EXPECT_EQ(s(parts.sequence), "");
}

TEST(RecordNumber, SplitOfOtherTextFailsAndClearsParts)
{
    RecordNumberParts parts{QStringLiteral("X"), QStringLiteral("99"), QStringLiteral("XXX"),
                            QStringLiteral("1")};
    EXPECT_FALSE(SplitRecordNumber(QStringLiteral("26JLG000001"), parts));
    EXPECT_TRUE(parts.prefix.isEmpty());
    EXPECT_TRUE(parts.year.isEmpty());
    EXPECT_TRUE(parts.type.isEmpty());
    EXPECT_TRUE(parts.sequence.isEmpty());
}

} // namespace
