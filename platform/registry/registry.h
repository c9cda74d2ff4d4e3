#pragma once
// The Windows registry, as far as Quillbox uses it, kept in a REGEDIT4 text
// file.  Registry mirrors the VCL registry class: open a key, read or write
// string values, close.
#include <QString>
#include <memory>

namespace platform {

enum class RootKey { CurrentUser, LocalMachine };

class RegistryStore; // registrystore.h

// The store used when none is given: the file named by QUILLBOX_REGISTRY;
// else the registry of the Wine prefix in use (wineprefix.h), where the mail
// client runs under Wine; else "registry.reg" in the Quillbox folder of the
// user's XDG config folder.
std::shared_ptr<RegistryStore> defaultRegistryStore();

class Registry
{
public:
    explicit Registry(RootKey root = RootKey::CurrentUser,
                      std::shared_ptr<RegistryStore> store = defaultRegistryStore());
    ~Registry();

    // Opens `key` (names ignore case); creates it when `canCreate`.  False
    // when it neither exists nor may be created; the open key then stays.
    // A key with a leading "\" starts at the hive, one without it at the
    // open key (at the hive when none is open).  HKEY_CURRENT_USER "\Volatile
    // Environment" always opens; its "AppData" is the XDG config folder.
    bool openKey(const QString &key, bool canCreate);
    bool hasCurrentKey() const { return !m_currentKey.isEmpty(); }
    // A missing value reads as "".  Throws PlatformError
    // "Invalid data type for '<name>'" for a value that is not a string.
    QString readString(const QString &name) const;
    // Throws PlatformError "Failed to set data for '<name>'" when no key is
    // open or the store cannot be written.
    void writeString(const QString &name, const QString &value);
    void closeKey();

private:
    bool isVolatileEnvironment() const;

    RootKey m_root;
    std::shared_ptr<RegistryStore> m_store;
    QString m_currentKey;
};

} // namespace platform
