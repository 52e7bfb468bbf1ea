#pragma once

#include <QString>
#include <QStringList>

namespace logfile {

// INI text as the Windows profile routines read it: "[section]" headers, "key=value"
// lines, ";" comments; section and key names match without regard to case. Lines are
// kept as they are, so comments and the order survive a rewrite.
class IniText {
public:
    IniText() = default;
    explicit IniText(const QString& text);

    QStringList sections() const;
    bool hasSection(const QString& name) const;
    // The first value of `key` in the first section `name`, trimmed; empty when missing.
    QString value(const QString& section, const QString& key) const;
    void removeSection(const QString& name);
    QString text() const;  // lines ended by CRLF

private:
    QStringList lines_;
};

// The whole file, UTF-8 or, when it is not valid UTF-8, Latin-1 as older tools wrote it.
// Empty, with `ok` false, when it cannot be read.
QString readTextFile(const QString& path, bool* ok = nullptr);
// Writes `text` as UTF-8 in place of the file's contents.
bool writeTextFile(const QString& path, const QString& text);

}  // namespace logfile
