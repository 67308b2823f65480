#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Naming overrides for the splash and the About window. Nothing in this
// program sets them, so both fall back on the version information.
class TQvApplicationInfo
{
public:
    QString LongName;
    QString ShortName;
    QString LongGroupName;
    QString ShortGroupName;
    QString ReportNumberPrefix;
    QString ReportTypeName;
    QString HelpFileName;
    int Variation = 0;
    QStringList ConfigStrings;
};

// The process-wide instance; exists for the whole process.
TQvApplicationInfo &QvApplicationInfo();

// The string table a Windows program carries in its version resource. Here a
// program registers what it was built with, under its own file path.
struct TQvVersionResource
{
    QString FileDescription;
    QString FileVersion;
    QString ProductName;
};

// Reads the version strings of a program file by the resource's indexes:
// 1 file description, 2 file version, 7 product name. A file without
// version information answers "Value Not Available".
class TQvVersionInfo
{
public:
    static constexpr int FileDescriptionIndex = 1;
    static constexpr int FileVersionIndex = 2;
    static constexpr int ProductNameIndex = 7;

    static void registerResource(const QString &filePath, const TQvVersionResource &resource);
    static void unregisterResource(const QString &filePath);

    void setFilePath(const QString &filePath) { m_filePath = filePath; }
    QString filePath() const { return m_filePath; }
    QString StringValue(int index) const;
    // Whether the file has version information.
    bool registered() const;

private:
    QString m_filePath;
};
