// BFileGameSound: playing once, looping, stopping, deleting, undecodable files, and the
// silent fall-back when there is no sound device.
#include <Entry.h>
#include <Errors.h>
#include <FileGameSound.h>

#include "SoundTestSupport.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using test_sounds::DriverIs;
using test_sounds::MakeWav;

// Waits until `sound` stops playing or `milliseconds` pass; true when it stopped.
bool WaitUntilStopped(BFileGameSound& sound, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (sound.IsPlaying() && timer.elapsed() < milliseconds)
        QTest::qSleep(10);
    return !sound.IsPlaying();
}

} // namespace

class GameSoundTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void playingLeavesTheTerminationSignalsAlone();
    void playsOnceAndStopsByItself();
    void loopsUntilStopped();
    void deletingStopsIt();
    void undecodableFilesGiveAnError_data();
    void undecodableFilesGiveAnError();
    void fallsBackToTheDummyDriver();
    void diskDriverRecordsWhatPlayed();

private:
    QString Write(const QString& name, const QByteArray& bytes);

    QTemporaryDir fFolder;
};

void GameSoundTest::initTestCase()
{
    QVERIFY(fFolder.isValid());
    // Where the disk driver writes what it plays, in mixed 16-bit stereo frames.
    setenv("SDL_DISKAUDIOFILE", fFolder.filePath(QStringLiteral("output.raw")).toLocal8Bit(), 1);
}

QString GameSoundTest::Write(const QString& name, const QByteArray& bytes)
{
    return test_sounds::WriteFile(fFolder, name, bytes);
}

void GameSoundTest::playingLeavesTheTerminationSignalsAlone()
{
    // A program that has played a sound still ends when it is told to: at logout, or by
    // kill. The sound library must not take the signals over (it does so only where they
    // have their default action, and the test library has its own; so the test runs first,
    // before any sound opened the device, with the defaults put back).
    const int terminating[] = { SIGTERM, SIGINT };
    struct sigaction saved[2];
    for (int index = 0; index < 2; index++) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(terminating[index], &action, &saved[index]);
    }
    BFileGameSound sound(Write(QStringLiteral("signals.wav"), MakeWav(0.1)).toLocal8Bit(), false);
    QCOMPARE(sound.InitCheck(), status_t(B_OK));
    QCOMPARE(sound.StartPlaying(), status_t(B_OK));
    bool untouched = true;
    for (int index = 0; index < 2; index++) {
        struct sigaction current = {};
        sigaction(terminating[index], &saved[index], &current);
        untouched = untouched && current.sa_handler == SIG_DFL;
    }
    QVERIFY(untouched);
}

void GameSoundTest::playsOnceAndStopsByItself()
{
    std::string path = Write(QStringLiteral("short.wav"), MakeWav(0.3)).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(path.c_str(), &ref), status_t(B_OK));
    BFileGameSound sound(&ref, false);
    QCOMPARE(sound.InitCheck(), status_t(B_OK));
    QVERIFY(!sound.IsPlaying());

    QCOMPARE(sound.StartPlaying(), status_t(B_OK));
    QVERIFY(sound.IsPlaying());
    QVERIFY(WaitUntilStopped(sound, 10000));

    // It can be played again, and stopped at once.
    QCOMPARE(sound.StartPlaying(), status_t(B_OK));
    QVERIFY(sound.IsPlaying());
    QCOMPARE(sound.StopPlaying(), status_t(B_OK));
    QVERIFY(!sound.IsPlaying());
    QCOMPARE(sound.StopPlaying(), status_t(B_OK));
}

void GameSoundTest::loopsUntilStopped()
{
    BFileGameSound sound(Write(QStringLiteral("loop.wav"), MakeWav(0.05)).toLocal8Bit(), true);
    QCOMPARE(sound.InitCheck(), status_t(B_OK));
    QCOMPARE(sound.StartPlaying(), status_t(B_OK));
    QTest::qSleep(400); // many times the sound's length
    QVERIFY(sound.IsPlaying());
    QCOMPARE(sound.StopPlaying(), status_t(B_OK));
    QVERIFY(!sound.IsPlaying());
}

void GameSoundTest::deletingStopsIt()
{
    QByteArray path = Write(QStringLiteral("long.wav"), MakeWav(10)).toLocal8Bit();
    std::vector<std::unique_ptr<BFileGameSound>> sounds;
    // More sounds than the mixer starts with channels for, all playing at once.
    for (int i = 0; i < 12; i++) {
        sounds.push_back(std::make_unique<BFileGameSound>(path.constData(), false));
        QCOMPARE(sounds.back()->StartPlaying(), status_t(B_OK));
    }
    for (auto& sound : sounds)
        QVERIFY(sound->IsPlaying());
    QCOMPARE(Mix_Playing(-1), 12);

    sounds.erase(sounds.begin() + 3);
    QCOMPARE(Mix_Playing(-1), 11);
    // The freed channel goes to a new sound that has not been started.
    BFileGameSound fresh(path.constData(), false);
    QVERIFY(!fresh.IsPlaying());
    sounds.clear();
    QCOMPARE(Mix_Playing(-1), 0);
}

void GameSoundTest::undecodableFilesGiveAnError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");

    QByteArray wav = MakeWav(0.1);
    QTest::newRow("missing file") << QString() << QByteArray();
    QTest::newRow("empty") << "empty.wav" << QByteArray();
    QTest::newRow("text") << "notes.mp3" << QByteArray("these are not sound samples\n");
    QTest::newRow("header only") << "cut.wav" << wav.left(12);
    QTest::newRow("bad format chunk")
        << "bad.wav" << wav.left(20) + QByteArray(16, '\xff') + wav.mid(36);
}

void GameSoundTest::undecodableFilesGiveAnError()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QByteArray path = name.isEmpty() ? fFolder.filePath(QStringLiteral("absent.wav")).toLocal8Bit()
                                     : Write(name, contents).toLocal8Bit();

    BFileGameSound sound(path.constData(), false);
    QVERIFY(sound.InitCheck() != B_OK);
    QCOMPARE(sound.StartPlaying(), sound.InitCheck());
    QVERIFY(!sound.IsPlaying());
    QCOMPARE(sound.StopPlaying(), sound.InitCheck());

    // A ref that names nothing, and no ref at all.
    entry_ref unset;
    QVERIFY(BFileGameSound(&unset, false).InitCheck() != B_OK);
    QVERIFY(BFileGameSound(static_cast<const entry_ref*>(nullptr), false).InitCheck() != B_OK);
}

void GameSoundTest::fallsBackToTheDummyDriver()
{
    if (!DriverIs("no-such-driver"))
        QSKIP("runs as GameSoundFallbackTest, with a driver that does not exist");
    BFileGameSound sound(Write(QStringLiteral("a.wav"), MakeWav(0.2)).toLocal8Bit(), false);
    QCOMPARE(sound.InitCheck(), status_t(B_OK));
    QCOMPARE(QByteArray(SDL_GetCurrentAudioDriver()), QByteArray("dummy"));
    // The environment of programs started later is left as it was.
    QCOMPARE(QByteArray(getenv("SDL_AUDIODRIVER")), QByteArray("no-such-driver"));
}

void GameSoundTest::diskDriverRecordsWhatPlayed()
{
    if (!DriverIs("disk"))
        QSKIP("runs as GameSoundDiskTest, on SDL's disk driver");
    QFile output(fFolder.filePath(QStringLiteral("output.raw")));
    // Counts the non-silent sample bytes written so far.
    auto loudBytes = [&output]() {
        output.open(QIODevice::ReadOnly);
        QByteArray bytes = output.readAll();
        output.close();
        return bytes.size() - bytes.count('\0');
    };

    BFileGameSound sound(Write(QStringLiteral("short.wav"), MakeWav(0.3)).toLocal8Bit(), false);
    QCOMPARE(sound.InitCheck(), status_t(B_OK));
    QCOMPARE(QByteArray(SDL_GetCurrentAudioDriver()), QByteArray("disk"));
    QTest::qSleep(200);
    QCOMPARE(loudBytes(), qsizetype(0)); // silence until played

    QCOMPARE(sound.StartPlaying(), status_t(B_OK));
    QVERIFY(WaitUntilStopped(sound, 10000));
    QTest::qSleep(300);
    qsizetype played = loudBytes();
    // 0.3 s of 44.1 kHz 16-bit stereo is about 53000 bytes, nearly all of them loud.
    QVERIFY2(played > 40000, QByteArray::number(played));

    // A long sound stopped by deleting it: the output goes silent and stays so.
    auto longSound = std::make_unique<BFileGameSound>(
        Write(QStringLiteral("long.wav"), MakeWav(10)).toLocal8Bit(), false);
    QCOMPARE(longSound->StartPlaying(), status_t(B_OK));
    QTest::qSleep(300);
    longSound.reset();
    QTest::qSleep(300);
    qsizetype afterStop = loudBytes();
    QVERIFY(afterStop > played);
    qint64 size = output.size();
    QTest::qSleep(400);
    QCOMPARE(loudBytes(), afterStop);
    QVERIFY(output.size() > size); // the device kept running, writing silence
}

QTEST_GUILESS_MAIN(GameSoundTest)
#include "GameSoundTest.moc"
