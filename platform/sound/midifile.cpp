/*
 * Finds a soundfont by probing fixed paths, and judges a MIDI file from its opening bytes without
 * parsing any events.
 */
#include "platform/sound/midifile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

namespace platform {

QString generalMidiSoundFont()
{
    static const QStringList candidates{QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
                                        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
                                        QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3")};
    // List order is preference; the disk is probed afresh on each call, so a font installed later
    // is found.
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

bool looksLikeMidiFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(14);
    // A short read stops here, keeping the fixed-offset reads below inside the buffer.
    if (head.size() < 14 || !head.startsWith("MThd"))
        return false;
    const quint32 headerLength = qFromBigEndian<quint32>(head.constData() + 4);
    const quint16 format = qFromBigEndian<quint16>(head.constData() + 8);
    const quint16 tracks = qFromBigEndian<quint16>(head.constData() + 10);
    if (headerLength < 6 || headerLength > quint32(file.size()) || format > 2 || tracks == 0)
        return false;
    // Header data starts at byte 8, so length 6 puts the track tag at 14.
    return file.seek(8 + headerLength) && file.read(4) == "MTrk";
}

} // namespace platform
