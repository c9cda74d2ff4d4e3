// The waveform of a RIFF WAVE file and the notes of a standard MIDI file,
// each drawn on the same card.  Every length and count comes from the file
// and is checked against what is left of it.
#include "soundpicture.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace thumbnail {
namespace {

const QColor ink(0x1a, 0x73, 0xd9);
// The unpacked copy holds at most this much, and a sound's picture needs
// no more of it.
constexpr qint64 largestSoundFile = qint64{64} << 20;

// A mapped file, or nothing when it cannot be read.
struct Mapped
{
    // Owns the mapping: `data` stays valid only while this object lives, so a Mapped has to
    // outlast every pointer taken into it.
    QFile file;
    const uint8_t *data = nullptr;
    size_t size = 0;
};

bool map(const QString &path, Mapped &mapped)
{
    mapped.file.setFileName(path);
    // An empty file is turned away here as well, so `data` never stands for zero bytes; the
    // callers then ask for the header length they need before they read.
    if (!mapped.file.open(QIODevice::ReadOnly) || mapped.file.size() <= 0 || mapped.file.size() > largestSoundFile)
        return false;
    mapped.size = size_t(mapped.file.size());
    mapped.data = mapped.file.map(0, mapped.file.size());
    return mapped.data != nullptr;
}

uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift: a byte of 0x80 or more moved up 24 places would not fit a
// signed int.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }

// A card in the shape of a sound, wider than high, its longer side `size`,
// and the area inside its margin to draw on.
QImage card(int size, QRect &inside)
{
    const int width = size;
    // The floors of 1 here and below keep tiny sizes drawable. A size of 256 gives a card of 256
    // by 160 with a margin of 21, which leaves 214 by 118 to draw on.
    const int height = std::max(1, size * 5 / 8);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::max(1, size / 16);
    painter.setPen(QPen(QColor(0xc8, 0xd3, 0xe0), std::max(1, size / 128)));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), radius, radius);
    const int margin = std::max(1, size / 12);
    inside = QRect(margin, margin, std::max(1, width - 2 * margin), std::max(1, height - 2 * margin));
    return image;
}

// One sample of one channel as -1 to 1.
float sampleAt(const uint8_t *p, unsigned bits, bool floating)
{
    switch (bits) {
    case 8:
        // Samples of 8 bits are unsigned with silence at 128: byte 0 gives -1 and byte 255 about
        // 0.99. The wider integer samples are signed.
        return (int(p[0]) - 128) / 128.0f;
    case 16:
        return int16_t(le16(p)) / 32768.0f;
    case 24:
        // The three bytes fill the top of a 32-bit word, so the sample's own sign bit becomes the
        // word's and no sign extension is needed: bytes 00 00 40 make 0x40000000, which is 0.5.
        return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0f;
    default:
        // Only 32 bits reach this branch, as the caller lets no other width through. A float may
        // hold anything: NaN and infinity count as silence, and the rest is clamped so that the
        // peak never exceeds 1.
        if (floating) {
            float f;
            const uint32_t word = le32(p);
            std::memcpy(&f, &word, sizeof f);
            return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
        return int32_t(le32(p)) / 2147483648.0f;
    }
}

} // namespace

// Walks the chunks for the format and the samples, reduces the frames to a lowest and highest
// value per pixel column, then scales them all by one gain and draws a vertical line for each
// column.
QImage waveformPicture(const QString &wavFile, int size)
{
    Mapped file;
    if (size < 1 || !map(wavFile, file) || file.size < 12 || std::memcmp(file.data, "RIFF", 4) != 0
        || std::memcmp(file.data + 8, "WAVE", 4) != 0)
        return {};
    unsigned format = 0, channels = 0, bits = 0, blockAlign = 0;
    const uint8_t *samples = nullptr;
    size_t sampleBytes = 0;
    for (size_t at = 12; at + 8 <= file.size;) {
        const uint8_t *chunk = file.data + at;
        // A length beyond the end of the file is cut to what is left, so a recording that breaks
        // off is still drawn as far as it goes, and no read below passes the mapping.
        const size_t length = std::min<size_t>(le32(chunk + 4), file.size - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            blockAlign = le16(chunk + 20);
            bits = le16(chunk + 22);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format.
            if (format == 0xFFFE && length >= 26)
                format = le16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = length;
        }
        // Chunks start at even offsets, so an odd length is followed by a padding byte: a body of
        // 5 bytes at 12 puts the next chunk at 26.
        at += 8 + length + (length & 1);
    }
    // Judged only after the whole walk, so the order of the chunks does not matter. The match of
    // `blockAlign` with channels times bytes per sample (2 channels of 16 bits make 4) keeps every
    // channel's read inside its frame and the divisor below above zero.
    const bool floating = format == 3;
    if ((format != 1 && !floating) || channels < 1 || channels > 16 || (floating && bits != 32)
        || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || blockAlign != channels * bits / 8 || !samples)
        return {};
    // An incomplete frame at the end is dropped: 10 bytes in frames of 4 give 2.
    const size_t frames = sampleBytes / blockAlign;
    if (frames == 0)
        return {};

    QRect area;
    QImage image = card(size, area);
    const int columns = area.width();
    std::vector<float> low(size_t(columns), 0.0f), high(size_t(columns), 0.0f);
    float peak = 0.0f;
    for (int c = 0; c < columns; ++c) {
        const size_t first = frames * size_t(c) / size_t(columns);
        // Each column takes at least one frame. With 1000 frames on 214 columns, column 0 covers
        // frames 0 to 3 and column 1 frames 4 to 8; with fewer frames than columns, neighbouring
        // columns repeat a frame.
        const size_t last = std::max(first + 1, frames * size_t(c + 1) / size_t(columns));
        float lo = 1.0f, hi = -1.0f;
        for (size_t f = first; f < last && f < frames; ++f) {
            const uint8_t *frame = samples + f * blockAlign;
            float mixed = 0.0f;
            for (unsigned ch = 0; ch < channels; ++ch)
                mixed += sampleAt(frame + ch * (bits / 8), bits, floating);
            // The mean of the channels stays within -1 to 1; equal and opposite samples cancel
            // out.
            mixed /= float(channels);
            lo = std::min(lo, mixed);
            hi = std::max(hi, mixed);
        }
        if (lo > hi)
            lo = hi = 0.0f;
        low[size_t(c)] = lo;
        high[size_t(c)] = hi;
        // The largest distance from zero in either direction, over the whole file: one gain for
        // all columns keeps loud and quiet passages in proportion.
        peak = std::max({peak, -lo, hi});
    }
    // A quiet recording fills the card as a loud one does; silence stays a line.
    const float gain = peak > 0.0f ? 1.0f / peak : 0.0f;
    QPainter painter(&image);
    const qreal middle = area.top() + area.height() / 2.0;
    const qreal half = area.height() / 2.0;
    painter.setPen(QPen(QColor(0xd5, 0xe3, 0xf5), 1));
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right(), middle));
    painter.setPen(QPen(ink, 1));
    for (int c = 0; c < columns; ++c) {
        const qreal x = area.left() + c + 0.5;
        // y grows downwards, so the highest sample gives the top end. With a peak of 0.25 the gain
        // is 4, and that sample reaches the edge of the area.
        const qreal top = middle - high[size_t(c)] * gain * half;
        const qreal bottom = middle - low[size_t(c)] * gain * half;
        // At least one pixel long, so a silent column still shows.
        painter.drawLine(QPointF(x, top), QPointF(x, std::max(bottom, top + 1.0)));
    }
    return image;
}

namespace {

// Times are in ticks from the start of the track, and `end` is always later than `start`.
struct Note
{
    uint64_t start, end;
    uint8_t key, channel;
};

// A MIDI file's variable-length number: at most four bytes.
std::optional<uint32_t> readNumber(const uint8_t *&p, const uint8_t *end)
{
    // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48 gives
    // 128 + 72 = 200. Four bytes make 28 bits, so the value cannot overflow. `p` moves past the
    // bytes read, even on failure.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end)
            return std::nullopt;
        const uint8_t byte = *p++;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// The notes of one track; a track that stops making sense ends there.
void readTrack(const uint8_t *p, const uint8_t *end, std::vector<Note> &notes)
{
    // Counts the notes of all tracks together, since they share one vector; past it the track is
    // still read but adds nothing.
    constexpr size_t mostNotes = 200000;
    // The tick at which each key of each channel was struck, empty while it is silent.
    std::array<std::optional<uint64_t>, 16 * 128> sounding{};
    uint64_t tick = 0;
    uint8_t running = 0;
    auto finish = [&](unsigned channel, unsigned key) {
        std::optional<uint64_t> &started = sounding[channel * 128 + key];
        // A note released on the tick it began gets a length of one tick. A release without a
        // strike adds nothing.
        if (started && notes.size() < mostNotes)
            notes.push_back({*started, std::max(tick, *started + 1), uint8_t(key), uint8_t(channel)});
        started.reset();
    };
    while (p < end) {
        const std::optional<uint32_t> delta = readNumber(p, end);
        if (!delta || p >= end)
            break;
        tick += *delta;
        uint8_t status = *p;
        // A byte without the top bit is already data: the status of the last channel message holds
        // again, and `p` stays on that byte.
        if (status & 0x80) {
            ++p;
        } else if (running) {
            status = running;
        } else {
            break;
        }
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            if (status == 0xFF) {
                if (p >= end)
                    break;
                const uint8_t type = *p++;
                if (type == 0x2F)
                    break;
            }
            const std::optional<uint32_t> length = readNumber(p, end);
            // Checked before the skip, so `p` never passes `end`.
            if (!length || *length > size_t(end - p))
                break;
            p += *length;
            continue;
        }
        if (status >= 0xF0)
            break;
        running = status;
        const unsigned kind = status & 0xF0, channel = status & 0x0F;
        // Program change and channel pressure carry one data byte, the other channel messages two;
        // a wrong count would put every later event out of step.
        const unsigned dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (size_t(end - p) < dataBytes)
            break;
        const uint8_t key = p[0] & 0x7F, velocity = dataBytes > 1 ? p[1] & 0x7F : 0;
        p += dataBytes;
        // A strike with velocity 0 is a release. The bytes 00 90 3C 40 60 3C 00 strike key 60 at
        // tick 0 and, through the running status, release it at tick 96. A key struck again while
        // sounding first ends its earlier note.
        if (kind == 0x90 && velocity > 0) {
            finish(channel, key);
            sounding[channel * 128 + key] = tick;
        } else if (kind == 0x80 || kind == 0x90) {
            finish(channel, key);
        }
    }
    // Notes still held when the track ends or breaks off are closed at the last tick reached.
    for (unsigned channel = 0; channel < 16; ++channel)
        for (unsigned key = 0; key < 128; ++key)
            finish(channel, key);
}

} // namespace

// Gathers the notes of all tracks on one time axis, then fits their ticks to the card's width and
// their keys to its height. Only proportions of time matter here, so the header's tempo division
// is not read.
QImage notesPicture(const QString &midiFile, int size)
{
    Mapped file;
    if (size < 1 || !map(midiFile, file) || file.size < 14 || std::memcmp(file.data, "MThd", 4) != 0)
        return {};
    const size_t headerLength = be32(file.data + 4);
    if (headerLength < 6 || headerLength > file.size - 8)
        return {};
    const unsigned tracks = be16(file.data + 10);
    std::vector<Note> notes;
    size_t at = 8 + headerLength;
    // Chunks of other types may stand between the tracks and are skipped.
    for (unsigned read = 0; read < tracks && at + 8 <= file.size;) {
        const uint8_t *chunk = file.data + at;
        const size_t length = std::min<size_t>(be32(chunk + 4), file.size - at - 8);
        if (std::memcmp(chunk, "MTrk", 4) == 0) {
            readTrack(chunk + 8, chunk + 8 + length, notes);
            ++read;
        }
        // Unlike in a WAVE file, no padding byte follows an odd length.
        at += 8 + length;
    }
    if (notes.empty())
        return {};

    // Starts at 1 because the drawing divides by it.
    uint64_t last = 1;
    unsigned lowest = 127, highest = 0;
    for (const Note &note : notes) {
        last = std::max(last, note.end);
        lowest = std::min<unsigned>(lowest, note.key);
        highest = std::max<unsigned>(highest, note.key);
    }
    // A few keys of room above and below, and never fewer than two octaves,
    // so that a tune of three notes does not fill the card with bars.
    const unsigned span = std::max(24u, highest - lowest + 5);
    // Centres the keys in the span. Key 60 alone gives a span of 24 and a bottom key of 48; keys
    // 40 to 80 give 45 and 38. It may fall below zero for low keys, hence the signed type.
    const int bottomKey = int(lowest) - int(span - (highest - lowest)) / 2;

    QRect area;
    QImage image = card(size, area);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const qreal row = qreal(area.height()) / span;
    for (const Note &note : notes) {
        // The percussion channel in grey, the others in hues of their own.
        const QColor colour = note.channel == 9 ? QColor(0x8a, 0x94, 0xa3)
                                                : QColor::fromHsv((211 + int(note.channel) * 47) % 360, 200, 215);
        // Hues step by 47 degrees around the circle, so channel 4 wraps from 399 to 39, and no two
        // of the 16 channels share one. Notes drawn later cover earlier ones.
        painter.setBrush(colour);
        // With 960 ticks on a width of 214, a note from 240 to 480 starts 53.5 pixels in and is
        // 53.5 wide. Very short notes are widened to a pixel.
        const qreal x = area.left() + qreal(note.start) * area.width() / qreal(last);
        const qreal width = std::max(1.0, qreal(note.end - note.start) * area.width() / qreal(last));
        // The top edge of the key's row, counted up from the bottom key. QRect's bottom() is the
        // last row inside the area, so 1 is added to reach its edge.
        const qreal y = area.bottom() + 1 - (int(note.key) - bottomKey + 1) * row;
        painter.drawRect(QRectF(x, y, width, std::max(1.0, row)));
    }
    return image;
}

} // namespace thumbnail
