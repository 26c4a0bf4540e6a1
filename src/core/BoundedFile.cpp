/*
 * Opens a file for reading only after checking that it is a plain file within a size limit, once
 * by stat on the name and again by fstat on the open descriptor. Each failure returns a
 * BoundedFile whose kind says what was found. Only Plain hands back a descriptor; every other path
 * after the open closes it.
 */
#include "core/BoundedFile.h"

#include <QFile>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

BoundedFileKind kindOf(const struct stat& status, qint64 mostBytes)
{
    // Folders and other non-plain entries are classed before size, so the size limit applies to
    // plain files only.
    return S_ISDIR(status.st_mode)      ? BoundedFileKind::Folder
           : !S_ISREG(status.st_mode)   ? BoundedFileKind::NotPlain
           : status.st_size > mostBytes ? BoundedFileKind::TooLarge
                                        : BoundedFileKind::Plain;
}

} // namespace

BoundedFile GM_OpenBoundedFile(const QString& path, qint64 mostBytes)
{
    BoundedFile file;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &file.status) != 0) {
        file.error = errno;
        return file;
    }
    file.kind = kindOf(file.status, mostBytes);
    if (file.kind != BoundedFileKind::Plain) {
        return file;
    }
    // O_NONBLOCK keeps a FIFO swapped in after the stat from blocking the open, O_CLOEXEC keeps
    // the descriptor out of child programs, and O_NOCTTY stops a terminal from becoming the
    // controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.kind = BoundedFileKind::NotOpened;
        file.error = errno;
        return file;
    }
    if (::fstat(fd, &file.status) != 0) {
        file.kind = BoundedFileKind::NotOpened;
        file.error = errno;
        ::close(fd);
        return file;
    }
    // Classified again from the open descriptor, so a swapped entry or a file grown past the limit
    // is refused.
    file.kind = kindOf(file.status, mostBytes);
    if (file.kind != BoundedFileKind::Plain) {
        ::close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}
