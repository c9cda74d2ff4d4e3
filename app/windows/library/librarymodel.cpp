/*
 * Presents the library's packages as a list that can be searched, grouped and ordered. The model
 * holds the facts, an index from path to row, and the pictures; replacing the packages rebuilds
 * the index, through which pictures that arrive later find their row. The filter is a proxy on top
 * that reads the facts directly by source row instead of through data(), so its source must be a
 * LibraryModel.
 */
#include "app/windows/library/librarymodel.h"

#include "content/kinds.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QStyle>

namespace {

QString kindText(int kind)
{
    // The text is looked up in the "RadioGroup" translation context. An invalid kind gives an
    // empty text.
    return content::isValidKind(kind)
               ? QCoreApplication::translate("RadioGroup", content::contentKind(kind).radioText)
               : QString();
}

// A kind's stand-in until the package's own picture is there: the
// program's icon with the kind written under it.
QPixmap kindPicture(int kind)
{
    const int side = LibraryModel::pictureSide;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QIcon icon = QIcon::fromTheme(QStringLiteral("quillbox"), QIcon(QStringLiteral(":/pictures/quillbox.png")));
    // Were the side 80, the icon would be 40 pixels square at (20, 10), and the text would start
    // at 50, right below it.
    icon.paint(&painter, QRect(side / 4, side / 8, side / 2, side / 2));
    painter.setPen(QApplication::palette().color(QPalette::PlaceholderText));
    painter.drawText(QRect(0, side * 5 / 8, side, side * 3 / 8), Qt::AlignHCenter | Qt::AlignTop, kindText(kind));
    return picture;
}

} // namespace

LibraryModel::LibraryModel(QObject *parent)
    : QAbstractListModel(parent)
{
    for (int kind = 0; kind < content::kindCount; ++kind)
        m_kindPictures[kind] = kindPicture(kind);
    // The extra last slot is for packages of no valid kind: an icon without text.
    m_kindPictures[content::kindCount] = kindPicture(-1);
}

void LibraryModel::setPackages(QList<content::PackageFacts> packages)
{
    // Views must not read rows between the two reset calls, while facts, index and pictures do not
    // yet agree.
    beginResetModel();
    m_packages = std::move(packages);
    m_rows.clear();
    for (int row = 0; row < m_packages.size(); ++row)
        m_rows.insert(m_packages.at(row).path, row);
    // Pictures of packages gone, or changed, go with them.
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (m_rows.contains(it.key()))
            ++it;
        else
            it = m_pictures.erase(it);
    }
    endResetModel();
}

const content::PackageFacts *LibraryModel::package(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_packages.size())
        return nullptr;
    // Points into m_packages, so it holds only until the next setPackages().
    return &m_packages.at(index.row());
}

void LibraryModel::setPicture(const QString &path, const QImage &picture)
{
    const auto row = m_rows.constFind(path);
    // A picture may arrive after its package has left the list and is then dropped; a null one
    // leaves the kind's picture in place.
    if (row == m_rows.cend() || picture.isNull())
        return;
    // The longer side fills the square: with a side of 100, a picture of 400 x 200 becomes 100 x
    // 50.
    m_pictures.insert(path, QPixmap::fromImage(picture.scaled(pictureSide, pictureSide, Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation)));
    const QModelIndex changed = index(*row);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a list have no children, so only the root has a count.
    return parent.isValid() ? 0 : int(m_packages.size());
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    const content::PackageFacts *facts = package(index);
    if (!facts)
        return {};
    // A package without a title goes by its file name, here and in LibraryFilter::lessThan, so the
    // order matches what is shown.
    const QString title = facts->title.isEmpty() ? facts->fileName() : facts->title;
    switch (role) {
    case Qt::DisplayRole:
        return facts->collection.isEmpty() ? title : title + u'\n' + facts->collection;
    case Qt::DecorationRole: {
        const auto picture = m_pictures.constFind(facts->path);
        if (picture != m_pictures.cend())
            return *picture;
        return m_kindPictures[content::isValidKind(facts->kind) ? facts->kind : content::kindCount];
    }
    case Qt::ToolTipRole: {
        QString tip = tr("%1\n%2, %3").arg(QDir::toNativeSeparators(facts->path), kindText(facts->kind),
                                          QLocale().formattedDataSize(facts->size));
        if (facts->damaged)
            tip += u'\n' + tr("Damaged: %1").arg(facts->problem);
        return tip;
    }
    case Qt::AccessibleTextRole:
        // A reader says what the picture shows in words.
        return tr("%1, %2, %3").arg(title, facts->collection.isEmpty() ? tr("no collection") : facts->collection,
                                    kindText(facts->kind))
               + (facts->damaged ? tr(", damaged") : QString());
    case Qt::ForegroundRole:
        if (facts->damaged)
            return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    case PathRole:
        return facts->path;
    case KindRole:
        return facts->kind;
    case CollectionRole:
        return facts->collection;
    case TitleRole:
        return title;
    case FileNameRole:
        return facts->fileName();
    case ModifiedRole:
        return facts->modified;
    case SizeRole:
        return facts->size;
    case DamagedRole:
        return facts->damaged;
    default:
        return {};
    }
}

LibraryFilter::LibraryFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Rows are filtered and sorted again when the source changes.
    setDynamicSortFilter(true);
}

void LibraryFilter::setSearch(const QString &text)
{
    m_search = text.trimmed();
    invalidateFilter();
}

void LibraryFilter::setGroup(int kind, const std::optional<QString> &collection)
{
    // A negative kind lets every kind through, and so does a missing collection for collections.
    // An empty string is not the same as a missing one: it selects the packages that have no
    // collection.
    m_kind = kind;
    m_collection = collection;
    invalidateFilter();
}

void LibraryFilter::setOrder(Order order)
{
    m_order = order;
    invalidate();
    // A proxy keeps its source's order until sort() has been called once; invalidate() alone would
    // not start the sorting.
    sort(0);
}

bool LibraryFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const LibraryModel *>(sourceModel());
    const content::PackageFacts &facts = model->packages().at(sourceRow);
    if (m_kind >= 0 && facts.kind != m_kind)
        return false;
    if (m_collection && facts.collection != *m_collection)
        return false;
    return content::matchesSearch(facts, m_search);
}

bool LibraryFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *model = static_cast<const LibraryModel *>(sourceModel());
    const content::PackageFacts &a = model->packages().at(left.row());
    const content::PackageFacts &b = model->packages().at(right.row());
    // Made once per thread and reused, as a sort makes many comparisons. Numeric mode puts "Part
    // 2" before "Part 10", where comparing by character would not.
    static thread_local QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    // The second pair decides only when the first compares equal, as with two packages of the same
    // title, which then go by path.
    const auto byText = [](const QString &x, const QString &y, const QString &x2, const QString &y2) {
        const int first = collator.compare(x, y);
        return first != 0 ? first < 0 : collator.compare(x2, y2) < 0;
    };
    const QString titleA = a.title.isEmpty() ? a.fileName() : a.title;
    const QString titleB = b.title.isEmpty() ? b.fileName() : b.title;
    switch (m_order) {
    case Order::Title:
        return byText(titleA, titleB, a.path, b.path);
    case Order::Collection:
        return byText(a.collection, b.collection, titleA, titleB);
    case Order::FileName:
        return byText(a.fileName(), b.fileName(), a.path, b.path);
    case Order::Newest:
        // The greater value comes first, so the newest leads, and likewise the largest below.
        // Equal values fall back to the path, which keeps the order definite.
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    case Order::Largest:
        return a.size != b.size ? a.size > b.size : a.path < b.path;
    }
    return false;
}
