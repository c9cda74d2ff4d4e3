#include "platform/cabinet/cabinetlibrary.h"

#include "platform/system.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

QString CabinetLibrary::defaultPath()
{
    return moduleFolder() + QStringLiteral("cabinet.so");
}

CabinetLibrary::CabinetLibrary(const QString &path)
{
    // RTLD_LOCAL keeps the module's symbols out of the process's global
    // namespace, so a second module (a test's stand-in) never binds to them.
    // An absolute path, so that a bare name never sends the loader searching
    // the library path for some other module of that name.
    if (!path.isEmpty())
        m_handle = ::dlopen(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                            RTLD_NOW | RTLD_LOCAL);
}

CabinetLibrary::~CabinetLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

void *CabinetLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return ::dlsym(m_handle, name);
}

} // namespace platform
