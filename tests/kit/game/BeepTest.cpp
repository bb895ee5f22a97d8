// beep(): plays the registry's "Beep" sound on the player thread, without making the caller
// wait, and rings the bell instead whenever that sound cannot be heard.
#include <Entry.h>
#include <Errors.h>
#include <InterfaceDefs.h>
#include <MediaDefs.h>
#include <MediaFiles.h>

#include "BeepSound.h"
#include "SoundTestSupport.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using test_sounds::DriverIs;
using test_sounds::MakeWav;

std::atomic<int> sBells { 0 };

void CountBell()
{
    sBells++;
}

} // namespace

class BeepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void playsTheBeepSound();
    void ringsTheBellWhenThereIsNothingToPlay_data();
    void ringsTheBellWhenThereIsNothingToPlay();
    void ringsTheBellWithoutASoundDevice();
    void beepReturnsBeforeTheSoundEnds();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    void AssignBeep(const QString& path);

    QTemporaryDir fFolder;
};

void BeepTest::initTestCase()
{
    QVERIFY(fFolder.isValid());
    setenv("SDL_DISKAUDIOFILE", fFolder.filePath(QStringLiteral("output.raw")).toLocal8Bit(), 1);
}

void BeepTest::init()
{
    sBells = 0;
}

QString BeepTest::Write(const QString& name, const QByteArray& bytes)
{
    return test_sounds::WriteFile(fFolder, name, bytes);
}

void BeepTest::AssignBeep(const QString& path)
{
    entry_ref ref;
    QCOMPARE(get_ref_for_path(path.toLocal8Bit().constData(), &ref), status_t(B_OK));
    QCOMPARE(BMediaFiles().SetRefFor(BMediaFiles::B_SOUNDS, "Beep", ref), status_t(B_OK));
}

void BeepTest::playsTheBeepSound()
{
    if (!DriverIs("dummy"))
        QSKIP("runs as BeepTest, on SDL's dummy driver");
    AssignBeep(Write(QStringLiteral("beep.wav"), MakeWav(0.6)));

    QVERIFY(kit_private::PlayBeepSound(&CountBell));
    QTRY_COMPARE_WITH_TIMEOUT(Mix_Playing(-1), 1, 10000);
    // It ends by itself, and the player lets go of its channel.
    QTRY_COMPARE_WITH_TIMEOUT(Mix_Playing(-1), 0, 10000);
    QCOMPARE(sBells.load(), 0);

    // Beeps in quick succession each sound, side by side.
    QVERIFY(kit_private::PlayBeepSound(&CountBell));
    QVERIFY(kit_private::PlayBeepSound(&CountBell));
    QTRY_COMPARE_WITH_TIMEOUT(Mix_Playing(-1), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Mix_Playing(-1), 0, 10000);
    QCOMPARE(sBells.load(), 0);
}

void BeepTest::ringsTheBellWhenThereIsNothingToPlay_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("no Beep event") << "removed";
    QTest::newRow("Beep without a file") << "none";
    QTest::newRow("file deleted since") << "deleted";
    QTest::newRow("file not a sound") << "text";
}

void BeepTest::ringsTheBellWhenThereIsNothingToPlay()
{
    if (!DriverIs("dummy"))
        QSKIP("runs as BeepTest, on SDL's dummy driver");
    QFETCH(QString, state);
    BMediaFiles files;
    if (state == QLatin1String("removed") || state == QLatin1String("none")) {
        status_t removed = files.RemoveItem(BMediaFiles::B_SOUNDS, "Beep");
        QVERIFY(removed == B_OK || removed == B_NAME_NOT_FOUND);
        if (state == QLatin1String("none"))
            QCOMPARE(add_system_beep_event("Beep"), status_t(B_OK));
    } else if (state == QLatin1String("deleted")) {
        QString path = Write(QStringLiteral("gone.wav"), MakeWav(0.2));
        AssignBeep(path);
        QVERIFY(QFile::remove(path));
    } else {
        AssignBeep(Write(QStringLiteral("notes.wav"), QByteArray("not a sound\n")));
    }

    QVERIFY(kit_private::PlayBeepSound(&CountBell));
    QTRY_COMPARE_WITH_TIMEOUT(sBells.load(), 1, 10000);
    QCOMPARE(Mix_Playing(-1), 0);
}

void BeepTest::ringsTheBellWithoutASoundDevice()
{
    if (!DriverIs("no-such-driver"))
        QSKIP("runs as BeepNoDeviceTest, with a driver that does not exist");
    AssignBeep(Write(QStringLiteral("beep.wav"), MakeWav(0.3)));
    // The sound would play on the silent driver, where nobody hears it.
    QVERIFY(kit_private::PlayBeepSound(&CountBell));
    QTRY_COMPARE_WITH_TIMEOUT(sBells.load(), 1, 10000);
    QCOMPARE(QByteArray(SDL_GetCurrentAudioDriver()), QByteArray("dummy"));
}

void BeepTest::beepReturnsBeforeTheSoundEnds()
{
    if (!DriverIs("disk"))
        QSKIP("runs as BeepDiskTest, on SDL's disk driver");
    QFile output(fFolder.filePath(QStringLiteral("output.raw")));
    // Counts the non-silent sample bytes the driver has written so far.
    auto loudBytes = [&output]() {
        if (!output.open(QIODevice::ReadOnly))
            return qsizetype(0);
        QByteArray bytes = output.readAll();
        output.close();
        return bytes.size() - bytes.count('\0');
    };
    // 2 s of 44.1 kHz 16-bit stereo output.
    const qsizetype whole = 2 * 44100 * 4;
    AssignBeep(Write(QStringLiteral("long-beep.wav"), MakeWav(2)));

    QCOMPARE(beep(), status_t(B_OK));
    // Had beep() waited for the sound, the whole of it would be written by now.
    QVERIFY(loudBytes() < whole / 2);
    QTRY_VERIFY_WITH_TIMEOUT(loudBytes() > whole * 8 / 10, 20000);
}

QTEST_GUILESS_MAIN(BeepTest)
#include "BeepTest.moc"
