#include "app/windows/UnitMain.h"

#include "app/startup/quillboxapplication.h"
#include "app/startup/settingslocation.h"
#include "app/widgets/drawedge.h"
#include "app/widgets/gradient.h"
#include "app/widgets/hintswitch.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/activeform.h"
#include "app/windows/formlook.h"
#include "app/windows/formproperties.h"
#include "app/windows/exportaction.h"
#include "app/windows/libraryaction.h"
#include "app/windows/formscale.h"
#include "app/windows/lastconvert.h"
#include "app/windows/mainwindowaccess.h"
#include "app/windows/UnitWarning.h"
#include "app/windows/UnitZoom.h"
#include "content/pagelanguage.h"
#include "content/clientdatafolder.h"

#include "cabinet/cabfiles.h"
#include "content/convertjournal.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/mediaops.h"
#include "content/selectpackage.h"
#include "content/texts.h"
#include "content/unpackrecord.h"
#include "content/view/contentdialog.h"
#include "content/view/folderdialog.h"
#include "content/view/previewsandbox.h"
#include "content/workfolder.h"
#include "platform/files/profilefile.h"
#include "platform/files/winfiles.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystore.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

// The form description lives in this static library; the call keeps its
// resource object from being dropped by the linker.
static void initFormResources()
{
    Q_INIT_RESOURCE(quillbox);
}

namespace {

const QString formDescriptionPath = QStringLiteral(":/forms/UnitMain.dfm");

constexpr int clientWidth = 700;
constexpr int clientHeight = 580;
const QColor navy(0, 0, 128);
const QColor maroon(128, 0, 0);

const QString balloonsSection = QStringLiteral("Balloons");
const QString previewSection = QStringLiteral("Preview");
const QString messageSection = QStringLiteral("Message");
const QStringList noticeKeys{QStringLiteral("Line1"), QStringLiteral("Line2"), QStringLiteral("Line3"),
                             QStringLiteral("Line4")};

QFont formFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    setPaletteColour(label, QPalette::WindowText, navy);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QRect &place, const QColor &colour)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    setPaletteColour(edit, QPalette::Text, colour);
    return edit;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x)
{
    constexpr int buttonsTop = 520;
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, buttonsTop, 75, 25);
    button->setToolTip(hint);
    // Under the hint style's style sheet a control no longer takes its
    // window's font: the caption is given the form's own.
    button->setFont(parent->font());
    setPaletteColour(button, QPalette::ButtonText, navy);
    return button;
}

// The window's part in a change of content kind.
class KindChange : public content::KindChangeHost
{
public:
    explicit KindChange(TfrmMain &window) : m_window(window) {}
    void setPlayVisible(bool visible) override { m_window.btnPlay->setVisible(visible); }
    void setStopVisible(bool visible) override { m_window.btnStop->setVisible(visible); }
    void setZoomVisible(bool visible) override { m_window.btnZoom->setVisible(visible); }
    void setNewCollection(const QString &text) override { m_window.edtNewCollection->setText(text); }
    void setNewTitle(const QString &text) override { m_window.edtNewTitle->setText(text); }

private:
    TfrmMain &m_window;
};

// selectFile ignores an empty name, so the last Select's name would still
// stand in the dialog's name field and its file list.  The list's selection
// must go as well: the dialog answers with the selected rows before the
// typed name, so a stale row would stand in for the name the user types.
void emptyDialogFileName(QFileDialog &dialog)
{
    if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->clear();
    for (auto *view : dialog.findChildren<QAbstractItemView *>()) {
        if (QItemSelectionModel *selection = view->selectionModel())
            selection->clear();
    }
}

} // namespace

// The Select dialog with its file name emptied, started in `initialFolder` and
// shown modally: the chosen full path, or nothing when cancelled.  A typed
// name of a file that does not exist is accepted and returned.
std::optional<QString> TfrmMain::choosePackage(const QString &initialFolder)
{
    QFileDialog &dialog = *contentDialog();
    emptyDialogFileName(dialog);
    dialog.setDirectory(initialFolder);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles().value(0);
}

TfrmMain::TfrmMain(AppServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Quillbox"));
    setFont(formFont());
    // The controls sit at fixed places; a larger window would only show more
    // of the background.
    setFixedSize(clientWidth, clientHeight);
    createControls();
    createComponents();
    loadFormDescription();
    connectHandlers();
    setUpKeyboardAndReaders(*this);
    applyFormPalette(this);
    fitFormToDesktop(this, {clientWidth, clientHeight});
    centreOnDesktop();
    m_state.programFolder = m_services.programFolder;
    setUpLastConvert();
    m_export = new ExportAction(*this);
    m_library = new LibraryAction(*this);
    runHandler([this] { FormCreate(); });
    m_notices.emplace(*this, m_state.settingsFile, m_services);
}

TfrmMain::~TfrmMain()
{
    // The desktop may answer a hand-over after the window is gone.
    if (m_services.shell)
        m_services.shell->setAnswerListener({});
}

void TfrmMain::setUpLastConvert()
{
    m_lastConvert = new LastConvert(
        m_services.shell, [this] { return winId(); },
        [this](const QString &script) {
            m_shownScript = script;
            if (content::PreviewSandbox *sandbox = content::PreviewSandbox::of(*ContentHtmlPanel))
                sandbox->setOwnPageScript(script);
        },
        this);
    if (m_services.shell) {
        const QPointer<LastConvert> last = m_lastConvert;
        m_services.shell->setAnswerListener([last](const platform::HandOverAnswer &answer) {
            if (last)
                last->handOverAnswered(answer);
        });
    }
    if (content::PreviewSandbox *sandbox = content::PreviewSandbox::of(*ContentHtmlPanel))
        connect(sandbox, &content::PreviewSandbox::ownPageAction, m_lastConvert, &LastConvert::act);
}

void TfrmMain::createControls()
{
    Gradient1 = new TGradient(QColor(70, 163, 255), QColor(240, 248, 255), this);
    Gradient1->setObjectName(QStringLiteral("Gradient1"));
    Gradient1->setGeometry(0, 0, 697, 577);
    createPreviewPanel();
    LMDDrawEdge1 = new DrawEdge(this);
    LMDDrawEdge1->setObjectName(QStringLiteral("LMDDrawEdge1"));
    LMDDrawEdge1->setGeometry(24, 392, 510, 113);
    createEdits();
    ContentRadioGroup = new RadioGroup(content::kindRadioTexts(), this);
    ContentRadioGroup->setObjectName(QStringLiteral("ContentRadioGroup"));
    ContentRadioGroup->setGeometry(536, 392, 138, 113);
    QFont groupFont = ContentRadioGroup->font();
    groupFont.setBold(true);
    ContentRadioGroup->setFont(groupFont);
    // The items follow neither the group's palette nor, under the
    // application's style sheet, its font, so each item gets both itself.
    for (int i = 0; i < ContentRadioGroup->count(); ++i) {
        ContentRadioGroup->item(i)->setFont(groupFont);
        setPaletteColour(ContentRadioGroup->item(i), QPalette::WindowText, navy);
        setPaletteColour(ContentRadioGroup->item(i), QPalette::ButtonText, navy);
    }
    createButtons();
}

void TfrmMain::createComponents()
{
    CABFile = new TCABFile(this);
    CABFile->setObjectName(QStringLiteral("CABFile"));
}

QFileDialog *TfrmMain::contentDialog()
{
    if (!m_contentDialog) {
        m_contentDialog = new QFileDialog(this);
        m_contentDialog->setObjectName(QStringLiteral("ContentDialog"));
        content::configureContentDialog(*m_contentDialog);
    }
    return m_contentDialog;
}

// The components' streamed properties, set by name as the window's design
// records them.  The text is built in, so a failure is a programming error.
void TfrmMain::loadFormDescription()
{
    initFormResources();
    QString error;
    QFile form(formDescriptionPath);
    const bool loaded = form.open(QIODevice::ReadOnly)
                        && applyFormProperties(QString::fromUtf8(form.readAll()), this, &error);
    if (!loaded)
        qCritical("The main window's form description does not load: %s", qUtf8Printable(error));
    Q_ASSERT_X(loaded, "TfrmMain", "the main window's form description does not load");
}

void TfrmMain::createPreviewPanel()
{
    ContentHtmlPanel = new QWebEngineView(this);
    ContentHtmlPanel->setObjectName(QStringLiteral("ContentHtmlPanel"));
    ContentHtmlPanel->setGeometry(24, 24, 650, 353);
    // Package pages are untrusted: the panel reads local files of our own
    // folders only.
    content::preparePreview(*ContentHtmlPanel, m_services.programFolder);
    ContentHtmlPanel->hide();
}

void TfrmMain::createEdits()
{
    Label1 = makeLabel(this, "Label1", tr("Old Collection:"), 40, 404);
    edtOldCollection = makeEdit(this, "edtOldCollection", {144, 402, 369, 21}, navy);
    Label3 = makeLabel(this, "Label3", tr("Old Title:"), 40, 428);
    edtOldTitle = makeEdit(this, "edtOldTitle", {144, 426, 369, 21}, navy);
    Label2 = makeLabel(this, "Label2", tr("New Collection:"), 40, 452);
    edtNewCollection = makeEdit(this, "edtNewCollection", {144, 450, 369, 21}, maroon);
    Label4 = makeLabel(this, "Label4", tr("New Title:"), 40, 476);
    edtNewTitle = makeEdit(this, "edtNewTitle", {144, 474, 369, 21}, maroon);
    // The old values come from the package: the user reads and copies them
    // but does not change them, on the grey of a field that takes no input.
    for (QLineEdit *edit : {edtOldCollection, edtOldTitle}) {
        edit->setReadOnly(true);
        setPaletteColour(edit, QPalette::Base, formPalette().color(QPalette::Window));
    }
    edtRegistryID = makeEdit(this, "edtRegistryID", {}, navy);
    edtRegistryID->hide();
    edtFilename = makeEdit(this, "edtFilename", {}, navy);
    edtFilename->hide();
}

void TfrmMain::createButtons()
{
    btnSelect = makeButton(this, "btnSelect", tr("Select"),
                           tr("Select a IncrediMail content file"), 24);
    btnConvert = makeButton(this, "btnConvert", tr("Convert"),
                            tr("Embed new collection and/or title in IncrediMail content file"), 119);
    btnExtract = makeButton(this, "btnExtract", tr("Extract"),
                            tr("Extract images and sounds for later use"), 215);
    btnPlay = makeButton(this, "btnPlay", tr("Play"), tr("Play sound file"), 312);
    btnZoom = makeButton(this, "btnZoom", tr("Full preview"), tr("View content fullscreen"),
                         312);
    btnStop = makeButton(this, "btnStop", tr("Stop"), tr("Stop playing sound file"), 408);
    btnHelp = makeButton(this, "btnHelp", tr("Help"),
                         tr("Display help information about this program"), 504);
    btnExit = makeButton(this, "btnExit", tr("Exit"), tr("Close this program"), 599);
}

void TfrmMain::connectHandlers()
{
    const auto bind = [this](QPushButton *button, void (TfrmMain::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(btnSelect, &TfrmMain::btnSelectClick);
    bind(btnConvert, &TfrmMain::btnConvertClick);
    bind(btnExtract, &TfrmMain::btnExtractClick);
    bind(btnPlay, &TfrmMain::btnPlayClick);
    bind(btnStop, &TfrmMain::btnStopClick);
    bind(btnZoom, &TfrmMain::btnZoomClick);
    bind(btnHelp, &TfrmMain::btnHelpClick);
    bind(btnExit, &TfrmMain::btnExitClick);
    connect(ContentRadioGroup, &RadioGroup::itemChanged, this,
            [this] { runHandler([this] { ContentRadioGroupClick(); }); });
}

void TfrmMain::centreOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && becomesActiveForm(this))
        runHandler([this] { FormActivate(); });
    // The first showing makes the window the active form even where no
    // activation follows (no window manager, or one that withholds the
    // focus).  Queued, so an error box comes up over the shown window.
    if (event->type() == QEvent::Show && !m_shownOnce) {
        m_shownOnce = true;
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
        QMetaObject::invokeMethod(this, [this] {
            if (becomesActiveForm(this))
                runHandler([this] { FormActivate(); });
        }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &TfrmMain::startPreview);
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::startPreview()
{
    if (m_previewStarted)
        return;
    m_previewStarted = true;
    // The page first, so that the view never makes one of its own.
    content::navigateOwnPage(*ContentHtmlPanel, m_shownPreview, m_shownScript);
    ContentHtmlPanel->show();
}

void TfrmMain::showPreview(const QString &path, const QString &ownPageScript)
{
    m_shownPreview = path;
    m_shownScript = ownPageScript;
    if (!m_previewStarted)
        startPreview();
    else
        content::navigateOwnPage(*ContentHtmlPanel, path, ownPageScript);
}

void TfrmMain::FormCreate()
{
    setWindowTitle(windowTitle() + u' ' + QLatin1String(versionText));
    btnPlay->hide();
    btnStop->hide();
    btnZoom->show();
    ContentRadioGroup->setItemIndex(content::kindLetter);
    // Shown once the window is (startPreview).
    m_shownPreview = content::pageInLanguage(m_state.programFolder + QStringLiteral("Preview.htm"));
    fixFolders();
    // A Convert killed after writing the registry, before its package was in
    // place, left the old values in its journal: they go back now.
    for (const QString &folder : content::convertJournalFolders(m_state.settingsFolder))
        content::replayConvertJournals(folder, *platform::defaultRegistryStore());
    createSettingsFileIfMissing();
    applyHintsSetting();
    applyPreviewScriptsSetting();
    checkClientNotRunning();
}

void TfrmMain::fixFolders()
{
    const SettingsLocation location = locateSettings(m_state.programFolder);
    m_state.settingsFolder = location.settingsFolder;
    m_state.workingFolder = location.workingFolder;
    createSettingsFolders(location);
    m_state.settingsFile = location.settingsFile;
    content::setPreviewFolders(*ContentHtmlPanel, m_state.programFolder, m_state.workingFolder);
}

void TfrmMain::createSettingsFileIfMissing()
{
    if (platform::fileExists(m_state.settingsFile))
        return;
    platform::ProfileFile settings(m_state.settingsFile);
    settings.writeString(balloonsSection, QStringLiteral("Show"), QStringLiteral("Yes"));
    for (const QString &key : noticeKeys)
        settings.writeString(messageSection, key, QStringLiteral(" "));
}

void TfrmMain::applyHintsSetting()
{
    const platform::ProfileFile settings(m_state.settingsFile);
    m_state.hintsSetting = settings.readString(balloonsSection, QStringLiteral("Show"), QStringLiteral("Yes"));
    const bool show = m_state.hintsSetting == u"Yes";
    for (QWidget *button : {btnSelect, btnConvert, btnExtract, btnPlay, btnStop, btnHelp, btnExit})
        setShowHint(button, show);
    setShowHint(btnZoom, true);
}

// Package pages are strangers' code: their scripts run only at the user's
// word, given by hand in the settings file.
void TfrmMain::applyPreviewScriptsSetting()
{
    const platform::ProfileFile settings(m_state.settingsFile);
    m_state.previewScripts = settings.readString(previewSection, QStringLiteral("Scripts"), QStringLiteral("No")) == u"Yes";
    content::setPreviewScripts(*ContentHtmlPanel, m_state.previewScripts);
}

void TfrmMain::checkClientNotRunning()
{
    if (!m_services.isClientRunning || !m_services.isClientRunning())
        return;
    TfrmWarning warning(this, m_services.isClientRunning);
    warning.exec();
}

void TfrmMain::FormActivate()
{
    QString folder = lookupClientDataFolder(m_state.clientDataFolder);
    if (folder.isEmpty()) {
        // Without the mail client Quillbox keeps packages in a library of its own.
        folder = libraryFolder();
        ensureLibraryFolders(folder);
    }
    m_state.clientDataFolder = folder;
}

void TfrmMain::ContentRadioGroupClick()
{
    KindChange host(*this);
    content::applyKindChange(host, ContentRadioGroup->itemIndex());
}

void TfrmMain::btnSelectClick()
{
    const std::optional<QString> chosen =
        choosePackage(content::packageFolder(ContentRadioGroup->itemIndex(), m_state.clientDataFolder));
    if (!chosen) {
        applySelection(content::SelectResult{}); // cancelled: only the dialog's file name was emptied
        return;
    }
    runSelect(*chosen);
}

void TfrmMain::selectGivenPackage(const QString &path)
{
    // A name that cannot be opened changes nothing, the kind included: the
    // package shown stays what the kind says it is.
    if (const std::optional<int> kind = content::kindForPackagePath(path);
        kind && *kind != ContentRadioGroup->itemIndex() && QFileInfo(path).isFile()) {
        ContentRadioGroup->setItemIndex(*kind);
        ContentRadioGroupClick();
    }
    runSelect(path);
}

// Everything after the pick, the "Cannot open!" box for a missing file
// included, is the same for a package picked in the dialog and one given by
// its path.
void TfrmMain::runSelect(const QString &packagePath)
{
    const content::SelectRequest request{ContentRadioGroup->itemIndex(), m_state.clientDataFolder,
                                         m_state.workingFolder, m_state.programFolder, packagePath};
    const content::SelectResult result = content::selectPackage(request, *CABFile);
    if (result.outcome == content::SelectOutcome::NotFound) {
        const QString name = QFileInfo(packagePath).fileName();
        // The open dialog hands over text alone, and Qt turns bytes of a name
        // that are no UTF-8 into U+FFFD: the name it gives names no file.
        const QString text = name.contains(QChar::ReplacementCharacter)
            ? content::translated(content::undecodableNameText).arg(name)
            : content::translated(content::selectNotFoundText).arg(name);
        QMessageBox::information(this, QStringLiteral("Quillbox"), text);
    }
    applySelection(result);
}

void TfrmMain::applySelection(const content::SelectResult &result)
{
    // Read once here: the dialog forgets the name as soon as the next Select
    // empties it, and Convert still needs it.
    m_dialogFileName = result.dialogFileName;
    if (result.outcome != content::SelectOutcome::Selected)
        return;
    m_lastConvert->forget();
    // The working folder is the current directory after a Select, as the
    // mail client's own program had it: Play names the sound by its bare
    // name.  The operations themselves use full paths.
    QDir::setCurrent(m_state.workingFolder);
    m_state.selectedPackagePath = result.selectedPackagePath;
    m_state.selectedPackageName = result.selectedPackageName;
    m_state.selectionProblem = result.selectionProblem;
    m_state.selectionDamaged = result.selectionDamaged;
    m_state.unpackedFiles = result.unpackedFiles;
    if (result.soundFileName)
        m_state.soundFileName = *result.soundFileName;
    edtOldCollection->setText(result.oldCollection);
    edtOldTitle->setText(result.oldTitle);
    edtRegistryID->setText(result.registryID);
    showPreview(result.previewTarget);
    edtFilename->setText(result.previewTarget);
    if (m_recentFileSink)
        m_recentFileSink(result.selectedPackagePath);
    for (const QString &warning : result.warnings)
        QMessageBox::warning(this, tr("Warning"), warning);
}

namespace {

content::ConvertRequest convertRequest(const TfrmMain &window)
{
    const ProgramState &state = window.state();
    content::ConvertRequest request;
    request.kind = window.ContentRadioGroup->itemIndex();
    request.clientDataFolder = state.clientDataFolder;
    if (request.clientDataFolder.isEmpty()) {
        // No client folder known: new packages go to our own library.
        request.clientDataFolder = libraryFolder();
        ensureLibraryFolders(request.clientDataFolder);
    }
    request.workingFolder = state.workingFolder;
    request.programFolder = state.programFolder;
    // The registry step's journal lies beside the settings.
    request.journalFolder = state.settingsFolder;
    request.selectedPackagePath = state.selectedPackagePath;
    request.selectedPackageName = state.selectedPackageName;
    request.selectionProblem = state.selectionProblem;
    request.selectionDamaged = state.selectionDamaged;
    request.unpackedFiles = state.unpackedFiles;
    request.oldCollection = window.edtOldCollection->text();
    request.oldTitle = window.edtOldTitle->text();
    request.newCollection = window.edtNewCollection->text();
    request.newTitle = window.edtNewTitle->text();
    request.registryID = window.edtRegistryID->text();
    request.ownerWindow = window.winId();
    return request;
}

void setIfGiven(QLineEdit *edit, const std::optional<QString> &text)
{
    if (text)
        edit->setText(*text);
}

void applyConvertResult(TfrmMain &window, const content::ConvertResult &result)
{
    setIfGiven(window.edtOldCollection, result.oldCollection);
    setIfGiven(window.edtOldTitle, result.oldTitle);
    setIfGiven(window.edtNewCollection, result.newCollection);
    setIfGiven(window.edtNewTitle, result.newTitle);
    const bool converted = result.outcome == content::ConvertOutcome::Converted;
    // The start page then says what the conversion did, what it could not
    // do included: that is said there, once.
    if (converted) {
        window.lastConvert().converted(result);
        window.showPreview(result.previewTarget, window.lastConvert().script());
    } else if (!result.previewTarget.isEmpty()) {
        window.showPreview(result.previewTarget);
    }
    if (result.focusSelect)
        window.btnSelect->setFocus();
    if (result.notice.size() == 4)
        window.notices().ShowNotice(result.notice[0], result.notice[1], result.notice[2], result.notice[3]);
    for (const QString &warning : converted ? QStringList() : result.warnings)
        QMessageBox::warning(&window, QStringLiteral("Quillbox"), warning);
    if (!result.error.isEmpty())
        ShowErrorBox(result.error);
}

} // namespace

void TfrmMain::btnConvertClick()
{
    const auto registry = platform::defaultRegistryStore();
    content::ConvertRequest request = convertRequest(*this);
    content::ConvertResult result = content::convertPackage(request, *CABFile, *registry, *m_services.shell);
    if (result.outcome == content::ConvertOutcome::TextNotHeld) {
        // Nothing has changed yet: the user either keeps the nearest form
        // the package can store, or goes back to the text.
        if (!askForNearestForm(result)) {
            setIfGiven(edtNewCollection, result.newCollection);
            setIfGiven(edtNewTitle, result.newTitle);
            edtNewCollection->setFocus();
            return;
        }
        request.nearestForm = true;
        result = content::convertPackage(request, *CABFile, *registry, *m_services.shell);
    }
    applyConvertResult(*this, result);
}

bool TfrmMain::askForNearestForm(const content::ConvertResult &result)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillbox"), result.error, QMessageBox::NoButton, this);
    box.setInformativeText(tr("Convert with the nearest form the package can store?\n\nCollection: %1\nTitle: %2")
                               .arg(result.nearestCollection, result.nearestTitle));
    QPushButton *nearest = box.addButton(tr("Use the &nearest form"), QMessageBox::AcceptRole);
    QPushButton *change = box.addButton(tr("&Change the text"), QMessageBox::RejectRole);
    box.setDefaultButton(change);
    box.setEscapeButton(change);
    box.exec();
    return box.clickedButton() == nearest;
}

void TfrmMain::btnExtractClick()
{
    content::FolderBrowseDialog dialogs(this);
    const content::ExtractResult result = content::extractMedia({ContentRadioGroup->itemIndex(), m_state.workingFolder}, dialogs);
    if (result.outcome == content::ExtractOutcome::SomeNotCopied)
        QMessageBox::warning(this, QStringLiteral("Quillbox"), result.error);
}

void TfrmMain::btnPlayClick()
{
    const content::PlayResult result =
        content::playSound({m_state.selectedPackagePath, m_state.soundFileName}, *m_services.sound);
    if (const auto &notice = result.notice)
        notices().ShowNotice(notice->at(0), notice->at(1), notice->at(2), notice->at(3));
}

void TfrmMain::btnStopClick()
{
    content::stopSound({m_state.selectedPackagePath, m_state.soundFileName}, *m_services.sound);
}

void TfrmMain::btnZoomClick()
{
    // Before any Select (and after a Convert) the field is empty while the
    // preview shows the start page: the full preview shows that too.
    const QString target = edtFilename->text().isEmpty() ? m_shownPreview : edtFilename->text();
    TfrmZoom zoom(this, {target, m_state.programFolder, m_state.workingFolder, m_state.previewScripts});
    zoom.exec();
}

void TfrmMain::btnHelpClick()
{
    // Whether the help opens is the desktop's business; nothing is reported.
    platform::ShellOpener &viewer = m_services.helpShell ? *m_services.helpShell : *m_services.shell;
    // "Quillbox.chm" is the help as designed, and the fallback for a
    // language without a help file of its own ("Quillbox.de.chm") beside it.
    viewer.open(content::pageInLanguage(m_state.programFolder + QStringLiteral("Quillbox.chm")), winId());
}

void TfrmMain::btnExitClick()
{
    // With no working folder there is nothing of ours to delete, and an empty
    // folder name must never stand for the current directory.
    if (!m_state.workingFolder.isEmpty()) {
        content::DeleteFiles(m_state.workingFolder, QStringLiteral("*.*"));
        content::removeUnpacked(m_state.workingFolder);
    }
    platform::ProfileFile settings(m_state.settingsFile);
    for (const QString &key : noticeKeys)
        settings.writeString(messageSection, key, QString());
    close();
}
