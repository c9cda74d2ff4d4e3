#include "platform/registry/registry.h"

#include "platform/platformerror.h"
#include "platform/registry/registrystore.h"
#include "platform/registry/wineregistry.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {

// Windows fills this key at logon with the user's folders; it is never
// stored.  "AppData" is the roaming application-data folder, whose
// counterpart here is the XDG config folder.
const QString kVolatileEnvironment = QStringLiteral("Volatile Environment");
const QString kAppData = QStringLiteral("AppData");

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative paths are invalid by the XDG rules and are ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString normalizedKey(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

QString joinedKey(const QString &base, const QString &relative)
{
    if (base.isEmpty())
        return relative;
    if (relative.isEmpty())
        return base;
    return base + u'\\' + relative;
}

// The open key is kept with a leading "\" so that the hive itself ("\") is
// an open key too.
constexpr QChar kRootMark = u'\\';

} // namespace

std::shared_ptr<RegistryStore> defaultRegistryStore()
{
    const QString custom = qEnvironmentVariable("QUILLBOX_REGISTRY");
    if (!custom.isEmpty())
        return std::make_shared<RegFileStore>(custom);
    if (std::optional<WinePrefix> prefix = activeWinePrefix())
        return std::make_shared<WineRegistryStore>(*prefix);
    return std::make_shared<RegFileStore>(configHome() + QStringLiteral("/quillbox/registry.reg"));
}

Registry::Registry(RootKey root, std::shared_ptr<RegistryStore> store)
    : m_root(root)
    , m_store(std::move(store))
{
}

Registry::~Registry() = default;

bool Registry::isVolatileEnvironment() const
{
    return m_root == RootKey::CurrentUser && m_currentKey.mid(1).compare(kVolatileEnvironment, Qt::CaseInsensitive) == 0;
}

bool Registry::openKey(const QString &key, bool canCreate)
{
    // Line breaks would end the key's line in the store.
    if (key.contains(u'\r') || key.contains(u'\n'))
        return false;
    // As with the VCL class, a key without a leading "\" is relative to the
    // open key.
    const bool relative = !key.startsWith(u'\\');
    const QString base = relative && hasCurrentKey() ? m_currentKey.mid(1) : QString();
    const QString full = joinedKey(base, normalizedKey(key));

    const QString previous = m_currentKey;
    m_currentKey = kRootMark + full;
    if (isVolatileEnvironment())
        return true;
    if (m_store->keyExists(m_root, full) || (canCreate && m_store->createKey(m_root, full)))
        return true;
    m_currentKey = previous;
    return false;
}

QString Registry::readString(const QString &name) const
{
    if (!hasCurrentKey())
        return {};
    if (isVolatileEnvironment())
        return name.compare(kAppData, Qt::CaseInsensitive) == 0 ? configHome() : QString();
    const std::optional<RegistryValue> value = m_store->value(m_root, m_currentKey.mid(1), name);
    if (!value)
        return {};
    if (value->kind != RegistryValue::Kind::String)
        throw PlatformError(QCoreApplication::translate("platform", "Invalid data type for '%1'").arg(name));
    return value->data;
}

void Registry::writeString(const QString &name, const QString &value)
{
    if (!hasCurrentKey() || isVolatileEnvironment() || !m_store->setString(m_root, m_currentKey.mid(1), name, value))
        throw PlatformError(QCoreApplication::translate("platform", "Failed to set data for '%1'").arg(name));
}

void Registry::closeKey()
{
    m_currentKey.clear();
}

} // namespace platform
