#pragma once
// INI (profile) files with the semantics of the Windows profile functions,
// one value at a time.  See profilefile.cpp for the details of the format.
#include <QList>
#include <QString>
#include <utility>

namespace platform {

class ProfileFile
{
public:
    explicit ProfileFile(const QString &path);

    QString path() const { return m_path; }

    // Section and key matched ignoring case, first match wins, blanks around
    // the value trimmed, at most 2047 characters; `defaultValue` when missing.
    // As with the Windows function, one pair of quotes (" or ') around the
    // whole value is removed, and trailing blanks of the default are dropped.
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Replaces the value in place, or adds the key at the end of its section
    // (the section at the end of the file), creating the file if needed; every
    // other byte stays.  Throws PlatformError "Unable to write to <path>".
    // Line breaks in `value` are written as blanks: an INI value is one line.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Several values of one section, in order, as one replacement of the
    // file: the same text as that many writeString calls, written once.
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);

private:
    QString m_path;
};

} // namespace platform
