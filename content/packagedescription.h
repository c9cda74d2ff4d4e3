#pragma once
// What a package says about itself: [General] of its Content.ini.
#include <QString>

namespace content {

// Collection, Display and ID; empty where the package has none.
struct PackageDescription
{
    QString collection;
    QString title;
    QString id;
};

// The description in the Content.ini unpacked into `folder`, found whatever
// its letter case.
PackageDescription readDescription(const QString &folder);

} // namespace content
