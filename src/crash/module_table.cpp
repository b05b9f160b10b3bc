/*
 * Keeps a table of loaded modules in static storage and prints the ones that hold given addresses.
 * RecordLoadedModules has the loader call RecordModule for each module, which skips known ones and
 * fills the next free slot. Writers take turns through a mutex, while RecordedModules takes no
 * lock: the release store of the count pairs with its acquire load, so a reader sees only finished
 * records. WriteModuleLines works on whatever span it is given.
 */
#include "crash/module_table.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxModules = 512;
constexpr std::size_t kPathPoolSize = 64 * 1024;

// Append-only: a record is filled before the count that publishes it
// grows, so the handler reads only complete records, without a lock.
struct ModuleTable {
    std::array<ModuleRecord, kMaxModules> records;
    std::atomic<std::size_t> count{0};
    char paths[kPathPoolSize] = {};
    std::size_t pathsUsed = 0;
    char programPath[PATH_MAX] = {};
    std::mutex writer;
};

// constinit makes the compiler insist on constant initialisation, so the table is usable before
// any dynamic initialiser has run.
constinit ModuleTable g_modules;

// alignment must be a power of two, as the mask relies on it: 5 aligned to 4 is (5 + 3) & ~3 = 8.
std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// The GNU build id among the notes of one PT_NOTE segment.
void ReadBuildId(const char* notes, std::size_t size, std::size_t alignment, ModuleRecord& record) {
    const char* end = notes + size;
    const char* note = notes;
    while (static_cast<std::size_t>(end - note) >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, note, sizeof header);
        const char* name = note + sizeof header;
        const char* desc = name + AlignUp(header.n_namesz, alignment);
        const char* next = desc + AlignUp(header.n_descsz, alignment);
        // Tested before the name and descriptor are read: a note that ends past the segment, or
        // does not move forward, ends the search.
        if (next > end || next <= note)
            return;
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(name, "GNU", 4) == 0) {
            record.buildIdSize = std::min<std::size_t>(header.n_descsz, ModuleRecord::kMaxBuildId);
            std::memcpy(record.buildId, desc, record.buildIdSize);
            return;
        }
        note = next;
    }
}

// A copy of path in the table's own storage, or "" when it is full.
const char* KeepPath(const char* path) {
    const std::size_t size = std::strlen(path) + 1;
    if (size > kPathPoolSize - g_modules.pathsUsed)
        return "";
    char* kept = g_modules.paths + g_modules.pathsUsed;
    std::memcpy(kept, path, size);
    g_modules.pathsUsed += size;
    return kept;
}

// Compares the path as well as the base, since a different file may later be loaded at an address
// that has become free.
bool Recorded(uintptr_t base, const char* path, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ModuleRecord& record = g_modules.records[i];
        if (record.base == base && std::strcmp(record.path, path) == 0)
            return true;
    }
    return false;
}

// Called by dl_iterate_phdr with the writer mutex held, so a relaxed load of the count is enough
// here. A nonzero result ends the iteration, which happens when the table is full.
int RecordModule(dl_phdr_info* info, std::size_t, void*) {
    const std::size_t count = g_modules.count.load(std::memory_order_relaxed);
    if (count == kMaxModules)
        return 1;
    // The program itself comes without a name.
    const char* path =
        info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : g_modules.programPath;
    if (Recorded(info->dlpi_addr, path, count))
        return 0;
    ModuleRecord& record = g_modules.records[count];
    // The slot may hold leftovers from a module that was given up below because it had no loaded
    // segment.
    record = {};
    record.base = info->dlpi_addr;
    // The extent runs from the lowest segment start to the highest end, gaps included: segments
    // 0x0-0x1000 and 0x2000-0x3500 give base + 0x0 to base + 0x3500.
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            low = std::min<uintptr_t>(low, segment.p_vaddr);
            high = std::max<uintptr_t>(high, segment.p_vaddr + segment.p_memsz);
        } else if (segment.p_type == PT_NOTE && record.buildIdSize == 0) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives addresses
            ReadBuildId(reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr),
                        segment.p_memsz, segment.p_align == 8 ? 8 : 4, record);
        }
    }
    if (high == 0)
        return 0; // nothing loaded: no address can lie in it
    record.extent = {info->dlpi_addr + low, info->dlpi_addr + high};
    record.path = KeepPath(path);
    // Must stay the last step: once the count grows, a reader may use the record.
    g_modules.count.store(count + 1, std::memory_order_release);
    return 0;
}

} // namespace

void RecordLoadedModules() {
    const std::lock_guard lock(g_modules.writer);
    // Read before the iteration, because RecordModule uses it for the unnamed program. readlink
    // adds no terminator; the byte held back keeps the final zero in place.
    if (g_modules.programPath[0] == '\0' &&
        ::readlink("/proc/self/exe", g_modules.programPath, sizeof g_modules.programPath - 1) < 0)
        g_modules.programPath[0] = '\0';
    ::dl_iterate_phdr(RecordModule, nullptr);
}

std::span<const ModuleRecord> RecordedModules() {
    return {g_modules.records.data(), g_modules.count.load(std::memory_order_acquire)};
}

bool WriteModuleLines(int fd, std::span<const uintptr_t> addresses,
                      std::span<const ModuleRecord> modules) {
    bool written = true;
    bool first = true;
    for (const ModuleRecord& module : modules) {
        bool holds = false;
        for (const uintptr_t address : addresses)
            holds = holds || module.extent.Contains(address, 1);
        if (!holds)
            continue;
        // The 256 characters beyond the path hold the fixed words, up to 16 digits of base and up
        // to 128 of build id.
        FixedText<PATH_MAX + 256> line;
        if (first)
            line.Add('\n');
        first = false;
        line.Add("*** module $ADDRESS:").Hex(module.base, 8).Add(" build-id ");
        for (std::size_t i = 0; i < module.buildIdSize; ++i)
            line.Add("0123456789abcdef"[module.buildId[i] >> 4])
                .Add("0123456789abcdef"[module.buildId[i] & 0xF]);
        if (module.buildIdSize == 0)
            line.Add("none");
        line.Add(' ').Add(module.path).Add('\n');
        written = WriteLogText(fd, line) && written;
    }
    return written;
}
