#pragma once
// Loads a form description: the text that sets the streamed properties of a
// window and of the components it owns, by property name and enumeration
// value name, through Qt's meta-object system.
//
//   object frmMain: TfrmMain
//     Caption = 'Quillbox'
//     object CABFile: TCABFile
//       CABFileContents = <>
//       CompressionType = typMSZIP
//       LZXMemory = lzxLowest
//       Version = '1.5.2.0'
//     end
//   end
//
// The outermost object is the root passed in; a nested object is the root's
// descendant whose objectName is the object's name.  Class names are not
// checked.  Values: integers, reals, quoted strings ('it''s', #13#10 codes,
// pieces joined with "+"), True/False, enumeration value names (Q_ENUM),
// sets of flag names ([a, b]), binary data ({0A1B}) and collections
// (<item Name = 'x' end>), which reach the object through FormCollectionOwner.
// Loading stops at the first error; what was set before it stays set.
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class QObject;

namespace platform {

// One collection-valued property of an object.
class FormCollection
{
public:
    virtual ~FormCollection() = default;
    virtual void clearItems() = 0;
    // Appends an item with the given named values; false (with a reason in
    // `error`) when a name is unknown or a value does not fit.
    virtual bool addItem(const QList<std::pair<QString, QVariant>> &values, QString *error) = 0;
};

// Implemented by an object (alongside QObject) that has collection-valued
// streamed properties.
class FormCollectionOwner
{
public:
    virtual ~FormCollectionOwner() = default;
    // The collection behind `property`, or nullptr when there is none.
    virtual FormCollection *formCollection(const QString &property) = 0;
};

class FormDescription
{
public:
    // Applies `text` to `root`.  On failure returns false and, when `error`
    // is given, describes the first problem with its line number.
    static bool apply(const QString &text, QObject *root, QString *error = nullptr);
    // The same for a UTF-8 file (a Qt resource path works too).
    static bool applyFile(const QString &path, QObject *root, QString *error = nullptr);
};

} // namespace platform
