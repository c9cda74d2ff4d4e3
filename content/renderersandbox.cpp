/*
 * Settles how the renderer may run from the effective user, the option and the environment; the
 * rule is a pure function, and its wrapper reads and sets the process state.
 */
#include "content/renderersandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace content {

RendererSandbox rendererSandboxFor(bool isRoot, bool noSandboxAsked, bool variableSet)
{
    if (!isRoot)
        return RendererSandbox::On;
    return noSandboxAsked || variableSet ? RendererSandbox::OffAsAsked : RendererSandbox::Refused;
}

RendererSandbox decideRendererSandbox(bool noSandboxAsked)
{
    const RendererSandbox decision = rendererSandboxFor(
        ::geteuid() == 0, noSandboxAsked, !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"));
    // Covers the option given without the variable.
    if (decision == RendererSandbox::OffAsAsked)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return decision;
}

} // namespace content
