/*
 * Wraps SQLite's default VFS in a registered layer that forwards each file call to the real one.
 * Along the way it counts writes, truncations, syncs and deletions, and it can end the process
 * with SIGKILL at a chosen count or fail writes that grow files past a byte budget. install()
 * copies the real VFS, swaps in its own open and delete, and registers the copy as default. Each
 * file is a FaultyFile followed by the real file in one allocation. All state is static and shared
 * by every connection.
 */
#include "FaultyDisk.h"

#include <csignal>
#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

namespace {

// Counts over all files and connections since the process started; it is never reset.
qint64 s_operations = 0;
qint64 s_killAt = 0;
// -1 until limitGrowth is called, which leaves growth unchecked.
qint64 s_growthLeft = -1;
sqlite3_vfs* s_real = nullptr;
sqlite3_vfs s_vfs;
sqlite3_io_methods s_methods;

/// Our file: the real one follows it in the same allocation.
struct FaultyFile
{
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<FaultyFile*>(file)->real;
}

void countOperation()
{
    ++s_operations;
    // The operation that reaches s_killAt ends the process before it is forwarded, so with
    // killAtOperation(3) the third counted call never reaches the disk; pause() waits for the
    // signal to land.
    if (s_killAt > 0 && s_operations >= s_killAt) {
        ::kill(::getpid(), SIGKILL);
        ::pause();
    }
}

int faultyClose(sqlite3_file* file)
{
    return realOf(file)->pMethods->xClose(realOf(file));
}

int faultyRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
}

int faultyWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    countOperation();
    sqlite3_file* real = realOf(file);
    if (s_growthLeft >= 0) {
        sqlite3_int64 size = 0;
        real->pMethods->xFileSize(real, &size);
        // Only bytes past the current end count: at a size of 4096, writing 1024 bytes at 4096
        // grows the file by 1024, while rewriting offset 0 grows it by nothing.
        const sqlite3_int64 growth = offset + amount - size;
        if (growth > 0) {
            if (growth > s_growthLeft) {
                // A write over the budget fails whole and spends none of it; truncation never
                // gives bytes back.
                return SQLITE_FULL;
            }
            s_growthLeft -= growth;
        }
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int faultyTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    countOperation();
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int faultySync(sqlite3_file* file, int flags)
{
    countOperation();
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}

int faultyFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

int faultyLock(sqlite3_file* file, int level)
{
    return realOf(file)->pMethods->xLock(realOf(file), level);
}

int faultyUnlock(sqlite3_file* file, int level)
{
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}

int faultyCheckReservedLock(sqlite3_file* file, int* result)
{
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), result);
}

int faultyFileControl(sqlite3_file* file, int op, void* arg)
{
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}

int faultySectorSize(sqlite3_file* file)
{
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}

int faultyDeviceCharacteristics(sqlite3_file* file)
{
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int faultyShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** memory)
{
    return realOf(file)->pMethods->xShmMap(realOf(file), page, size, extend, memory);
}

int faultyShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}

void faultyShmBarrier(sqlite3_file* file)
{
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}

int faultyShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

int faultyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* ours = reinterpret_cast<FaultyFile*>(file);
    // SQLite allocates szOsFile bytes per file, which install() sized for this struct plus the
    // real file right behind it.
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    ours->base.pMethods = nullptr;
    const int rc = s_real->xOpen(s_real, name, ours->real, flags, outFlags);
    // Our methods are set only if the real open set its own, so a close is forwarded only to a
    // real file that has methods.
    if (ours->real->pMethods) {
        ours->base.pMethods = &s_methods;
    }
    return rc;
}

int faultyDelete(sqlite3_vfs*, const char* name, int syncDirectory)
{
    countOperation();
    return s_real->xDelete(s_real, name, syncDirectory);
}

} // namespace

void FaultyDisk::install()
{
    // Installing again would take our own VFS as the real one, so later calls return at once.
    if (s_real) {
        return;
    }
    s_real = sqlite3_vfs_find(nullptr);
    s_vfs = *s_real;
    s_vfs.zName = "faultydisk";
    s_vfs.szOsFile = int(sizeof(FaultyFile)) + s_real->szOsFile;
    s_vfs.xOpen = &faultyOpen;
    s_vfs.xDelete = &faultyDelete;
    s_vfs.pNext = nullptr;

    // Zeroing leaves every method not set below null, including those of later interface versions.
    std::memset(&s_methods, 0, sizeof s_methods);
    // Version 2: shared memory for the write-ahead log, but no memory-mapped pages, whose
    // writes would pass the counting by.
    s_methods.iVersion = 2;
    s_methods.xClose = &faultyClose;
    s_methods.xRead = &faultyRead;
    s_methods.xWrite = &faultyWrite;
    s_methods.xTruncate = &faultyTruncate;
    s_methods.xSync = &faultySync;
    s_methods.xFileSize = &faultyFileSize;
    s_methods.xLock = &faultyLock;
    s_methods.xUnlock = &faultyUnlock;
    s_methods.xCheckReservedLock = &faultyCheckReservedLock;
    s_methods.xFileControl = &faultyFileControl;
    s_methods.xSectorSize = &faultySectorSize;
    s_methods.xDeviceCharacteristics = &faultyDeviceCharacteristics;
    s_methods.xShmMap = &faultyShmMap;
    s_methods.xShmLock = &faultyShmLock;
    s_methods.xShmBarrier = &faultyShmBarrier;
    s_methods.xShmUnmap = &faultyShmUnmap;
    // The 1 makes it the default for connections opened from now on.
    sqlite3_vfs_register(&s_vfs, 1);
}

void FaultyDisk::killAtOperation(qint64 operation)
{
    // Zero or a negative number disables the kill, since countOperation checks for a positive
    // target.
    s_killAt = operation;
}

void FaultyDisk::limitGrowth(qint64 bytes)
{
    s_growthLeft = bytes;
}

qint64 FaultyDisk::operations()
{
    return s_operations;
}
