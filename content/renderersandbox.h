#pragma once
// Whether the web engine's renderer may run, decided before the engine
// starts.  Apart from the preview's page set-up, so that a program that only
// hands pages to another one (the thumbnailer) decides without the engine.

namespace content {

// Whether the web engine's renderer, which parses every package's page, may
// run here.  As root Chromium cannot use its sandbox, and a renderer bug
// would then run a package's code as root; like other Chromium-based
// programs Quillbox never switches the sandbox off on its own.
enum class RendererSandbox {
    On,         // an ordinary user: the renderer runs in its sandbox
    OffAsAsked, // root with --no-sandbox or QTWEBENGINE_DISABLE_SANDBOX: it runs without
    Refused,    // root without either: no page may be rendered
};
// Decides, and for OffAsAsked sets QTWEBENGINE_DISABLE_SANDBOX, which the
// engine needs as root; call before preparePreviewEngine.
RendererSandbox decideRendererSandbox(bool noSandboxAsked);
// The same decision without touching the environment, for tests.
RendererSandbox rendererSandboxFor(bool isRoot, bool noSandboxAsked, bool variableSet);

} // namespace content
