#pragma once
// Where the registry's keys and values live.  Registry (registry.h) holds the
// open key and the Windows rules; a store only keeps keys and values.  The
// real store is a REGEDIT4 text file; tests may use an in-memory one
// (tests/doubles/memoryregistrystore.h).
//
// Keys are given without leading or trailing "\" and with single "\" between
// their names ("Software\IncrediMail"); "" is the hive itself.  Key and value
// names ignore letter case.  The value name "" is the key's default value.
#include "platform/registry/registry.h"

#include <QString>
#include <optional>

namespace platform {

struct RegistryValue
{
    enum class Kind { String, Other }; // Other: dword, binary, multi-string...
    Kind kind = Kind::String;
    QString data; // the text of a string value
};

class RegistryStore
{
public:
    virtual ~RegistryStore() = default;

    // True for the hive itself, for a stored key and for every key above one.
    virtual bool keyExists(RootKey root, const QString &key) = 0;
    // Creates the key (and the keys above it); false when it cannot be stored.
    virtual bool createKey(RootKey root, const QString &key) = 0;
    virtual std::optional<RegistryValue> value(RootKey root, const QString &key, const QString &name) = 0;
    // Creates the key when missing; false when the value cannot be stored.
    virtual bool setString(RootKey root, const QString &key, const QString &name, const QString &data) = 0;
    // Removes the value; true when it is not there afterwards (also when it
    // never was), false when the store cannot be written.
    virtual bool deleteValue(RootKey root, const QString &key, const QString &name) = 0;
};

// The registry kept in a text file in the format of the Windows registry
// editor ("REGEDIT4", a blank line, "[HKEY_CURRENT_USER\Software\...]"
// sections of "Name"="value" lines, @ for the default value).  The file is
// read afresh for every call, so writes by another store or another program
// are seen at once.  Every write replaces the file atomically, under a lock,
// and changes only the line of its value (or adds one); every other key,
// value, comment and line end stays as it was.  New files are UTF-8.
class RegFileStore : public RegistryStore
{
public:
    explicit RegFileStore(const QString &path);

    QString path() const { return m_path; }

    bool keyExists(RootKey root, const QString &key) override;
    bool createKey(RootKey root, const QString &key) override;
    std::optional<RegistryValue> value(RootKey root, const QString &key, const QString &name) override;
    bool setString(RootKey root, const QString &key, const QString &name, const QString &data) override;
    bool deleteValue(RootKey root, const QString &key, const QString &name) override;

private:
    bool update(RootKey root, const QString &key, const std::optional<std::pair<QString, QString>> &value);

    QString m_path;
};

} // namespace platform
