#pragma once
// The library window's items: every indexed package with its picture, and
// the view of them the window shows (a kind, a collection, a search, an
// order).
#include "content/library/packagefacts.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QSortFilterProxyModel>

class LibraryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        KindRole,
        CollectionRole,
        TitleRole,
        FileNameRole,
        ModifiedRole,
        SizeRole,
        DamagedRole,
    };
    // The side of a picture in the grid.
    static constexpr int pictureSide = 96;

    explicit LibraryModel(QObject *parent = nullptr);

    // Replaces the packages; the pictures of those still there stay.
    void setPackages(QList<content::PackageFacts> packages);
    const QList<content::PackageFacts> &packages() const { return m_packages; }
    const content::PackageFacts *package(const QModelIndex &index) const;
    // The package's picture, scaled to the grid; a package not shown is ignored.
    void setPicture(const QString &path, const QImage &picture);
    bool hasPicture(const QString &path) const { return m_pictures.contains(path); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<content::PackageFacts> m_packages;
    QHash<QString, int> m_rows;
    QHash<QString, QPixmap> m_pictures;
    QPixmap m_kindPictures[6]; // by kind, the last for a name of no kind
};

class LibraryFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum class Order { Title, Collection, FileName, Newest, Largest };

    explicit LibraryFilter(QObject *parent = nullptr);
    void setSearch(const QString &text);
    // A kind (-1: every kind) and within it a collection (empty: all).
    void setGroup(int kind, const std::optional<QString> &collection);
    void setOrder(Order order);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_search;
    int m_kind = -1;
    std::optional<QString> m_collection;
    Order m_order = Order::Title;
};
