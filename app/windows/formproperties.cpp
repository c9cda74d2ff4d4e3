/*
 * Reads text made of nested object blocks with Name = Value lines and writes the values into a
 * live QObject tree through Qt's property system. applyFormProperties keeps a stack of open object
 * names, looks the innermost one up for each property line and leaves the conversion to
 * setProperty, which returns an empty string on success and the reason otherwise. Values are
 * written as the lines are read, so those before a failing line stay in effect.
 */
#include "app/windows/formproperties.h"

#include "cabinet/cabfiles.h"

#include <QMetaProperty>
#include <QObject>
#include <QStringList>

namespace {

QObject *findObject(QObject *root, const QString &name)
{
    // findChild searches only below the root, so the root's own name is tested first.
    if (root->objectName() == name)
        return root;
    return root->findChild<QObject *>(name);
}

// A quoted string as the design file writes one: '' for a quote.
bool unquote(QStringView value, QString &out)
{
    // The length test stops a lone quote, which both starts and ends with one, from giving
    // sliced() a length of -1. 'It''s' passes and comes out as It's.
    if (value.size() < 2 || !value.startsWith(u'\'') || !value.endsWith(u'\''))
        return false;
    out = value.sliced(1, value.size() - 2).toString();
    out.replace(QStringLiteral("''"), QStringLiteral("'"));
    return true;
}

QString setProperty(QObject *object, const QString &name, QStringView value)
{
    const int index = object->metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return QStringLiteral("Property %1 does not exist").arg(name);
    const QMetaProperty property = object->metaObject()->property(index);
    if (value == u"<>") {
        // The entry list is the only collection the file holds.
        auto *cabinet = qobject_cast<TCABFile *>(object);
        if (!cabinet || name != QLatin1String("CABFileContents"))
            return QStringLiteral("Invalid property value");
        cabinet->CABFileContents()->Clear();
        return {};
    }
    if (property.isEnumType()) {
        bool ok = false;
        // The value must be a bare key name of the enumeration; a quoted or unknown one leaves ok
        // false.
        const int number = property.enumerator().keyToValue(value.toLatin1().constData(), &ok);
        if (!ok || !property.write(object, number))
            return QStringLiteral("Invalid property value");
        return {};
    }
    QString text;
    // Values of other types are written in quotes too, since write() converts the string to the
    // property's type where Qt can and returns false where it can't.
    if (!unquote(value, text) || !property.write(object, text))
        return QStringLiteral("Invalid property value");
    return {};
}

} // namespace

bool applyFormProperties(const QString &text, QObject *root, QString *error)
{
    QStringList objects; // the open objects, innermost last; empty names unknown ones
    const QStringList lines = text.split(u'\n');
    const auto fail = [&](qsizetype line, const QString &why) {
        if (error)
            *error = QStringLiteral("Line %1: %2").arg(line + 1).arg(why);
        return false;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("object "))) {
            // Skips the seven characters of "object " and ignores what follows the colon: "object
            // btnOK: TButton" gives btnOK.
            const QString name = line.mid(7).section(u':', 0, 0).trimmed();
            if (!findObject(root, name))
                return fail(i, QStringLiteral("Object %1 not found").arg(name));
            objects.append(name);
        } else if (line == QLatin1String("end")) {
            if (objects.isEmpty())
                return fail(i, QStringLiteral("'end' without 'object'"));
            objects.removeLast();
        } else {
            // The first equals sign splits the line, so a value may hold more of them: Caption =
            // 'a=b' gives the name Caption and the value 'a=b'.
            const qsizetype equals = line.indexOf(u'=');
            if (objects.isEmpty() || equals < 0)
                return fail(i, QStringLiteral("'Name = Value' expected"));
            const QString name = line.left(equals).trimmed();
            const QString why = setProperty(findObject(root, objects.last()), name,
                                            QStringView(line).sliced(equals + 1).trimmed());
            if (!why.isEmpty())
                return fail(i, QStringLiteral("Error reading %1.%2: %3").arg(objects.last(), name, why));
        }
    }
    // A block still open at the end is reported against the last line; split() returns at least
    // one entry, so that index exists even for empty text.
    if (!objects.isEmpty())
        return fail(lines.size() - 1, QStringLiteral("'end' expected"));
    return true;
}
