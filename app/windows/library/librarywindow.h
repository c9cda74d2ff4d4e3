#pragma once
// "Quillbox Library": every package of the collection at once, as a grid of
// pictures with collection and title, grouped by kind and by collection,
// searched as the user types and sorted as asked, with batch actions on the
// packages chosen: open one in the main window, Convert, Export and Extract
// many, move many to the trash.  The index is brought up to date in the
// background when the window opens and whenever its folders change; the
// window shows what the index held at once and never waits for a package.
#include "content/library/librarywatcher.h"
#include "content/library/packagefacts.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <thread>

class LibraryFilter;
class LibraryModel;
class LibraryThumbnails;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTreeWidget;
namespace content {
struct BatchOutcome;
class PackageIndex;
}
namespace platform {
class RegistryStore;
class ShellOpener;
}

class LibraryWindow : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QString clientDataFolder; // where new packages go; the library's own when empty
        QString programFolder;
        QString journalFolder;    // Convert's registry journal
        QString databasePath;     // the index
        QString thumbnailer;      // quillbox-thumbnailer
        bool noSandbox = false;   // the thumbnailer's renderer runs without its sandbox
        std::shared_ptr<platform::ShellOpener> shell;
        std::function<std::shared_ptr<platform::RegistryStore>()> registry;
        std::function<void(const QString &)> open; // the main window's Select of a path
    };
    // The real set-up for the program, from what the main window knows.
    static Setup standardSetup();

    explicit LibraryWindow(Setup setup, QWidget *parent = nullptr);
    ~LibraryWindow() override;

    // Brings the index up to date in the background; a scan asked for while
    // one runs follows it.
    void rescan();
    bool isScanning() const { return m_scanner.joinable(); }
    // The packages chosen in the grid, in the grid's order.
    QStringList selectedPackages() const;
    // Chooses the packages with these paths, and only those.
    void selectPackages(const QStringList &paths);
    LibraryModel &model() const { return *m_model; }
    LibraryFilter &filter() const { return *m_filter; }

    void openSelected();
    void convertSelected();
    void exportSelected();
    void extractSelected();
    void trashSelected();
    void addFolder();

    QLineEdit *edtSearch = nullptr;
    QComboBox *cmbOrder = nullptr;
    QLabel *lblCount = nullptr;
    QTreeWidget *tvGroups = nullptr;
    QListView *lvPackages = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnConvert = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnExtract = nullptr;
    QPushButton *btnTrash = nullptr;
    QPushButton *btnAddFolder = nullptr;
    QProgressBar *pbScan = nullptr;
    QLabel *lblScan = nullptr;

signals:
    void scanFinished();
    // A batch action has ended and its outcome is on the screen.
    void batchShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void reload();
    void rebuildGroups();
    void applyGroup();
    void updateCount();
    void updateButtons();
    void scanProgress(int done, int toRead);
    void scanDone(int found, int damaged, const QString &error);
    QStringList roots() const;
    // Runs `work` for each package on a thread of its own, showing progress
    // and keeping the window alive; what each did, in the packages' order.
    QList<content::BatchOutcome> runBatch(const QString &caption, const QStringList &packages,
                                          std::function<content::BatchOutcome(const QString &, int)> work);
    void showOutcome(const QString &caption, const QString &summary, const QList<content::BatchOutcome> &outcomes,
                     bool offerOpening, const QString &folder);

    Setup m_setup;
    std::unique_ptr<content::PackageIndex> m_index;
    LibraryModel *m_model = nullptr;
    LibraryFilter *m_filter = nullptr;
    LibraryThumbnails *m_thumbnails = nullptr;
    content::LibraryWatcher m_watcher;
    std::thread m_scanner;
    std::shared_ptr<std::atomic<bool>> m_stopScan;
    bool m_scanAgain = false;
    bool m_batchRunning = false;
    int m_lastExportFormat = 0;
};
