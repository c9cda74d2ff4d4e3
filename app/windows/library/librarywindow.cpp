/*
 * Shows the indexed packages in a grid beside a tree of kinds and collections, and runs batches
 * over the ones selected. A scan on its own thread updates the database through an index object of
 * its own; when it ends, the window reads the packages anew, rebuilds the tree, restores the
 * selection and asks for the missing pictures. Batches do their work on a worker thread while a
 * nested event loop keeps the window drawn, and their results come back as queued calls. Widgets
 * and the model are touched only on the window's thread. Two flags tie it together: one puts off a
 * scan asked for during another, the other keeps a second batch from starting and the window from
 * closing.
 */
#include "app/windows/library/librarywindow.h"

#include "app/widgets/exportformatquestion.h"
#include "app/windows/library/batchconvertdialog.h"
#include "app/windows/library/batchoutcomedialog.h"
#include "app/windows/library/librarymodel.h"
#include "app/windows/library/librarythumbnails.h"
#include "content/clientdatafolder.h"
#include "content/kinds.h"
#include "content/library/batchactions.h"
#include "content/library/packageindex.h"
#include "content/privateconvert.h"
#include "content/renderersandbox.h"
#include "content/texts.h"
#include "content/view/folderdialog.h"
#include "platform/desktop/shellopen.h"
#include "platform/platformerror.h"
#include "platform/registry/registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// Converted packages are handed to the desktop only when the user asks,
// all at once, from the outcome.
class NoHandOver : public platform::ShellOpener
{
public:
    // Answers true without opening anything, so the conversion sees the hand-over as done.
    bool open(const QString &, quintptr) override { return true; }
};

// What a tree item stands for, kept on the item itself. The third role is needed because an empty
// collection name is a real group, the packages without a collection, and must differ from a kind
// item, which has no collection at all.
enum GroupRole { GroupKindRole = Qt::UserRole + 1, GroupCollectionRole, GroupIsCollectionRole };

// Looks the kind's caption up in the "RadioGroup" translation context. The kind is used without a
// check, so it must be valid; rebuildGroups passes 0 to kindCount - 1.
QString kindText(int kind)
{
    return QCoreApplication::translate("RadioGroup", content::contentKind(kind).radioText);
}

} // namespace

LibraryWindow::Setup LibraryWindow::standardSetup()
{
    Setup setup;
    setup.databasePath = content::PackageIndex::defaultDatabasePath();
    setup.thumbnailer = QCoreApplication::applicationDirPath() + QStringLiteral("/quillbox-thumbnailer");
    // The thumbnailers lose their sandbox only when the shared rule answers OffAsAsked; other
    // answers leave it on here.
    setup.noSandbox = content::rendererSandboxFor(::geteuid() == 0, false,
                                                  qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
                      == content::RendererSandbox::OffAsAsked;
    // A function and not a store: the registry is opened only when a conversion needs it, and a
    // failure to open it then shows up there.
    setup.registry = [] { return platform::defaultRegistryStore(); };
    return setup;
}

LibraryWindow::LibraryWindow(Setup setup, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_setup(std::move(setup))
    , m_index(std::make_unique<content::PackageIndex>(m_setup.databasePath))
{
    setObjectName(QStringLiteral("frmLibrary"));
    setWindowTitle(tr("Quillbox Library"));
    // Closing only hides the window, so its index, pictures and any scan under way live on until
    // the owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_model = new LibraryModel(this);
    m_filter = new LibraryFilter(this);
    m_filter->setSourceModel(m_model);
    m_thumbnails = new LibraryThumbnails(m_setup.thumbnailer, m_setup.noSandbox, this);
    connect(m_thumbnails, &LibraryThumbnails::pictureReady, m_model, &LibraryModel::setPicture);
    // Comes after the filter is made, which the grid takes as its model, and before the index is
    // checked, since a failure is told in lblScan.
    createControls();
    resize(900, 620);

    if (!m_index->isOpen()) {
        lblScan->setText(tr("The library's index cannot be opened: %1").arg(m_index->errorString()));
        // Without an index there is nothing to load, watch or scan; the window stays usable as an
        // empty one with the message in its status line.
        return;
    }
    // What the index held last time shows at once; the scan then brings it
    // up to date.
    reload();
    connect(&m_watcher, &content::LibraryWatcher::changed, this, &LibraryWindow::rescan);
    m_watcher.watch(roots());
    rescan();
}

LibraryWindow::~LibraryWindow()
{
    // No flag exists when no scan was ever started, as when the index could not be opened.
    if (m_stopScan)
        *m_stopScan = true;
    // The scan thread calls back through this window, so it must be over before the members go.
    // Calls it has already queued are dropped by Qt along with the object.
    if (m_scanner.joinable())
        m_scanner.join();
}

void LibraryWindow::createControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *searchLabel = new QLabel(tr("&Search:"), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(tr("Collection, title or file name"));
    edtSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(edtSearch);
    auto *orderLabel = new QLabel(tr("So&rt by:"), this);
    cmbOrder = new QComboBox(this);
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    // The entries must stand in the same order as LibraryFilter::Order, because the chosen index
    // is cast straight to it: index 3, "Newest first", becomes Order::Newest.
    cmbOrder->addItems({tr("Title"), tr("Collection"), tr("File name"), tr("Newest first"), tr("Largest first")});
    orderLabel->setBuddy(cmbOrder);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    top->addWidget(searchLabel);
    top->addWidget(edtSearch, 1);
    top->addWidget(orderLabel);
    top->addWidget(cmbOrder);
    top->addWidget(lblCount);
    layout->addLayout(top);

    auto *split = new QSplitter(this);
    tvGroups = new QTreeWidget(split);
    tvGroups->setObjectName(QStringLiteral("tvGroups"));
    tvGroups->setHeaderHidden(true);
    tvGroups->setAccessibleName(tr("Kinds and collections"));
    lvPackages = new QListView(split);
    lvPackages->setObjectName(QStringLiteral("lvPackages"));
    lvPackages->setAccessibleName(tr("Packages"));
    lvPackages->setModel(m_filter);
    lvPackages->setViewMode(QListView::IconMode);
    lvPackages->setIconSize({LibraryModel::pictureSide, LibraryModel::pictureSide});
    lvPackages->setGridSize({LibraryModel::pictureSide + 64, LibraryModel::pictureSide + 56});
    // With one size for all items the view need not measure each package.
    lvPackages->setUniformItemSizes(true);
    lvPackages->setWordWrap(true);
    lvPackages->setTextElideMode(Qt::ElideRight);
    lvPackages->setResizeMode(QListView::Adjust);
    // The items wrap into rows as wide as the view; they never need a
    // sideways scroll.
    lvPackages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvPackages->setMovement(QListView::Static);
    // Items are laid out 200 at a time with events handled in between, so a large library doesn't
    // freeze the window while it is being laid out.
    lvPackages->setLayoutMode(QListView::Batched);
    lvPackages->setBatchSize(200);
    lvPackages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPackages->setContextMenuPolicy(Qt::ActionsContextMenu);
    split->addWidget(tvGroups);
    split->addWidget(lvPackages);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});
    layout->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    // Makes a button and ties it to its slot. The object name is passed in, and the buttons appear
    // in the order of these calls.
    const auto button = [this, buttons](const QString &name, const QString &caption, void (LibraryWindow::*slot)()) {
        auto *made = new QPushButton(caption, this);
        made->setObjectName(name);
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, slot);
        buttons->addWidget(made);
        return made;
    };
    btnOpen = button(QStringLiteral("btnOpen"), tr("&Open"), &LibraryWindow::openSelected);
    btnConvert = button(QStringLiteral("btnConvert"), tr("&Convert..."), &LibraryWindow::convertSelected);
    btnExport = button(QStringLiteral("btnExport"), tr("&Export..."), &LibraryWindow::exportSelected);
    btnExtract = button(QStringLiteral("btnExtract"), tr("E&xtract..."), &LibraryWindow::extractSelected);
    btnTrash = button(QStringLiteral("btnTrash"), tr("Move to &Trash"), &LibraryWindow::trashSelected);
    buttons->addStretch(1);
    btnAddFolder = button(QStringLiteral("btnAddFolder"), tr("&Add Folder..."), &LibraryWindow::addFolder);
    layout->addLayout(buttons);

    auto *status = new QHBoxLayout;
    lblScan = new QLabel(this);
    lblScan->setObjectName(QStringLiteral("lblScan"));
    pbScan = new QProgressBar(this);
    pbScan->setObjectName(QStringLiteral("pbScan"));
    pbScan->setMaximumWidth(240);
    pbScan->setAccessibleName(tr("Reading packages"));
    pbScan->hide();
    status->addWidget(lblScan, 1);
    status->addWidget(pbScan);
    layout->addLayout(status);

    // The grid's menu: the same actions as the buttons, with their keys.
    // Return and Delete act on the grid only (in the search box they edit
    // the text); F2 converts from anywhere in the window.
    const auto action = [this](const QString &text, const QKeySequence &key, void (LibraryWindow::*slot)()) {
        // The button's caption without its mnemonic mark: "Move to &Trash" becomes "Move to
        // Trash". Belonging to the grid, the action shows up in its context menu, which is built
        // from the grid's own actions.
        auto *made = new QAction(QString(text).remove(u'&'), lvPackages);
        if (!key.isEmpty()) {
            made->setShortcut(key);
            // WidgetShortcut makes the key work only while the grid has the focus.
            made->setShortcutContext(key == QKeySequence(Qt::Key_F2) ? Qt::WindowShortcut : Qt::WidgetShortcut);
        }
        connect(made, &QAction::triggered, this, slot);
        lvPackages->addAction(made);
    };
    action(btnOpen->text(), QKeySequence(Qt::Key_Return), &LibraryWindow::openSelected);
    action(btnConvert->text(), QKeySequence(Qt::Key_F2), &LibraryWindow::convertSelected);
    action(btnExport->text(), {}, &LibraryWindow::exportSelected);
    action(btnExtract->text(), {}, &LibraryWindow::extractSelected);
    action(btnTrash->text(), QKeySequence(QKeySequence::Delete), &LibraryWindow::trashSelected);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, edtSearch, [this] {
        edtSearch->setFocus();
        edtSearch->selectAll();
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    connect(lvPackages, &QListView::doubleClicked, this, &LibraryWindow::openSelected);
    connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setSearch(text);
        updateCount();
    });
    connect(cmbOrder, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_filter->setOrder(LibraryFilter::Order(index)); });
    connect(tvGroups, &QTreeWidget::currentItemChanged, this, &LibraryWindow::applyGroup);
    // Must come after setModel above, which gives the view a new selection model; a connection
    // made earlier would hang on the old one.
    connect(lvPackages->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LibraryWindow::updateButtons);
    // A model reset clears the selection without selectionChanged, so the buttons would otherwise
    // stay enabled with nothing selected.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &LibraryWindow::updateButtons);
    // Set by hand because the combo box chose its first entry while it was being filled, before
    // its signal was connected.
    m_filter->setOrder(LibraryFilter::Order::Title);
    setTabOrder(edtSearch, cmbOrder);
    setTabOrder(cmbOrder, tvGroups);
    setTabOrder(tvGroups, lvPackages);
    updateButtons();
}

// Worked out anew at each call, so a folder just added is part of the next load, watch and scan
// without being passed along.
QStringList LibraryWindow::roots() const
{
    return content::libraryRoots(m_setup.clientDataFolder, m_index->addedFolders());
}

// Brings the window in line with the index. The order matters: the selection is read before the
// packages are replaced, and restored only after rebuildGroups has set the filter, because
// selectPackages finds just the rows that are shown. A selected package that is gone or now
// filtered out is no longer selected.
void LibraryWindow::reload()
{
    const QStringList chosen = selectedPackages();
    m_model->setPackages(m_index->packages(roots()));
    rebuildGroups();
    selectPackages(chosen);
    updateCount();
    // The pictures still missing, those shown first.
    QStringList missing;
    // Paths already listed from the visible rows, so that the second loop adds only packages the
    // filter hides. With five packages, none with a picture and three shown, the list holds those
    // three in view order, then the other two.
    QSet<QString> asked;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QString path = m_filter->index(row, 0).data(LibraryModel::PathRole).toString();
        if (!m_model->hasPicture(path)) {
            missing << path;
            asked.insert(path);
        }
    }
    for (const content::PackageFacts &facts : m_model->packages()) {
        if (!m_model->hasPicture(facts.path) && !asked.contains(facts.path))
            missing << facts.path;
    }
    // The request replaces the one before it, so the list must name each package still without a
    // picture, not just the new ones.
    m_thumbnails->request(missing);
}

void LibraryWindow::rebuildGroups()
{
    // The group chosen stays chosen when its packages are still there.
    int kind = -1;
    // Unset means the whole kind was chosen; set but empty means its packages without a
    // collection.
    std::optional<QString> collection;
    if (const QTreeWidgetItem *current = tvGroups->currentItem()) {
        kind = current->data(0, GroupKindRole).toInt();
        if (current->data(0, GroupIsCollectionRole).toBool())
            collection = current->data(0, GroupCollectionRole).toString();
    }
    // Clearing and filling the tree would otherwise raise currentItemChanged and filter by
    // half-built groups. As the signal is silent to the end of the method, applyGroup has to be
    // called by hand.
    const QSignalBlocker quiet(tvGroups);
    tvGroups->clear();
    int counts[content::kindCount] = {};
    // A sorted map, so collections appear by name, with the empty name first. Three packages of
    // one kind with collections "A", "A" and "" give a kind item counting 3, and under it "(no
    // collection)" with 1 and "A" with 2.
    QMap<QString, int> collections[content::kindCount];
    for (const content::PackageFacts &facts : m_model->packages()) {
        // A package of no valid kind has no item of its own but is counted in "All packages", so
        // the kinds' counts can add up to less than that total. The check also keeps the index
        // into the two arrays in range.
        if (!content::isValidKind(facts.kind))
            continue;
        ++counts[facts.kind];
        ++collections[facts.kind][facts.collection];
    }
    auto *all = new QTreeWidgetItem(tvGroups, {tr("All packages (%1)").arg(m_model->packages().size())});
    all->setData(0, GroupKindRole, -1);
    // The fallback: when the collection chosen before has no packages left, the view returns to
    // all of them. A chosen kind is found again even when its count is 0, as kind items are always
    // made.
    QTreeWidgetItem *current = all;
    for (int k = 0; k < content::kindCount; ++k) {
        auto *kindItem = new QTreeWidgetItem(tvGroups, {tr("%1 (%2)").arg(kindText(k)).arg(counts[k])});
        kindItem->setData(0, GroupKindRole, k);
        if (kind == k && !collection)
            current = kindItem;
        for (auto it = collections[k].cbegin(); it != collections[k].cend(); ++it) {
            const QString name = it.key().isEmpty() ? tr("(no collection)") : it.key();
            auto *item = new QTreeWidgetItem(kindItem, {tr("%1 (%2)").arg(name).arg(it.value())});
            item->setData(0, GroupKindRole, k);
            item->setData(0, GroupCollectionRole, it.key());
            item->setData(0, GroupIsCollectionRole, true);
            // An unset collection equals no key, not even the empty one, so this and the test for
            // the kind item above never both hold.
            if (kind == k && collection == it.key()) {
                current = item;
                kindItem->setExpanded(true);
            }
        }
    }
    tvGroups->setCurrentItem(current);
    applyGroup();
}

// Hands the tree's current item to the filter. Runs when the user picks a group and at the end of
// each rebuild; with no current item it shows all packages.
void LibraryWindow::applyGroup()
{
    const QTreeWidgetItem *current = tvGroups->currentItem();
    if (!current) {
        m_filter->setGroup(-1, std::nullopt);
    } else {
        m_filter->setGroup(current->data(0, GroupKindRole).toInt(),
                           current->data(0, GroupIsCollectionRole).toBool()
                               ? std::optional<QString>(current->data(0, GroupCollectionRole).toString())
                               : std::nullopt);
    }
    updateCount();
}

void LibraryWindow::updateCount()
{
    lblCount->setText(tr("%1 of %2 packages").arg(m_filter->rowCount()).arg(m_model->rowCount()));
    // The number of shown rows and the selection can change together, so the buttons are checked
    // again with each count.
    updateButtons();
}

// Opening takes exactly one package, the batch actions one or more. While a batch runs, all five
// buttons are off.
void LibraryWindow::updateButtons()
{
    const int chosen = int(lvPackages->selectionModel()->selectedIndexes().size());
    btnOpen->setEnabled(chosen == 1 && !m_batchRunning);
    for (QPushButton *button : {btnConvert, btnExport, btnExtract, btnTrash})
        button->setEnabled(chosen > 0 && !m_batchRunning);
}

QStringList LibraryWindow::selectedPackages() const
{
    QModelIndexList chosen = lvPackages->selectionModel()->selectedIndexes();
    // The selection model lists items in no useful order, so they are put in the order shown.
    // Batches run in this order, and conversions are numbered by it: rows 7, 2 and 4 come back as
    // 2, 4 and 7, numbered 1, 2 and 3.
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &index : std::as_const(chosen))
        paths << index.data(LibraryModel::PathRole).toString();
    return paths;
}

void LibraryWindow::selectPackages(const QStringList &paths)
{
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    // Gathered first and applied in one go, so selectionChanged is raised once at most and not for
    // each row.
    QItemSelection selection;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        if (wanted.contains(index.data(LibraryModel::PathRole).toString()))
            selection.select(index, index);
    }
    lvPackages->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Gives the keyboard a starting point at the first restored package. NoUpdate moves the
    // current item without touching the selection just made.
    if (!selection.isEmpty())
        lvPackages->selectionModel()->setCurrentIndex(selection.indexes().first(), QItemSelectionModel::NoUpdate);
}

void LibraryWindow::rescan()
{
    if (!m_index->isOpen())
        return;
    // Only one scan runs at a time. However many calls come in meanwhile, they leave one mark, and
    // scanDone starts a single further scan for them.
    if (isScanning()) {
        m_scanAgain = true;
        return;
    }
    m_stopScan = std::make_shared<std::atomic<bool>>(false);
    lblScan->setText(tr("Looking for packages..."));
    // A range of 0 to 0 shows a busy bar, as the number of packages to read isn't known yet.
    pbScan->setRange(0, 0);
    pbScan->show();
    // The folders and the database path are copied here, on the window's thread, so that the scan
    // never reaches for m_index or m_setup. It opens an index object of its own on the same
    // database.
    m_scanner = std::thread([this, roots = roots(), database = m_setup.databasePath, stop = m_stopScan] {
        content::PackageIndex index(database);
        const content::PackageIndex::ScanSummary summary = index.scan(roots, [this, stop](int done, int toRead) {
            QMetaObject::invokeMethod(this, [this, done, toRead] { scanProgress(done, toRead); }, Qt::QueuedConnection);
            // The answer turns false once the destructor has set the flag, which is how the scan
            // hears that it should end.
            return !*stop;
        });
        // When the thread's own index did not open, the reason is in the index and not in the
        // summary.
        const QString error = index.isOpen() ? summary.error : index.errorString();
        // Posted last, after the progress calls, so scanDone comes after them and a late one can't
        // bring back the "Reading packages" text.
        QMetaObject::invokeMethod(
            this, [this, summary, error] { scanDone(summary.found, summary.damaged, error); }, Qt::QueuedConnection);
    });
}

void LibraryWindow::scanProgress(int done, int toRead)
{
    pbScan->setRange(0, toRead);
    pbScan->setValue(done);
    lblScan->setText(tr("Reading packages: %1 of %2").arg(done).arg(toRead));
}

void LibraryWindow::scanDone(int found, int damaged, const QString &error)
{
    // The thread has nothing left to do after posting this call, so the wait is short. It must be
    // joined here: giving m_scanner a new thread while the old one is still joinable would end the
    // program.
    if (m_scanner.joinable())
        m_scanner.join();
    pbScan->hide();
    if (!error.isEmpty())
        lblScan->setText(tr("The library's index could not be brought up to date: %1").arg(error));
    else if (damaged > 0)
        lblScan->setText(tr("Packages: %1, damaged: %2").arg(found).arg(damaged));
    else
        lblScan->setText(tr("Packages: %1").arg(found));
    // Done even after an error, so the window shows whatever the index holds now.
    reload();
    m_watcher.watch(roots());
    emit scanFinished();
    // Comes last, after the window is up to date and scanFinished has been told; the new scan then
    // sets the status line again.
    if (m_scanAgain) {
        m_scanAgain = false;
        rescan();
    }
}

void LibraryWindow::closeEvent(QCloseEvent *event)
{
    // A batch on its way finishes the package it is at; the window stays
    // until it has.
    if (m_batchRunning) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Runs the work for each package on a worker thread, one after the other, and returns when the
// worker is done. The work gets the package's path and its number counted from 1, must not touch
// widgets, and reports failure in its outcome. After Stop the list is shorter than the packages,
// holding outcomes only for those that were begun.
QList<content::BatchOutcome> LibraryWindow::runBatch(const QString &caption, const QStringList &packages,
                                                     std::function<content::BatchOutcome(const QString &, int)> work)
{
    m_batchRunning = true;
    updateButtons();
    QProgressDialog progress(caption, tr("Stop"), 0, int(packages.size()), this);
    progress.setObjectName(QStringLiteral("BatchProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Starts the clock for the minimum duration, so a quick batch ends without its progress box
    // flashing up.
    progress.setValue(0);
    QList<content::BatchOutcome> outcomes;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QEventLoop loop;
    connect(&progress, &QProgressDialog::canceled, this, [stop] { *stop = true; });
    // The worker uses this method's variables by reference, which holds only because it is joined
    // before they go.
    std::thread worker([&, stop] {
        for (int i = 0; i < packages.size() && !*stop; ++i) {
            content::BatchOutcome outcome = work(packages.at(i), i + 1);
            QMetaObject::invokeMethod(
                &loop,
                [&, outcome, i] {
                    // Added before setValue, which handles waiting events when the dialog is
                    // modal: the next package's outcome may arrive inside that call and must land
                    // behind this one.
                    outcomes << outcome;
                    progress.setValue(i + 1);
                    progress.setLabelText(tr("%1: %2 of %3").arg(caption).arg(i + 1).arg(packages.size()));
                },
                Qt::QueuedConnection);
        }
        // Queued behind the outcomes, so in the usual case they have all been taken in by the time
        // the loop ends.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program is asked to quit: the package on
    // its way is finished, no other is begun.
    *stop = true;
    worker.join();
    // What the worker posted after the loop ended.
    QCoreApplication::sendPostedEvents(&loop);
    progress.reset();
    // Cleared only after the worker is joined; until then closeEvent keeps the window open.
    m_batchRunning = false;
    updateButtons();
    return outcomes;
}

// Shows a batch's result and waits until the dialog is closed. The buttons for opening are added
// only when something was written without error and there is a shell to open it with; the folder
// button also needs a folder.
void LibraryWindow::showOutcome(const QString &caption, const QString &summary,
                                const QList<content::BatchOutcome> &outcomes, bool offerOpening, const QString &folder)
{
    BatchOutcomeDialog told(caption, summary, outcomes, this);
    QStringList written;
    for (const content::BatchOutcome &outcome : outcomes) {
        if (outcome.error.isEmpty() && !outcome.written.isEmpty())
            written << outcome.written;
    }
    if (offerOpening && !written.isEmpty() && m_setup.shell) {
        connect(told.addOpenAll(), &QPushButton::clicked, &told, [this, &told, written] {
            for (const QString &path : written)
                m_setup.shell->open(path, winId());
            told.accept();
        });
    }
    if (!folder.isEmpty() && !written.isEmpty() && m_setup.shell) {
        connect(told.addOpenFolder(), &QPushButton::clicked, &told, [this, folder] { m_setup.shell->open(folder, winId()); });
    }
    // Queued before exec, so it is raised from the dialog's own event loop, when the dialog is
    // already up.
    QMetaObject::invokeMethod(this, &LibraryWindow::batchShown, Qt::QueuedConnection);
    told.exec();
}

void LibraryWindow::openSelected()
{
    const QStringList chosen = selectedPackages();
    // Return and a double click arrive here without passing the button's enabled state, so the
    // count is checked again.
    if (chosen.size() != 1 || !m_setup.open)
        return;
    m_setup.open(chosen.first());
}

void LibraryWindow::convertSelected()
{
    const QStringList chosen = selectedPackages();
    // The grid's actions are not disabled along with the buttons, so each batch slot checks both
    // conditions for itself.
    if (chosen.isEmpty() || m_batchRunning)
        return;
    BatchConvertDialog ask(chosen, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    const BatchConvertChoice choice = ask.choice();
    QString clientData = m_setup.clientDataFolder;
    if (clientData.isEmpty()) {
        // No client folder known: new packages go to our own library.
        clientData = libraryFolder();
        ensureLibraryFolders(clientData);
    }
    std::shared_ptr<platform::RegistryStore> registry;
    try {
        // Opened before the batch starts, so a registry that can't be had gives one message and no
        // batch, not the same error for each package.
        registry = m_setup.registry();
    } catch (const platform::PlatformError &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
        return;
    }
    // A copy of the kinds for the worker: a scan ending during the batch reloads the model on the
    // window's thread, so the worker must not read it.
    QHash<QString, int> kinds;
    for (const content::PackageFacts &facts : m_model->packages())
        kinds.insert(facts.path, facts.kind);
    auto shell = std::make_shared<NoHandOver>();
    const QString caption = tr("Convert");
    const QList<content::BatchOutcome> outcomes = runBatch(
        caption, chosen, [&](const QString &package, int number) {
            content::PrivateConvertRequest request;
            request.packagePath = package;
            // A path missing from the table gives -1; that, like any other kind that isn't valid,
            // is replaced by kindLetter.
            request.kind = content::isValidKind(kinds.value(package, -1)) ? kinds.value(package)
                                                                         : content::kindLetter;
            request.clientDataFolder = clientData;
            request.programFolder = m_setup.programFolder;
            request.newCollection = choice.collection;
            request.newTitle = choice.titlePattern;
            request.titleIsPattern = !choice.titlePattern.isEmpty();
            request.number = number;
            request.journalFolder = m_setup.journalFolder;
            const content::PrivateConvertResult result = content::convertInPrivateFolder(request, *registry, *shell);
            content::BatchOutcome outcome;
            outcome.package = package;
            using Stage = content::PrivateConvertResult::Stage;
            // Only after the Converted stage is there a conversion result to read; the other
            // stages end with an error of their own. Reaching that stage is not yet success, which
            // the outcome below decides.
            switch (result.stage) {
            case Stage::NoFolder:
                outcome.error = result.folderError;
                return outcome;
            case Stage::NotFound:
                outcome.error = content::translated(content::selectNotFoundText).arg(QFileInfo(package).fileName());
                return outcome;
            case Stage::NotSelected:
                outcome.error = tr("It could not be selected.");
                return outcome;
            case Stage::Converted:
                break;
            }
            const content::ConvertResult &converted = result.converted;
            if (converted.outcome == content::ConvertOutcome::Converted) {
                outcome.written = converted.targetPath;
                outcome.notes = result.selected.warnings + converted.warnings;
            } else if (converted.outcome == content::ConvertOutcome::NothingSelected) {
                // The reason found while selecting is told when there is one, the general text
                // otherwise.
                outcome.error = result.request.selectionProblem.isEmpty()
                                    ? tr("It holds no files, so there is nothing to convert.")
                                    : result.request.selectionProblem;
            } else {
                outcome.error = converted.error;
                outcome.notes = converted.warnings;
            }
            return outcome;
        });
    int converted = 0;
    // Counted against the packages chosen, not those tried: stopped after four of ten with one
    // failure, it reads "Converted: 3 of 10."
    for (const content::BatchOutcome &outcome : outcomes)
        converted += outcome.error.isEmpty() ? 1 : 0;
    // Started before the outcome is shown, so new packages can turn up in the grid while the
    // dialog is still open.
    rescan();
    showOutcome(caption, tr("Converted: %1 of %2.").arg(converted).arg(chosen.size()), outcomes, true,
                QString());
}

void LibraryWindow::exportSelected()
{
    const QStringList chosen = selectedPackages();
    if (chosen.isEmpty() || m_batchRunning)
        return;
    const std::optional<content::ExportFormat> format =
        askExportFormat(this, tr("Export the packages as:"), m_lastExportFormat);
    if (!format)
        return;
    content::FolderBrowseDialog dialogs(this);
    const std::optional<QString> folder = dialogs.chooseFolder(tr("Export to folder"));
    if (!folder)
        return;
    QHash<QString, int> kinds;
    for (const content::PackageFacts &facts : m_model->packages())
        kinds.insert(facts.path, facts.kind);
    const QString caption = tr("Export");
    const QList<content::BatchOutcome> outcomes = runBatch(caption, chosen, [&](const QString &package, int) {
        // A path missing from the table counts as kindLetter, while a negative kind in it is
        // raised to 0, so -1 is exported as kind 0.
        return content::exportOne(package, std::max(0, kinds.value(package, content::kindLetter)), *format, *folder);
    });
    int exported = 0;
    for (const content::BatchOutcome &outcome : outcomes)
        exported += outcome.error.isEmpty() ? 1 : 0;
    // The folder is filled in last, so a name containing "%1" or "%2" can't be taken for a place
    // to fill.
    showOutcome(caption, tr("Exported to %3: %1 of %2.").arg(exported).arg(chosen.size()).arg(*folder),
                outcomes, false, *folder);
}

void LibraryWindow::extractSelected()
{
    const QStringList chosen = selectedPackages();
    if (chosen.isEmpty() || m_batchRunning)
        return;
    content::FolderBrowseDialog dialogs(this);
    // Asked once for the whole batch; giving it up leaves everything as it was.
    const std::optional<QString> folder = dialogs.chooseFolder(tr("Extract into folder"));
    if (!folder)
        return;
    QHash<QString, int> kinds;
    for (const content::PackageFacts &facts : m_model->packages())
        kinds.insert(facts.path, facts.kind);
    const QString caption = tr("Extract");
    const QList<content::BatchOutcome> outcomes = runBatch(caption, chosen, [&](const QString &package, int) {
        // Takes the kind by the same rule as exportSelected. The work runs on the worker's thread
        // and needs only copies and the folder chosen, nothing from the window.
        return content::extractIntoSubFolder(package, std::max(0, kinds.value(package, content::kindLetter)), *folder);
    });
    int extracted = 0;
    for (const content::BatchOutcome &outcome : outcomes)
        extracted += outcome.error.isEmpty() ? 1 : 0;
    showOutcome(caption,
                tr("Pictures and sounds extracted into %3, each package's into a folder of its own: %1 of %2.")
                    .arg(extracted)
                    .arg(chosen.size())
                    .arg(*folder),
                outcomes, false, *folder);
}

void LibraryWindow::trashSelected()
{
    const QStringList chosen = selectedPackages();
    if (chosen.isEmpty() || m_batchRunning)
        return;
    // One package is named; many are counted.
    const QString question = chosen.size() == 1
                                 ? tr("Move \"%1\" to the trash?").arg(QFileInfo(chosen.first()).fileName())
                                 : tr("Move these %1 packages to the trash?").arg(chosen.size());
    QMessageBox ask(QMessageBox::Question, windowTitle(), question, QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("TrashQuestion"));
    ask.setInformativeText(tr("They can be restored from the desktop's trash."));
    QPushButton *yes = ask.addButton(tr("Move to &Trash"), QMessageBox::AcceptRole);
    ask.addButton(QMessageBox::Cancel);
    // Return on the open question cancels, so a Delete followed by a stray Return moves nothing.
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.exec();
    // Compared with the one button that agrees, so Cancel, Escape and closing the box all count as
    // no.
    if (ask.clickedButton() != yes)
        return;
    const QString caption = tr("Move to Trash");
    const QList<content::BatchOutcome> outcomes =
        runBatch(caption, chosen, [](const QString &package, int) { return content::trashOne(package); });
    // Only failures are passed on, which makes the list in the dialog match the count in its
    // summary.
    QList<content::BatchOutcome> failed;
    for (const content::BatchOutcome &outcome : outcomes) {
        if (!outcome.error.isEmpty())
            failed << outcome;
    }
    // Needed whatever the outcome: even when some packages failed, others may be gone from their
    // folders.
    rescan();
    // Moving to the trash says nothing when it all went.
    if (!failed.isEmpty())
        showOutcome(caption, tr("Not moved to the trash: %1 of %2.").arg(failed.size()).arg(chosen.size()),
                    failed, false, QString());
    else
        emit batchShown();
}

void LibraryWindow::addFolder()
{
    content::FolderBrowseDialog dialogs(this);
    const std::optional<QString> folder = dialogs.chooseFolder(tr("Add a folder to the library"));
    if (!folder)
        return;
    // The folder is kept by the index, from which roots() reads it back; so it must be stored
    // before the two calls below, or they would miss it.
    if (!m_index->addFolder(*folder)) {
        QMessageBox::warning(this, windowTitle(), m_index->errorString());
        return;
    }
    m_watcher.watch(roots());
    rescan();
}
