/*
 * fuzz_formdescription.cpp - the form description reader over any text,
 * applied to a window root that owns the cabinet component (the object the
 * program's own description sets, with its enumerations and collection).
 */
#include "cabinet/cabfiles.h"
#include "fuzzcheck.h"
#include "platform/formdescription.h"

#include <QObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QObject root;
    root.setObjectName(QStringLiteral("frmMain"));
    auto *cab = new TCABFile(&root);
    cab->setObjectName(QStringLiteral("CABFile"));
    QString error;
    const bool applied = platform::FormDescription::apply(text, &root, &error);
    FUZZ_CHECK(applied || !error.isEmpty()); // a refusal always says why
    FUZZ_CHECK(cab->Version() == QStringLiteral("1.5.2.0"));
    return 0;
}
