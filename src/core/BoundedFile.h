#pragma once

#include <QString>

#include <sys/stat.h>

/// What an entry that should be a plain file of a bounded size turned out to be.
enum class BoundedFileKind
{
    /// A plain file within the bound, open.
    Plain,
    /// Nothing could be looked at under the name (no entry, a link to none, no rights).
    NotFound,
    Folder,
    /// A FIFO, a device, a socket.
    NotPlain,
    /// Larger than the bound.
    TooLarge,
    /// A plain file within the bound that could not be opened.
    NotOpened,
};

/// An entry looked at and, when it is a plain file within the bound, opened for reading.
struct BoundedFile
{
    BoundedFileKind kind = BoundedFileKind::NotFound;
    /// The open descriptor for Plain, which the caller closes; -1 otherwise.
    int fd = -1;
    /// The file as it is open (Plain), else as the entry was found.
    struct stat status = {};
    /// The errno of NotFound and NotOpened.
    int error = 0;
};

/// Opens `path` (a link to a file included) for reading when it is a plain file of at most
/// `mostBytes`. The entry is looked at before it is opened: opening a FIFO waits for a writer and
/// opening a device may act on it. It is opened without blocking and looked at again once open:
/// the entry may have been swapped for another in between.
BoundedFile GM_OpenBoundedFile(const QString& path, qint64 mostBytes);
