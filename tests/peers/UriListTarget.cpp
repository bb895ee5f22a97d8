// A drop target for tests, as a file manager's folder window without direct save: a Qt
// window that takes a list of files (text/uri-list) and copies each file into its folder.
// Nothing of the kit.
//
// Usage: uri-list-target X Y WIDTH HEIGHT FOLDER LOG
// Prints "ready" once its window is on screen, takes one drop, appends a line "copied NAME"
// (or "failed NAME") to LOG for each file and ends. It ends by itself after a minute.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class FolderWindow final : public QWidget {
public:
    FolderWindow(QString folder, QString log)
        : fFolder(std::move(folder))
        , fLog(std::move(log))
    {
        setAcceptDrops(true);
        setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    }

protected:
    void showEvent(QShowEvent*) override
    {
        QTimer::singleShot(300, this, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        QFile log(fLog);
        if (!log.open(QIODevice::Append | QIODevice::Text))
            return;
        const QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty())
            log.write("no files\n");
        for (const QUrl& url : urls) {
            QFileInfo source(url.toLocalFile());
            bool copied = QFile::copy(source.absoluteFilePath(), fFolder + "/" + source.fileName());
            log.write((copied ? "copied " : "failed ") + source.fileName().toUtf8() + "\n");
        }
        log.close();
        event->acceptProposedAction();
        QTimer::singleShot(500, qApp, &QCoreApplication::quit);
    }

private:
    QString fFolder;
    QString fLog;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT FOLDER LOG\n", argv[0]);
        return 2;
    }
    FolderWindow window(QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]));
    window.setGeometry(QString::fromLocal8Bit(argv[1]).toInt(),
        QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt(),
        QString::fromLocal8Bit(argv[4]).toInt());
    window.show();
    QTimer::singleShot(60000, &application, &QCoreApplication::quit);
    return application.exec();
}
