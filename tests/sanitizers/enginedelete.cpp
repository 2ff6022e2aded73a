// Linked into every test in a sanitizer build: the web engine's library
// deletes some of its own objects with the size of a base class of the one it
// made (inside its page teardown, no frame of ours on the stack), which
// AddressSanitizer reports as a new/delete type mismatch. Its suppression
// files cannot name that kind of report, so this sized delete stands in for
// the sanitizer's: a delete called from inside the engine's library goes on
// without its size (so it is not checked), every other one, ours included,
// goes to the sanitizer's own sized delete and is checked as before. (Where
// the sanitizer's runtime is linked into the executable, as clang does, the
// next sized delete is the C++ library's, which hands the memory to the
// sanitizer's unsized one: nothing is lost, but only gcc's runtime checks the
// size; clang 14 makes no sized deletes of our code anyway.)
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct Range
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

int findEngine(dl_phdr_info *info, std::size_t, void *data)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6WebEngineCore.so"))
        return 0;
    auto *range = static_cast<Range *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (range->begin == 0 || begin < range->begin)
            range->begin = begin;
        if (begin + segment.p_memsz > range->end)
            range->end = begin + segment.p_memsz;
    }
    return 1;
}

// The engine library's code, found once (it is loaded with the test).
const Range &engineCode()
{
    static const Range range = [] {
        Range found;
        dl_iterate_phdr(findEngine, &found);
        return found;
    }();
    return range;
}

using SizedDelete = void (*)(void *, std::size_t) noexcept;

SizedDelete sanitizerDelete()
{
    static std::atomic<SizedDelete> next{nullptr};
    SizedDelete found = next.load(std::memory_order_acquire);
    if (!found) {
        found = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
        next.store(found, std::memory_order_release);
    }
    return found;
}

} // namespace

void operator delete(void *pointer, std::size_t size) noexcept
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const Range &engine = engineCode();
    if (caller >= engine.begin && caller < engine.end) {
        ::operator delete(pointer);
        return;
    }
    if (const SizedDelete checked = sanitizerDelete())
        checked(pointer, size);
    else
        ::operator delete(pointer);
}
