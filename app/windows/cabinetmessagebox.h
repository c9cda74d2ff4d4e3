#pragma once
// The cabinet component's messages as the user sees them: a real modal
// message box.  The program installs one for as long as it runs; tests
// install one where they drive a window and want its boxes.
#include "cabinet/cabinetmessages.h"

class CabinetMessageBox : public CabinetMessages
{
public:
    // An application-modal box with no owner, the caption as given, the
    // warning icon and one OK button.
    void showWarning(const QString &caption, const QString &text) override;
};

// Installs a CabinetMessageBox for its lifetime and puts the recording
// default back when it ends, so the component never reaches a box that is
// gone.
class ScopedCabinetMessageBox
{
public:
    ScopedCabinetMessageBox();
    ~ScopedCabinetMessageBox();
    ScopedCabinetMessageBox(const ScopedCabinetMessageBox &) = delete;
    ScopedCabinetMessageBox &operator=(const ScopedCabinetMessageBox &) = delete;

private:
    CabinetMessageBox m_box;
};
