// Addresses handed to the desktop's application for their scheme: none installed, then one
// installed in the private data folder the way a package installs it.

#include <Errors.h>
#include <SchemeHandler.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

constexpr int kTimeout = 10000;

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class SchemeHandlerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString root = qEnvironmentVariable("KIT_TEST_ROOT");
        QVERIFY(!root.isEmpty());
        fApplications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(fApplications));
        fLaunched = root + QStringLiteral("/launched.txt");
    }

    void addressWithoutSchemeIsRefused()
    {
        QCOMPARE(launch_scheme_handler(nullptr), B_BAD_VALUE);
        QCOMPARE(launch_scheme_handler("example.org"), B_BAD_VALUE);
        QCOMPARE(launch_scheme_handler("://example.org:5500"), B_BAD_VALUE);
        QCOMPARE(launch_scheme_handler(""), B_BAD_VALUE);
        QVERIFY(!has_scheme_handler(nullptr));
        QVERIFY(!has_scheme_handler(""));
    }

    void noHandlerFailsAtOnce()
    {
        QVERIFY(!has_scheme_handler("kit-test"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(
            launch_scheme_handler("kit-test://example.org:5500"), B_LAUNCH_FAILED_NO_PREFERRED_APP);
        QVERIFY(timer.elapsed() < kTimeout);
        QVERIFY(!QFile::exists(fLaunched));
    }

    // The handler gets the address as one argument: quotes, dollars and semicolons reach it
    // as they are, since no shell comes in between.
    void installedHandlerGetsTheAddress()
    {
        const QString script = QFileInfo(fLaunched).dir().filePath(QStringLiteral("handler.sh"));
        QVERIFY(WriteFile(script,
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + fLaunched.toUtf8() + ".part\"\nmv \""
                + fLaunched.toUtf8() + ".part\" \"" + fLaunched.toUtf8() + "\"\n"));
        QVERIFY(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(WriteFile(fApplications + QStringLiteral("/kit-test-handler.desktop"),
            "[Desktop Entry]\nType=Application\nName=Kit Test Handler\nExec=" + script.toUtf8()
                + " %u\nMimeType=x-scheme-handler/kit-test;\nNoDisplay=true\n"));
        QProcess update;
        update.start(QStringLiteral("update-desktop-database"), { fApplications });
        QVERIFY(update.waitForFinished(kTimeout));
        QCOMPARE(update.exitCode(), 0);

        // The desktop's list of applications notices the new entry through a file monitor
        // of its own, a moment after the database is written.
        QTRY_VERIFY_WITH_TIMEOUT(has_scheme_handler("kit-test"), kTimeout);
        QVERIFY(has_scheme_handler("KIT-TEST"));
        QVERIFY(!has_scheme_handler("kit-other"));
        const QByteArray address = "kit-test://it's;$(touch%20x)@example.org:5500";
        QCOMPARE(launch_scheme_handler(address.constData()), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fLaunched), kTimeout);
        QFile launched(fLaunched);
        QVERIFY(launched.open(QIODevice::ReadOnly));
        QCOMPARE(launched.readAll(), "1\n" + address + "\n");
    }

private:
    QString fApplications;
    QString fLaunched;
};

QTEST_GUILESS_MAIN(SchemeHandlerTest)
#include "SchemeHandlerTest.moc"
