#pragma once
// Driving the main window as a user does: the message boxes it raises are
// recorded and closed, packages are built with the real component, and Select
// is answered through the real open dialog.
#include "apptestsupport.h"

#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

using PackageFiles = std::vector<std::pair<QString, QByteArray>>;

// What a message box showed before the test closed it.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Records and closes every message box that comes up while it lives, so a
// box the test did not expect is seen instead of blocking the run.
class MessageBoxWatch
{
public:
    MessageBoxWatch();
    const std::vector<ShownBox> &boxes() const { return m_boxes; }
    QStringList texts() const;

private:
    QTimer m_timer;
    std::vector<ShownBox> m_boxes;
};

// The mail client's registry value that names its data folder, in the test's
// own registry file.
void pointClientAt(const QString &registryFile, const QString &clientFolder);

// Packs `files` with the real component, as the mail client's packages are.
void makePackage(const QString &packagePath, const PackageFiles &files);

// A client data folder of the test's own, with its five kind sub-folders,
// named by the test's registry store; the window opened over it.
class ClientWindowTest : public AppTest
{
protected:
    void SetUp() override;
    // Select makes the working folder current; the next test must not start there.
    void TearDown() override;

    QString clientFolder() const { return path(QStringLiteral("client")); }
    QString registryFile() const { return path(QStringLiteral("registry.reg")); }
    QString kindFolder(int kind) const;

    // Shown and activated, so it has read the client data folder.
    std::unique_ptr<TfrmMain> openWindow();

private:
    QString m_previousDirectory;
};

// Picks the kind and presses Select; the dialog gets `typed` as the user's
// answer, or is cancelled when there is none.  False when the dialog never
// came up.
bool selectThroughDialog(TfrmMain &window, int kind, const std::optional<QString> &typed);
