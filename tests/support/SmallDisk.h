#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

/// A small disk of its own for one test: a tmpfs mounted on a temporary folder, which needs
/// the superuser (or the right to mount).
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        m_mounted = ::mount("tmpfs",
                            QFile::encodeName(m_dir.path()).constData(),
                            "tmpfs",
                            0,
                            QByteArray("size=" + QByteArray::number(bytes)).constData()) == 0;
    }

    ~SmallDisk()
    {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }

    bool mounted() const
    {
        return m_mounted;
    }

    QString path() const
    {
        return m_dir.path();
    }

    /// Makes room, as a user who frees space would.
    bool grow(qint64 bytes)
    {
        return ::mount("tmpfs",
                       QFile::encodeName(m_dir.path()).constData(),
                       "tmpfs",
                       MS_REMOUNT,
                       QByteArray("size=" + QByteArray::number(bytes)).constData()) == 0;
    }

    /// Mounts the disk read-only, or writable again, as a drive a user cannot or can write.
    /// Fails while a file on it is open for writing.
    bool setReadOnly(bool readOnly)
    {
        return ::mount("tmpfs",
                       QFile::encodeName(m_dir.path()).constData(),
                       "tmpfs",
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

    /// Fills the disk as another program's file would: to the last byte, or all but `room`
    /// bytes. False when the file could not be written or cut back.
    bool fill(qint64 room = 0)
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray block(64 << 10, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        return room <= 0 || filler.resize(qMax<qint64>(0, filler.size() - room));
    }

    /// Frees what fill() took, as a user who deletes files would.
    bool removeFiller()
    {
        return QFile::remove(fillerPath());
    }

private:
    QString fillerPath() const
    {
        return QDir(m_dir.path()).filePath(QStringLiteral("filler"));
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

/// The user's data folder (where the program keeps race results that the database's folder has
/// no room for) at `path` for the object's life: on a small disk, a full disk leaves no room
/// anywhere.
class UserDataFolder
{
public:
    explicit UserDataFolder(const QString& path)
        : m_previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    }

    ~UserDataFolder()
    {
        qputenv("XDG_DATA_HOME", m_previous);
    }

    UserDataFolder(const UserDataFolder&) = delete;
    UserDataFolder& operator=(const UserDataFolder&) = delete;

private:
    QByteArray m_previous;
};
