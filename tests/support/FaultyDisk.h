#pragma once

#include <QtGlobal>

/// A disk that fails on purpose, for SQLite connections made in this process: a file layer over
/// SQLite's own that counts the operations that change a file (write, truncate, sync) and can
/// end the process at a chosen one, as a power cut or a kill would, or refuse to grow files past
/// a number of bytes, as a full disk does (SQLITE_FULL).
///
/// install() makes it the default for connections opened afterwards; it stays for the life of
/// the process. Meant for child processes that a test starts and then inspects.
class FaultyDisk final
{
public:
    static void install();

    /// Ends the process with SIGKILL just before the given changing operation (counted from 1);
    /// 0 never.
    static void killAtOperation(qint64 operation);
    /// Files may grow by this many bytes in all; a write past it fails as on a full disk. A
    /// negative number means no limit.
    static void limitGrowth(qint64 bytes);

    /// The changing operations so far.
    static qint64 operations();
};
