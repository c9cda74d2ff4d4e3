#pragma once
// The one Wine prefix of the test program, made on first use by wineboot
// without installer dialogs or a display, and the Wine commands the tests
// run in it.
#include "platform/wineprefix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

} // namespace winetest
