#pragma once
// What the Select and Convert benchmarks share: Select's dialogs already
// answered, and the files of the packages they build.
#include "content/selectpackage.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>
#include <optional>

namespace bench {

// The open dialog answers with the package; a message is printed, not shown.
class BenchDialogs : public content::SelectDialogs
{
public:
    std::optional<QString> choosePackage(const QString &) override { return answer; }
    void showInformation(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }

    QString answer;
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Incompressible bytes, the same on every run.
inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240601);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace bench
