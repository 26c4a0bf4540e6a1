#pragma once

#include <QFile>

#include <sqlite3.h>

#include "core/Database.h"
#include "core/Globals.h"

/// Another program's connection to the program's database, holding it with a write of its own
/// until it lets go: others may read, as they may in the program's log mode, but not write.
class DatabaseHeldByAnotherProgram
{
public:
    DatabaseHeldByAnotherProgram()
    {
        if (sqlite3_open(QFile::encodeName(G_Database->databaseFile()).constData(), &m_other) == SQLITE_OK) {
            m_holding = sqlite3_exec(m_other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }

    ~DatabaseHeldByAnotherProgram()
    {
        letGo();
        sqlite3_close(m_other);
    }

    DatabaseHeldByAnotherProgram(const DatabaseHeldByAnotherProgram&) = delete;
    DatabaseHeldByAnotherProgram& operator=(const DatabaseHeldByAnotherProgram&) = delete;

    bool holding() const
    {
        return m_holding;
    }

    void letGo()
    {
        if (m_holding) {
            sqlite3_exec(m_other, "COMMIT;", nullptr, nullptr, nullptr);
            m_holding = false;
        }
    }

private:
    sqlite3* m_other = nullptr;
    bool m_holding = false;
};
