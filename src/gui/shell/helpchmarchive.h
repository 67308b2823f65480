#pragma once

#include "helparchive.h"

struct chmFile;

// A compiled HTML help file read through libchm. Lookups ignore letter case, as
// the help compiler's links do.
class ChmHelpArchive : public HelpArchive
{
public:
    // Throws EQvError when the file is not a readable compiled help file.
    explicit ChmHelpArchive(const QString &fileName);
    ~ChmHelpArchive() override;
    ChmHelpArchive(const ChmHelpArchive &) = delete;
    ChmHelpArchive &operator=(const ChmHelpArchive &) = delete;

    std::optional<QByteArray> read(const QString &path) const override;
    QStringList paths() const override;

private:
    chmFile *m_file = nullptr;
};
