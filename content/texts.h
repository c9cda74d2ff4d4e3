#pragma once
// The texts the operations give a user to read (notices, messages, dialog
// captions) are marked for translation in the "content" context and looked
// up when they are used; the English as written is what shows without a
// translation.
#include <QCoreApplication>
#include <QString>

namespace content {

inline QString translated(const char *text)
{
    return QCoreApplication::translate("content", text);
}

inline QString translated(const QString &text)
{
    return translated(text.toUtf8().constData());
}

} // namespace content
