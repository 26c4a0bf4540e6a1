/*
 * Collects the function symbols of a 64-bit ELF file's full symbol tables into one vector sorted
 * by start address, for nameAt to search. The constructor maps the file and checks the header and
 * each section's bounds before reading from the mapping. Any failed check leaves the list empty.
 * Names are copied out, so the mapping may end with the constructor. of() keeps one instance per
 * path for the run, behind a mutex.
 */
#include "core/ElfSymbols.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <memory>

#include <elf.h>

const ElfSymbols& ElfSymbols::of(const QString& file)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<ElfSymbols>> cache;
    QMutexLocker lock(&mutex);
    // operator[] inserts an empty pointer on first request, so a file that fails to read is cached
    // with an empty table and never read again.
    std::shared_ptr<ElfSymbols>& entry = cache[file];
    if (!entry) {
        entry.reset(new ElfSymbols(file));
    }
    return *entry;
}

ElfSymbols::ElfSymbols(const QString& file)
{
    QFile elf(file);
    if (!elf.open(QIODevice::ReadOnly)) {
        return;
    }
    const qint64 size = elf.size();
    const uchar* data = elf.map(0, size);
    if (!data || size < qint64(sizeof(Elf64_Ehdr))) {
        return;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, data, sizeof header);
    // Rejects anything that is not a 64-bit ELF file, has an unexpected section header size, or
    // has a header table running past the end of the file.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shoff + quint64(header.e_shnum) * sizeof(Elf64_Shdr) > quint64(size)) {
        return;
    }
    const auto section = [&](int index) {
        Elf64_Shdr s;
        std::memcpy(&s, data + header.e_shoff + quint64(index) * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr table = section(i);
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= header.e_shnum ||
            table.sh_offset + table.sh_size > quint64(size)) {
            continue;
        }
        const Elf64_Shdr strings = section(int(table.sh_link));
        if (strings.sh_offset + strings.sh_size > quint64(size)) {
            continue;
        }
        const char* names = reinterpret_cast<const char*>(data + strings.sh_offset);
        for (quint64 at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, data + table.sh_offset + at, sizeof symbol);
            // Skips entries that are not functions, have address zero, or name an offset outside
            // their string section.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 ||
                symbol.st_name >= strings.sh_size) {
                continue;
            }
            const char* name = names + symbol.st_name;
            m_symbols.append(
                {symbol.st_value, symbol.st_size, QByteArray(name, qstrnlen(name, strings.sh_size - symbol.st_name))});
        }
    }
    std::sort(m_symbols.begin(), m_symbols.end(), [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
}

QByteArray ElfSymbols::nameAt(quint64 offset) const
{
    // Finds the first symbol that starts after offset, so the one before it is the last symbol
    // starting at or below offset.
    auto it = std::upper_bound(m_symbols.cbegin(), m_symbols.cend(), offset, [](quint64 value, const Symbol& symbol) {
        return value < symbol.start;
    });
    if (it == m_symbols.cbegin()) {
        return QByteArray();
    }
    --it;
    // A size of zero still covers the symbol's own start byte. With start 0x1000 and size 0x20,
    // offset 0x101f gets the name and 0x1020 gets empty text.
    return offset < it->start + std::max<quint64>(it->size, 1) ? it->name : QByteArray();
}
