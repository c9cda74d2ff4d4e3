#pragma once
// The registry of a Wine prefix behind the registry seam (registrystore.h):
// HKEY_CURRENT_USER is the prefix's user.reg, HKEY_LOCAL_MACHINE its
// system.reg.  While Wine's server runs for the prefix it owns the registry,
// so every call then goes through Wine's own "reg" program; otherwise the
// files are read and changed directly.
#include "platform/registry/registrystore.h"
#include "platform/wine/wineprefix.h"

#include <QStringList>

namespace platform {

// Wine's registry file ("WINE REGISTRY Version 2"): sections
// "[Software\\IncrediMail] 1797316420" followed by "#time=..." and value lines
// "Name"="C:\\Data", @= for the default value, str(2):"..." for a string
// with variables, dword:, hex:, hex(N): and str(7): for the other types.
// Names and strings carry Wine's escapes ("\\", "\"", "\n", "\x00e9" for
// letters outside ASCII).  The file is read afresh for every call; a write
// changes the one value (or adds it, with its key when that is missing),
// keeps every other byte and replaces the file through a write beside it
// and a rename.  A file without the header is read as empty and never
// written.  In a 64-bit prefix HKEY_LOCAL_MACHINE\Software is read and
// written where Wine keeps it for 32-bit programs such as the mail client
// (Software\Wow6432Node).
class WineRegFileStore : public RegistryStore
{
public:
    // `userFile` holds HKEY_CURRENT_USER, `machineFile` HKEY_LOCAL_MACHINE.
    WineRegFileStore(const QString &userFile, const QString &machineFile);

    bool keyExists(RootKey root, const QString &key) override;
    bool createKey(RootKey root, const QString &key) override;
    std::optional<RegistryValue> value(RootKey root, const QString &key, const QString &name) override;
    bool setString(RootKey root, const QString &key, const QString &name, const QString &data) override;
    bool deleteValue(RootKey root, const QString &key, const QString &name) override;

private:
    QString fileOf(RootKey root) const;
    bool update(RootKey root, const QString &key, const std::optional<std::pair<QString, QString>> &value);

    QString m_userFile;
    QString m_machineFile;
};

// The registry through Wine's "reg" program run for the prefix: "reg query"
// to test a key, "reg add" to create a key or set a string, "reg export" to
// read a value (its file keeps every letter, which the console output of
// "reg query" does not).  Every run gets an argument list, never a shell.
class WineRegCommandStore : public RegistryStore
{
public:
    explicit WineRegCommandStore(WinePrefix prefix);

    bool keyExists(RootKey root, const QString &key) override;
    bool createKey(RootKey root, const QString &key) override;
    std::optional<RegistryValue> value(RootKey root, const QString &key, const QString &name) override;
    bool setString(RootKey root, const QString &key, const QString &name, const QString &data) override;
    bool deleteValue(RootKey root, const QString &key, const QString &name) override;

private:
    // Runs `reg` with the arguments, in the 32-bit view for
    // HKEY_LOCAL_MACHINE; true when it ends with exit code 0.
    bool runReg(RootKey root, const QStringList &arguments) const;

    WinePrefix m_prefix;
};

// The prefix's registry: through "reg" while the server runs, through the
// files otherwise, decided anew for every call.  A write to the files that
// finds a server running once it is done is made through "reg" as well, in
// case the server read the file before the change.
class WineRegistryStore : public RegistryStore
{
public:
    explicit WineRegistryStore(WinePrefix prefix);

    bool keyExists(RootKey root, const QString &key) override;
    bool createKey(RootKey root, const QString &key) override;
    std::optional<RegistryValue> value(RootKey root, const QString &key, const QString &name) override;
    bool setString(RootKey root, const QString &key, const QString &name, const QString &data) override;
    bool deleteValue(RootKey root, const QString &key, const QString &name) override;

private:
    RegistryStore &current();

    WinePrefix m_prefix;
    WineRegFileStore m_files;
    WineRegCommandStore m_command;
};

} // namespace platform
