#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

/// The function symbols of an ELF file's full symbol table (.symtab): also the file-local
/// functions and the cold parts that the compiler splits off a function (where it usually
/// throws), which the dynamic table read by dladdr and backtrace_symbols does not hold. Empty
/// for a file without that table (a stripped one).
class ElfSymbols final
{
public:
    /// The symbols of a file, read on first use and kept for the run.
    static const ElfSymbols& of(const QString& file);

    /// The mangled name of the function that holds `offset` (an address less the file's load
    /// address), or empty text.
    QByteArray nameAt(quint64 offset) const;

private:
    explicit ElfSymbols(const QString& file);

    struct Symbol
    {
        quint64 start;
        quint64 size;
        QByteArray name;
    };

    /// Sorted by start.
    QVector<Symbol> m_symbols;
};
