#include "settings_fakefilesystem.h"

#include "db/errors.h"
#include "db/settings/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using jl::settings::IniFile;

namespace {

const QByteArray SampleFile =
    "orphan=before any section\r\n"
    "; Suite settings\r\n"
    "[DataProvider]\r\n"
    "ConnStr = Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=\"Cfg, Main\"\r\n"
    "  # disabled=1\r\n"
    "\r\n"
    "[Paths]\n"
    "HelpPath=\\\\srv\\help\\  \n"
    "LogPath=\n"
    "Quoted=\"C:\\Program Files\\Tessaryn\"\n"
    "List=a,b,,c\n"
    "Escaped=tab\\there\\n%PATH%\n"
    "HelpPath=second value loses\n"
    "not a key line\n"
    "=no name\n"
    "[ paging ]\n"
    "Enabled=1\n"
    "Zero=0\n"
    "Negative=-7\n"
    "Word=yes\n"
    "Spaced=  42  \n"
    "Mixed=5 minutes\n"
    "Huge=99999999999\n"
    "[Paths]\n"
    "LibPath=repeated sections are not merged\n"
    "[Unicode]\n"
    "Name=Cañon City ☎\r";

struct StringCase
{
    const char *section;
    const char *key;
    QString expected;
};

void PrintTo(const StringCase &c, std::ostream *os)
{
    *os << '[' << c.section << "] " << c.key;
}

class IniReadStringTest : public ::testing::TestWithParam<StringCase>
{};

TEST_P(IniReadStringTest, givesTheValueAsWritten)
{
    const IniFile ini = IniFile::parse(SampleFile);
    EXPECT_EQ(ini.readString(GetParam().section, GetParam().key, "<default>"),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniReadStringTest,
    ::testing::Values(
        StringCase{"DataProvider", "ConnStr",
                   "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=\"Cfg, Main\""},
        StringCase{"dataprovider", "CONNSTR",
                   "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=\"Cfg, Main\""},
        StringCase{"Paths", "HelpPath", "\\\\srv\\help\\"},
        StringCase{"Paths", "LogPath", ""},
        StringCase{"Paths", "Quoted", "\"C:\\Program Files\\Tessaryn\""},
        StringCase{"Paths", "List", "a,b,,c"},
        StringCase{"Paths", "Escaped", "tab\\there\\n%PATH%"},
        StringCase{"Paths", "LibPath", "<default>"},
        StringCase{"Paths", "not a key line", "<default>"},
        StringCase{"DataProvider", "# disabled", "<default>"},
        StringCase{"", "orphan", "<default>"},
        StringCase{"Paging", "Spaced", "42"},
        StringCase{"Unicode", "Name", "Cañon City ☎"},
        StringCase{"Missing", "ConnStr", "<default>"}));

struct NumberCase
{
    const char *key;
    int defaultValue;
    int integer;
    bool boolean;
};

void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.key << " default " << c.defaultValue;
}

class IniReadNumberTest : public ::testing::TestWithParam<NumberCase>
{};

TEST_P(IniReadNumberTest, readsIntegersAndIntegerBooleans)
{
    const IniFile ini = IniFile::parse(SampleFile);
    const NumberCase &c = GetParam();
    EXPECT_EQ(ini.readInteger("PAGING", c.key, c.defaultValue), c.integer);
    EXPECT_EQ(ini.readBool("PAGING", c.key, c.defaultValue != 0), c.boolean);
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadNumberTest,
                         ::testing::Values(NumberCase{"Enabled", 0, 1, true},
                                           NumberCase{"Zero", 1, 0, false},
                                           NumberCase{"Negative", 0, -7, true},
                                           NumberCase{"Spaced", 0, 42, true},
                                           NumberCase{"Word", 0, 0, false},
                                           NumberCase{"Word", 3, 3, true},
                                           NumberCase{"Mixed", 1, 1, true},
                                           NumberCase{"Huge", 0, 0, false},
                                           NumberCase{"Absent", 9, 9, true},
                                           NumberCase{"Absent", 0, 0, false}));

TEST(IniFile, listsSectionsAndKeysInFileOrder)
{
    const IniFile ini = IniFile::parse(SampleFile);
    EXPECT_EQ(ini.sections(), (QStringList{"DataProvider", "Paths", "paging", "Unicode"}));
    EXPECT_EQ(ini.keys("paths"),
              (QStringList{"HelpPath", "LogPath", "Quoted", "List", "Escaped"}));
    EXPECT_TRUE(ini.hasKey("PATHS", "logpath"));
    EXPECT_FALSE(ini.hasKey("Paths", "LibPath"));
}

struct EncodingCase
{
    const char *name;
    QByteArray data;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniEncodingTest : public ::testing::TestWithParam<EncodingCase>
{};

TEST_P(IniEncodingTest, readsTheFirstKeyOfTheFile)
{
    const IniFile ini = IniFile::parse(GetParam().data);
    EXPECT_EQ(ini.readString("Jail", "Name", {}), QStringLiteral("Cañon"));
}

QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        out.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, IniEncodingTest,
    ::testing::Values(EncodingCase{"Utf8", "[Jail]\nName=Ca\xC3\xB1on\n"},
                      EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF[Jail]\nName=Ca\xC3\xB1on\n"},
                      EncodingCase{"WindowsCodePage", "[Jail]\r\nName=Ca\xF1on\r\n"},
                      EncodingCase{"Utf16LE", utf16("[Jail]\r\nName=Cañon\r\n", true)},
                      EncodingCase{"Utf16BE", utf16("[Jail]\r\nName=Cañon\r\n", false)}),
    [](const ::testing::TestParamInfo<EncodingCase> &info) { return info.param.name; });

TEST(IniFileLoad, readsThroughTheProbe)
{
    FakeFileSystem fs;
    fs.addFile("/cfg/Tessaryn.ini", "[Server]\nServerKey=AB1\n");
    EXPECT_EQ(IniFile::load("/cfg/Tessaryn.ini", fs).readString("Server", "ServerKey", {}),
              "AB1");
}

TEST(IniFileLoad, missingOrUnreadableFileNamesThePath)
{
    FakeFileSystem fs;
    fs.addUnreadableFile("/cfg/Locked.ini");
    try {
        IniFile::load("/cfg/Missing.ini", fs);
        FAIL() << "no error";
    } catch (const ESettingsFileError &e) {
        EXPECT_EQ(e.message(), "File not found: '/cfg/Missing.ini'");
    }
    try {
        IniFile::load("/cfg/Locked.ini", fs);
        FAIL() << "no error";
    } catch (const ESettingsFileError &e) {
        EXPECT_EQ(e.message(), "Cannot read '/cfg/Locked.ini': Permission denied");
    }
}

TEST(IniFileLoad, realDiskByDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("Tessaryn.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[DataProvider]\nConnStr=Driver=SQLITE;Database=/var/jail/jail.db\n");
    file.close();

    EXPECT_EQ(IniFile::load(file.fileName()).readString("DataProvider", "ConnStr", {}),
              "Driver=SQLITE;Database=/var/jail/jail.db");
    EXPECT_THROW(IniFile::load(dir.filePath("Missing.ini")), ESettingsFileError);
}

} // namespace
