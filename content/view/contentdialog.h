#pragma once
// The open dialog that Select shows (ContentDialog), set up the way Select
// needs it.
class QFileDialog;

namespace content {

// No filter, starts where Select points it, and accepts a typed name of a
// file that does not exist, which Select then answers with its message.
// Qt's own dialog is used so that it behaves alike on every desktop (and
// headless) and can be driven by tests.
void configureContentDialog(QFileDialog &dialog);

} // namespace content
