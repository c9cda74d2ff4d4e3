/*
 * Keys live in a set and values in a map of maps, both indexed by root and folded path, so a
 * lookup meets a write only because both pass through the same folding. The overriding writers
 * check failWrites, then count themselves, then change the containers. Planting goes round both
 * the switch and the counter, so a test can set up state without disturbing either.
 */
#pragma once
// An in-memory registry store for tests: keys and values in maps, names
// ignoring letter case as in the real store, and failures on demand.
#include "platform/registry/registrystore.h"

#include <QStringList>

#include <map>
#include <set>
#include <utility>

namespace doubles {

class MemoryRegistryStore : public platform::RegistryStore
{
public:
    // When set, creating keys and writing values fail, as a store that
    // cannot be written does.
    bool failWrites = false;

    // Plants a value of any kind, e.g. one that is not a string.
    void plant(platform::RootKey root, const QString &key, const QString &name, platform::RegistryValue value)
    {
        // The key is recorded along with the value; otherwise keyExists would deny a key that
        // holds values.
        addKey(root, key);
        m_values[{root, fold(key)}][name.toCaseFolded()] = std::move(value);
    }

    // The string a test expects to find, or nothing.
    std::optional<QString> stringAt(platform::RootKey root, const QString &key, const QString &name) const
    {
        const auto values = m_values.find({root, fold(key)});
        if (values == m_values.end())
            return std::nullopt;
        const auto value = values->second.find(name.toCaseFolded());
        if (value == values->second.end() || value->second.kind != platform::RegistryValue::Kind::String)
            return std::nullopt;
        return value->second.data;
    }

    int writeCount() const { return m_writes; }

    bool keyExists(platform::RootKey root, const QString &key) override
    {
        const QString wanted = fold(key);
        if (wanted.isEmpty())
            return true;
        // A stored key implies its parents: with "software\app" stored, "software" exists too. The
        // appended backslash keeps "soft" from matching.
        for (const auto &[storedRoot, stored] : m_keys) {
            if (storedRoot == root && (stored == wanted || stored.startsWith(wanted + u'\\')))
                return true;
        }
        return false;
    }

    bool createKey(platform::RootKey root, const QString &key) override
    {
        // An existing key counts as success before failWrites is looked at, and adds nothing to
        // the write count.
        if (keyExists(root, key))
            return true;
        if (failWrites)
            return false;
        ++m_writes;
        addKey(root, key);
        return true;
    }

    std::optional<platform::RegistryValue> value(platform::RootKey root, const QString &key,
                                                 const QString &name) override
    {
        const auto values = m_values.find({root, fold(key)});
        if (values == m_values.end())
            return std::nullopt;
        const auto value = values->second.find(name.toCaseFolded());
        if (value == values->second.end())
            return std::nullopt;
        return value->second;
    }

    bool setString(platform::RootKey root, const QString &key, const QString &name, const QString &data) override
    {
        if (failWrites)
            return false;
        // One call is one write, even when planting also adds the key.
        ++m_writes;
        plant(root, key, name, {platform::RegistryValue::Kind::String, data});
        return true;
    }

    bool deleteValue(platform::RootKey root, const QString &key, const QString &name) override
    {
        const auto values = m_values.find({root, fold(key)});
        // Deleting what is absent succeeds, uncounted, even while writes fail.
        if (values == m_values.end() || !values->second.count(name.toCaseFolded()))
            return true;
        if (failWrites)
            return false;
        ++m_writes;
        // Only the value goes; the key stays in m_keys and still exists.
        values->second.erase(name.toCaseFolded());
        return true;
    }

private:
    // Stray separators vanish along with letter case: "\Software\\App\" becomes "software\app",
    // and a path of backslashes alone becomes empty, meaning the root itself.
    static QString fold(const QString &key) { return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\').toCaseFolded(); }

    void addKey(platform::RootKey root, const QString &key)
    {
        if (!fold(key).isEmpty())
            m_keys.insert({root, fold(key)});
    }

    std::set<std::pair<platform::RootKey, QString>> m_keys;
    // Values of a root itself sit under the empty path, which has no entry in m_keys.
    std::map<std::pair<platform::RootKey, QString>, std::map<QString, platform::RegistryValue>> m_values;
    int m_writes = 0;
};

} // namespace doubles
