#pragma once
// The cabinet module (cabinet.so), loaded by path for the span of one cabinet
// operation and released when the object goes out of scope, on every path.
// Loading per operation keeps "the library cannot be loaded" a real outcome
// that the component reports by its result.
#include <QString>

namespace platform {

class CabinetLibrary
{
public:
    // The module's usual home: the program folder + "cabinet.so".
    static QString defaultPath();

    // Loads the module at `path` (resolving every symbol now, so a broken
    // module fails here rather than in the middle of an operation).
    explicit CabinetLibrary(const QString &path);
    ~CabinetLibrary();

    CabinetLibrary(const CabinetLibrary &) = delete;
    CabinetLibrary &operator=(const CabinetLibrary &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }

    // The exported entry point `name` as a function pointer of type F, or
    // nullptr when the module is not loaded or lacks it.
    template<typename F>
    F function(const char *name) const
    {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    void *symbol(const char *name) const;

    void *m_handle = nullptr;
};

} // namespace platform
