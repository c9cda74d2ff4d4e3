#pragma once
// TfrmMain: the program's main window and the program-wide state it owns.
// The controls carry the names of the window's design, so the operations that
// fill them and the tests that read them find them by those names.
#include "app/startup/appservices.h"
#include "app/windows/UnitMessage.h"
#include "content/programstate.h"

#include <QWidget>
#include <functional>
#include <optional>

class DrawEdge;
class ExportAction;
class LastConvert;
class LibraryAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;
class RadioGroup;
class TCABFile;
class TGradient;
namespace content {
struct SelectResult;
struct ConvertResult;
}

class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate; an error inside FormCreate is
    // shown in the standard error box and ends only FormCreate.
    explicit TfrmMain(AppServices services, QWidget *parent = nullptr);
    ~TfrmMain() override;

    ProgramState &state() { return m_state; }
    const ProgramState &state() const { return m_state; }
    const AppServices &services() const { return m_services; }
    // Shows notices over this window through its settings file; set up once
    // start-up has fixed that file.
    const NoticePresenter &notices() const { return *m_notices; }

    // The file last picked in ContentDialog: emptied by each Select, kept
    // after it for Convert, which deletes that file.
    QString dialogFileName() const { return m_dialogFileName; }

    // Shows a local page or picture in the preview panel; with a script, the
    // page is one of the program's own, filled by the script once loaded.
    void showPreview(const QString &path, const QString &ownPageScript = {});
    // What the start page reports of the last Convert, until the next Select.
    LastConvert &lastConvert() { return *m_lastConvert; }
    // Export, on the preview's context menu and Ctrl+E.
    ExportAction &exportAction() { return *m_export; }
    // The library window, on Ctrl+L and the kind group's context menu.
    LibraryAction &libraryAction() { return *m_library; }

    // Event handlers, public so that operations and tests can run them as a
    // click would.
    void FormCreate();
    void FormActivate();
    void ContentRadioGroupClick();
    void btnSelectClick();
    void btnConvertClick();
    void btnExtractClick();
    void btnPlayClick();
    void btnStopClick();
    void btnZoomClick();
    void btnHelpClick();
    void btnExitClick();
    // Select with `path` as the file picked in ContentDialog, the kind taken
    // from its name first: a package named on the command line, handed over
    // by a second start or dropped on the window.
    void selectGivenPackage(const QString &path);
    // Told the path of every package selected (the desktop's recently used
    // files); none unless set.
    void setRecentFileSink(std::function<void(const QString &)> sink) { m_recentFileSink = std::move(sink); }

    TGradient *Gradient1 = nullptr;
    QWebEngineView *ContentHtmlPanel = nullptr;
    DrawEdge *LMDDrawEdge1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *edtOldCollection = nullptr;
    QLineEdit *edtOldTitle = nullptr;
    QLineEdit *edtNewCollection = nullptr;
    QLineEdit *edtNewTitle = nullptr;
    RadioGroup *ContentRadioGroup = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnConvert = nullptr;
    QPushButton *btnExtract = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnZoom = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnExit = nullptr;
    QLineEdit *edtRegistryID = nullptr;
    QLineEdit *edtFilename = nullptr;
    // The window's one cabinet component; its streamed properties come from
    // the window's form description.
    TCABFile *CABFile = nullptr;
    // The Select dialog, made at the first Select: a file dialog takes a
    // fifth of a second to make, which the window's first showing would
    // otherwise wait for.
    QFileDialog *contentDialog();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    void createControls();
    void createPreviewPanel();
    void createEdits();
    void createButtons();
    void createComponents();
    void setUpLastConvert();
    QFileDialog *m_contentDialog = nullptr;
    void loadFormDescription();
    void connectHandlers();
    void centreOnDesktop();
    void fixFolders();
    void createSettingsFileIfMissing();
    void applyHintsSetting();
    void applyPreviewScriptsSetting();
    void checkClientNotRunning();
    std::optional<QString> choosePackage(const QString &initialFolder);
    void runSelect(const QString &packagePath);
    void applySelection(const content::SelectResult &result);
    // The question when the new texts do not fit the package: true to convert
    // with their nearest form.
    bool askForNearestForm(const content::ConvertResult &result);

    AppServices m_services;
    ProgramState m_state;
    QString m_dialogFileName;
    QString m_shownPreview; // the page the preview was last sent to
    QString m_shownScript;  // and the script that fills it, for a page of ours
    LastConvert *m_lastConvert = nullptr;
    ExportAction *m_export = nullptr;
    LibraryAction *m_library = nullptr;
    bool m_shownOnce = false;
    // The preview starts (and the web engine with it) once the window is on
    // the screen, or when a page is to be shown before: the window comes a
    // fifth of a second sooner, its start page a moment after it.
    void startPreview();
    bool m_previewStarted = false;
    std::function<void(const QString &)> m_recentFileSink;
    std::optional<NoticePresenter> m_notices;
};
