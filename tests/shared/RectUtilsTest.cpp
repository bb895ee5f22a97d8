// RectUtils and AppUtils: centring on the main screen, the window frame kept on the
// program's file from one run to the next (or for the user, when the program's file may not
// be changed), and a frame left on a monitor that is gone.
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

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Two monitors side by side: the main one 1024 by 768, a second one 800 by 600 to its right.
constexpr char kScreensConfig[] = R"({ "screens": [
    { "name": "main", "x": 0, "y": 0, "width": 1024, "height": 768, "dpi": 96, "dpr": 1 },
    { "name": "side", "x": 1024, "y": 0, "width": 800, "height": 600, "dpi": 96, "dpr": 1 }
] })";

constexpr char kSaveArgument[] = "--save-frame";
constexpr char kLoadArgument[] = "--load-frame";

// The user a root test run runs the installed copy as: nobody.
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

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
    void frameOfAProgramInstalledForEveryUserSurvivesForTheUser();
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

void RectUtilsTest::frameOfAProgramInstalledForEveryUserSurvivesForTheUser()
{
    namespace fs = std::filesystem;
    // A copy of this program that its user may not change, as installed for every user: run
    // by its owner with the file read-only, or, in a root run, by an ordinary user. Under
    // /tmp, so that user can reach it.
    std::string root = "/tmp/rect-utils-XXXXXX";
    QVERIFY(mkdtemp(root.data()) != nullptr);
    const fs::path folder = root;
    const fs::path program = folder / "RectUtilsTest";
    const fs::path data = folder / "data";
    const fs::path runtime = folder / "runtime";
    fs::permissions(folder, fs::perms(0755));
    fs::copy_file(QCoreApplication::applicationFilePath().toStdString(), program);
    fs::permissions(program, fs::perms(0555));
    fs::create_directory(data);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms(0700));
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        QCOMPARE(chown(data.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
        QCOMPARE(chown(runtime.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(data.string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(data.string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(data.string()));
    auto run = [&](const QStringList& arguments, QByteArray* output) {
        QProcess copy;
        copy.setProcessEnvironment(environment);
        if (asRoot) {
            copy.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(kOrdinaryGroup) != 0
                    || setuid(kOrdinaryUser) != 0)
                    _exit(3);
            });
        }
        copy.start(QString::fromStdString(program.string()), arguments);
        if (!copy.waitForFinished(30000) || copy.exitStatus() != QProcess::NormalExit)
            return -1;
        if (output != nullptr)
            *output = copy.readAllStandardOutput().trimmed();
        return copy.exitCode();
    };

    const int saved = run(
        { QString::fromLatin1(kSaveArgument), QStringLiteral("servwinrect"), QStringLiteral("10"),
            QStringLiteral("20"), QStringLiteral("310"), QStringLiteral("220") },
        nullptr);
    QByteArray loaded;
    const int read
        = run({ QString::fromLatin1(kLoadArgument), QStringLiteral("servwinrect") }, &loaded);
    attr_info info;
    const bool onTheFile = BNode(program.c_str()).GetAttrInfo("servwinrect", &info) == B_OK;
    const bool inTheStore = fs::is_directory(data / "kit" / "attributes")
        && !fs::is_empty(data / "kit" / "attributes");
    std::error_code error;
    fs::remove_all(folder, error);

    QCOMPARE(saved, 0);
    QCOMPARE(read, 0);
    QCOMPARE(loaded, QByteArray("10 20 310 220"));
    QVERIFY(!onTheFile);
    QVERIFY(inTheStore);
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
    } else if (argc == 3 && strcmp(argv[1], kLoadArgument) == 0) {
        // A later run: prints the frame it finds, or fails.
        BRect frame;
        if (RectUtils().LoadRectFromApp(argv[2], &frame))
            std::printf("%g %g %g %g\n", double(frame.left), double(frame.top), double(frame.right),
                double(frame.bottom));
        else
            result = 1;
    } else {
        RectUtilsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    delete application;
    return result;
}

#include "RectUtilsTest.moc"
