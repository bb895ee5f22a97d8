// Shared by the tests of Chimeleaf's rows and list: a private registry per test, the
// registry file written and read as bytes, sound files, and a watcher that notes and answers
// every alert.
#pragma once

#include <AlertWatcher.h>

#include <Application.h>
#include <MediaFiles.h>
#include <Message.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using test_support::AlertWatcher;
using test_support::SeenAlert;

// A private settings folder, and so a private registry, for one test; sound files beside it.
class PrivateRegistry {
public:
    PrivateRegistry()
    {
        setenv("XDG_CONFIG_HOME",
            fRoot.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
        QDir(fRoot.path()).mkpath(QStringLiteral("sounds"));
    }

    QString FilePath() const { return fRoot.filePath(QStringLiteral("config/kit/media-registry")); }
    QString Sounds() const { return fRoot.filePath(QStringLiteral("sounds")); }

    // Writes the registry file as another program would have left it: each line a type, an
    // event name and a path ("" for none), tab separated.
    bool Write(const QList<QByteArray>& lines) const
    {
        QByteArray text("kit-media-registry 1\n");
        for (const QByteArray& line : lines)
            text += line + '\n';
        text += "end\n";
        return WriteBytes(text);
    }

    bool WriteBytes(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(FilePath()).path());
        QFile file(FilePath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    QByteArray Read() const
    {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A sound file in the sound folder; a WAVE header, so its type reads as audio.
    QString Sound(const char* name) const
    {
        const QString path = QDir(Sounds()).filePath(QString::fromUtf8(name));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray wave("RIFF");
            const char rest[]
                = "\x24\0\0\0WAVEfmt "
                  "\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\0\0\0\0";
            wave.append(rest, sizeof(rest) - 1);
            file.write(wave);
        }
        return path;
    }

    // From now on every access to the registry fails: its lock cannot be opened.
    bool Refuse() const
    {
        const QString lock = FilePath() + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(lock).path());
        QFile::remove(lock);
        return QDir().mkpath(lock);
    }

private:
    QTemporaryDir fRoot;
};

// The line of a sound event in the registry file.
inline QByteArray SoundLine(const char* name, const QString& path = QString())
{
    return QByteArray(BMediaFiles::B_SOUNDS) + '\t' + name + '\t' + path.toUtf8();
}
