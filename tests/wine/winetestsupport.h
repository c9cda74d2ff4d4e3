#pragma once
// The one Wine prefix of the test program, made on first use by wineboot
// without installer dialogs or a display, and the Wine commands the tests
// run in it.
#include "platform/wine/wineprefix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace winetest {

// Why the Wine tests cannot run here; empty when they can.
QString wineMissing();
// The folder of the Windows test programs built with mingw-w64; empty, with
// `why` set, when they were not built.
QString windowsToolsFolder(QString *why);

// The shared prefix; made (and its server stopped) on the first call.
const platform::WinePrefix &sharedPrefix();

struct WineRun
{
    int exitCode = -1;
    QByteArray output; // standard output
};
// Runs the loader with `arguments` for the shared prefix and waits.
WineRun runWine(const QStringList &arguments, int timeoutMs = 120000);

// The server for the shared prefix: started to stay (until stopServer), or
// stopped, each waiting until it is so.
void startServer();
void stopServer();

// Ends the prefix's server and removes the prefix; called once at exit.
void removeSharedPrefix();

// "reg query" of one value: the text after the type, or empty when missing.
QString queryValue(const QString &key, const QString &name);

// Sets an environment variable (or unsets it, for nothing) for its lifetime.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const std::optional<QByteArray> &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    void set(const std::optional<QByteArray> &value);
    const char *m_name;
    std::optional<QByteArray> m_saved;
};

void writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or "<missing>".
QByteArray readFile(const QString &path);

// A test in the shared prefix; skipped where Wine is not installed.
class PrefixTest : public ::testing::Test
{
protected:
    void SetUp() override;

    const platform::WinePrefix *m_prefix = nullptr;
};

} // namespace winetest
