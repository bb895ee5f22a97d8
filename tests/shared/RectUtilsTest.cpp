// RectUtils and AppUtils: centring on the main screen, the window frame kept on the
// program's file from one run to the next, and a frame left on a monitor that is gone.
#include <AppUtils.h>
#include <RectUtils.h>

#include <Application.h>
#include <Entry.h>
#include <Node.h>
#include <Path.h>
#include <Roster.h>
#include <Screen.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>

namespace {

// Two monitors side by side: the main one 1024 by 768, a second one 800 by 600 to its right.
constexpr char kScreensConfig[] = R"({ "screens": [
    { "name": "main", "x": 0, "y": 0, "width": 1024, "height": 768, "dpi": 96, "dpr": 1 },
    { "name": "side", "x": 1024, "y": 0, "width": 800, "height": 600, "dpi": 96, "dpr": 1 }
] })";

constexpr char kSaveArgument[] = "--save-frame";

// A name of this run only: the attribute stays on the test program's file.
QByteArray AttributeName(const char* stem)
{
    return QByteArray(stem) + '-' + QByteArray::number(QCoreApplication::applicationPid());
}

void RemoveAttribute(const QByteArray& name)
{
    app_info info;
    if (be_app->GetAppInfo(&info) != B_OK)
        return;
    BNode node(&info.ref);
    node.RemoveAttr(name.constData());
}

} // namespace

class RectUtilsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centresOnTheMainScreen_data();
    void centresOnTheMainScreen();
    void missingFrameLeavesTheDefault();
    void frameSurvivesIntoTheNextRun();
    void frameOffEveryScreenIsNotUsed_data();
    void frameOffEveryScreenIsNotUsed();
    void appFolderHoldsTheProgram();
};

void RectUtilsTest::centresOnTheMainScreen_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<BRect>("expected");

    // The platform's own example: the screen's right edge is 1023, so halves remain.
    QTest::newRow("300 by 180") << 300.0f << 180.0f << BRect(361.5, 293.5, 661.5, 473.5);
    QTest::newRow("odd sizes") << 301.0f << 181.0f << BRect(361, 293, 662, 474);
    QTest::newRow("larger than the screen")
        << 2000.0f << 1000.0f << BRect(-488.5, -116.5, 1511.5, 883.5);
}

void RectUtilsTest::centresOnTheMainScreen()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(BRect, expected);
    QCOMPARE(BScreen().Frame(), BRect(0, 0, 1023, 767));
    QCOMPARE(RectUtils().CenterRect(width, height), expected);
}

void RectUtilsTest::missingFrameLeavesTheDefault()
{
    BRect rect(1, 2, 3, 4);
    QVERIFY(!RectUtils().LoadRectFromApp(AttributeName("never-saved").constData(), &rect));
    QCOMPARE(rect, BRect(1, 2, 3, 4));
}

void RectUtilsTest::frameSurvivesIntoTheNextRun()
{
    QByteArray name = AttributeName("servwinrect");
    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(kSaveArgument), QString::fromLatin1(name), QStringLiteral("10"),
            QStringLiteral("20"), QStringLiteral("310"), QStringLiteral("220") });
    QVERIFY(saver.waitForFinished(30000));
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.exitCode(), 0);

    BRect rect;
    QVERIFY(RectUtils().LoadRectFromApp(name.constData(), &rect));
    QCOMPARE(rect, BRect(10, 20, 310, 220));
    RemoveAttribute(name);
}

void RectUtilsTest::frameOffEveryScreenIsNotUsed_data()
{
    QTest::addColumn<BRect>("stored");
    QTest::addColumn<bool>("used");

    QTest::newRow("on the main screen") << BRect(100, 100, 400, 300) << true;
    QTest::newRow("on the second screen only") << BRect(1200, 100, 1500, 300) << true;
    QTest::newRow("partly on a screen") << BRect(900, 600, 1300, 900) << true;
    QTest::newRow("one column on screen") << BRect(-300, 0, 0, 200) << true;
    QTest::newRow("just left of every screen") << BRect(-300, 0, -1, 200) << false;
    QTest::newRow("below the second screen") << BRect(1100, 650, 1500, 760) << false;
    QTest::newRow("far away") << BRect(5000, 5000, 5300, 5200) << false;
}

void RectUtilsTest::frameOffEveryScreenIsNotUsed()
{
    QFETCH(BRect, stored);
    QFETCH(bool, used);
    QByteArray name = AttributeName("window_rect");
    RectUtils utils;
    utils.SaveRectToApp(name.constData(), stored);

    BRect rect(7, 8, 9, 10);
    QCOMPARE(utils.LoadRectFromApp(name.constData(), &rect), used);
    QCOMPARE(rect, used ? stored : BRect(7, 8, 9, 10));
    RemoveAttribute(name);
}

void RectUtilsTest::appFolderHoldsTheProgram()
{
    BPath folder = AppUtils().GetAppDirPath(be_app);
    QCOMPARE(folder.InitCheck(), B_OK);
    QCOMPARE(QDir(QString::fromUtf8(folder.Path())).canonicalPath(),
        QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}

int main(int argc, char** argv)
{
    // The offscreen desktop takes its monitors from a file given with the platform name.
    QTemporaryDir configDir;
    QString configPath = configDir.filePath(QStringLiteral("screens.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(kScreensConfig) < 0)
        return 2;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configPath));

    auto* application = new BApplication("application/x-vnd.kit-rect-utils-test");
    int result = 0;
    if (argc == 7 && strcmp(argv[1], kSaveArgument) == 0) {
        // The earlier run: stores a frame and ends, as a program does when it quits.
        RectUtils().SaveRectToApp(argv[2],
            BRect(std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr),
                std::strtof(argv[5], nullptr), std::strtof(argv[6], nullptr)));
    } else {
        RectUtilsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    delete application;
    return result;
}

#include "RectUtilsTest.moc"
