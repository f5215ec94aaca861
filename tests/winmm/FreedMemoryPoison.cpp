// Test seam: every object this test program deletes is overwritten before its memory is freed,
// so that a MIDIHDR the program freed while the stand-in driver still held it no longer looks
// like the header the driver was given, and the driver's guarded writes count it (the report's
// freedHeaderWrites) instead of going unnoticed in memory that happens to keep its old bytes.
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

namespace
{
constexpr int poison = 0xDD;
} // namespace

// operator new takes its memory from malloc, so _msize knows the size of every block.
void operator delete(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    std::memset(memory, poison, _msize(memory));
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}
