#pragma once

#include <QByteArray>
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

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
