// The sound commands over the real SDL2_mixer output, recorded by SDL's disk
// audio driver into a file of the test's own; and the strict reading of the
// command strings.
#include "data/soundfixtures.h"
#include "platform/sound/mcisound.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

using namespace platform;
using namespace testing_platform;

namespace {

// ------------------------------------------------------------ the strings

struct ParseCase
{
    const char *command;
    bool understood;
    MciCommand::Verb verb;
    const char *name;
};

void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.command;
}

class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, TakesTheNameBetweenTheFirstAndTheLastQuote)
{
    const ParseCase &c = GetParam();
    const std::optional<MciCommand> parsed = parseMciCommand(QString::fromUtf8(c.command));
    ASSERT_EQ(parsed.has_value(), c.understood);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->verb, c.verb);
    EXPECT_EQ(parsed->name, QString::fromUtf8(c.name));
}

using Verb = MciCommand::Verb;
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseTest,
    ::testing::Values(
        ParseCase{R"(Play "chime.wav")", true, Verb::Play, "chime.wav"},
        ParseCase{R"(Close "chime.wav")", true, Verb::Close, "chime.wav"},
        ParseCase{R"(play "chime.wav")", true, Verb::Play, "chime.wav"},
        ParseCase{R"(CLOSE "")", true, Verb::Close, ""},
        // quotes and blanks inside the name stay in the name
        ParseCase{R"(Play "say "hi" there.wav")", true, Verb::Play, R"(say "hi" there.wav)"},
        ParseCase{R"(Play "a.wav" "b.wav")", true, Verb::Play, R"(a.wav" "b.wav)"},
        ParseCase{R"(Play "x.wav" wait notify")", true, Verb::Play, R"(x.wav" wait notify)"},
        ParseCase{R"(Play """)", true, Verb::Play, R"(")"},
        // anything else is no command
        ParseCase{R"(Play "x.wav" wait)", false, Verb::Play, ""},
        ParseCase{R"(Play  "x.wav")", false, Verb::Play, ""},
        ParseCase{R"(Play x.wav)", false, Verb::Play, ""},
        ParseCase{R"(Play "x.wav)", false, Verb::Play, ""},
        ParseCase{R"(Play ")", false, Verb::Play, ""},
        ParseCase{R"(Open "x.wav")", false, Verb::Play, ""},
        ParseCase{R"(Stop "x.wav")", false, Verb::Play, ""},
        ParseCase{R"(Play)", false, Verb::Play, ""},
        ParseCase{R"()", false, Verb::Play, ""}));

// ------------------------------------------------------------ the output

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override
    {
        // Every sound a test opened is closed, so the device closes and the
        // next test records into its own file.
        for (const QString &name : m_opened)
            m_sound->sendString(QStringLiteral("Close \"%1\"").arg(name));
        QDir::setCurrent(m_previousDirectory);
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString recording() const { return file(QStringLiteral("disk-audio.raw")); }

    uint32_t play(const QString &name)
    {
        m_opened << name;
        return m_sound->sendString(QStringLiteral("Play \"%1\"").arg(name));
    }
    uint32_t close(const QString &name)
    {
        m_opened.removeAll(name);
        return m_sound->sendString(QStringLiteral("Close \"%1\"").arg(name));
    }

    QByteArray recordedUntilHeard() const
    {
        return soundfixtures::recordingUntilHeard(
            recording(), 1.5, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }

    QTemporaryDir m_dir;
    ScopedEnv m_driver{"SDL_AUDIODRIVER", QByteArray("disk")};
    ScopedEnv m_diskFile{"SDL_DISKAUDIOFILE", QFile::encodeName(m_dir.filePath(QStringLiteral("disk-audio.raw")))};
    std::shared_ptr<MciSound> m_sound = systemMciSound();
    QStringList m_opened;
    QString m_previousDirectory;
};

struct SoundCase
{
    const char *label;
    const char *fileName;
    QByteArray (*make)();
};

void PrintTo(const SoundCase &c, std::ostream *out)
{
    *out << c.label;
}

class PlayTest : public SoundTest, public ::testing::WithParamInterface<SoundCase>
{
};

// Three seconds of sine and two of a chord: Close comes long before the end.
TEST_P(PlayTest, PlaysAtOnceAndCloseEndsIt)
{
    writeBytes(file(GetParam().fileName), GetParam().make());

    QElapsedTimer sending;
    sending.start();
    ASSERT_EQ(play(GetParam().fileName), mciNoError);
    EXPECT_LT(sending.elapsed(), 1500) << "Play must not wait for the sound";

    const QByteArray playing = recordedUntilHeard();
    ASSERT_GT(soundfixtures::seconds(playing), 0.0) << "the disk driver wrote nothing";
    EXPECT_GT(soundfixtures::loudestRms(playing), 500.0) << "only silence was written";

    ASSERT_EQ(close(GetParam().fileName), mciNoError);
    const QByteArray atClose = readBytes(recording());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const QByteArray later = readBytes(recording());
    EXPECT_EQ(later.size(), atClose.size()) << "sound went on after Close";
    // Closing what is closed already is an error, and is only answered.
    EXPECT_EQ(close(GetParam().fileName), mciErrInvalidDeviceName);
}

INSTANTIATE_TEST_SUITE_P(Sounds, PlayTest,
                         ::testing::Values(SoundCase{"Wave", "chime.wav", [] { return soundfixtures::sineWav(3.0); }},
                                           SoundCase{"Midi", "tune.mid", soundfixtures::heldChordMidi}),
                         [](const ::testing::TestParamInfo<SoundCase> &info) { return std::string(info.param.label); });

// The name is one file name whatever it holds; a name that is not a file
// plays nothing at all, even when its parts name files that exist.
TEST_F(SoundTest, ANameWithQuotesAndBlanksPlaysThatFileOrNothing)
{
    writeBytes(file(QStringLiteral("a.wav")), soundfixtures::sineWav(1.0));
    writeBytes(file(QStringLiteral("b.wav")), soundfixtures::sineWav(1.0));
    for (const QString &name : {QStringLiteral("a.wav\" \"b.wav"), QStringLiteral("a.wav\" wait \"b.wav"),
                                QStringLiteral("a.wav\"\nClose \"b.wav")}) {
        EXPECT_NE(play(name), mciNoError) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(recording())) << "something played for " << name.toStdString();
    }

    const QString quoted = QStringLiteral("say \"hi\" there.wav");
    writeBytes(file(quoted), soundfixtures::sineWav(2.0));
    ASSERT_EQ(play(quoted), mciNoError);
    EXPECT_GT(soundfixtures::loudestRms(recordedUntilHeard()), 500.0);
    EXPECT_EQ(close(quoted), mciNoError);
}

// What MCI refuses is refused here, with its code, and nothing plays.
TEST_F(SoundTest, RefusalsPlayNothing)
{
    writeBytes(file(QStringLiteral("song.mp3")), soundfixtures::sineWav(1.0));
    writeBytes(file(QStringLiteral("broken.wav")), "RIFF but not a sound");
    writeBytes(file(QStringLiteral("broken.mid")), "MThd but not a sequence");
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.wav"))));

    EXPECT_EQ(play(QString()), mciErrMissingDeviceName);
    EXPECT_EQ(play(QStringLiteral("song.mp3")), mciErrExtensionNotFound);
    EXPECT_EQ(play(QStringLiteral("missing.wav")), mciErrFileNotFound);
    EXPECT_EQ(play(QStringLiteral("folder.wav")), mciErrFileNotFound);
    EXPECT_EQ(play(QStringLiteral("broken.wav")), mciErrFileRead);
    EXPECT_EQ(play(QStringLiteral("broken.mid")), mciErrFileRead);
    EXPECT_EQ(m_sound->sendString(QStringLiteral("Open \"missing.wav\"")), mciErrUnrecognizedCommand);
    EXPECT_EQ(close(QStringLiteral("never.wav")), mciErrInvalidDeviceName);
    // A refused Play leaves no device open: the next test's file stays its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const QByteArray written = readBytes(recording());
    EXPECT_TRUE(written == "<missing>" || soundfixtures::loudestRms(written) == 0.0);
}

// Names are resolved against the current directory, their letter case
// ignored as on the file system they were written for; a full path works too.
TEST_F(SoundTest, NamesResolveAgainstTheCurrentDirectory)
{
    const QString other = file(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    writeBytes(other + QStringLiteral("/Chime.wav"), soundfixtures::sineWav(2.0));

    EXPECT_EQ(play(QStringLiteral("Chime.wav")), mciErrFileNotFound);
    ASSERT_TRUE(QDir::setCurrent(other));
    ASSERT_EQ(play(QStringLiteral("CHIME.WAV")), mciNoError);
    EXPECT_GT(soundfixtures::loudestRms(recordedUntilHeard()), 500.0);
    EXPECT_EQ(close(QStringLiteral("chime.wav")), mciNoError) << "the name is the device's, in any case";
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString full = other + QStringLiteral("/Chime.wav");
    EXPECT_EQ(play(full), mciNoError);
    EXPECT_EQ(close(full), mciNoError);
}

} // namespace
