// The C allocator's entry points for a probe that counts what a thread asks of the allocator. Included by the
// one source file of an executable or preloaded library that defines, before the include, the two counting
// functions every entry point calls:
//   void countAllocation() noexcept;  every allocation, reallocation and aligned allocation;
//   void countFree() noexcept;        every free of a block (not of a null pointer).
// Neither may allocate or lock. Each entry point then forwards to the C library's own allocator under its
// internal names (no dlsym, which may itself allocate).

#include <cstddef>

extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void __libc_free(void* pointer);

    void* malloc(size_t size)
    {
        countAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size)
    {
        countAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        if (pointer != nullptr)
            countFree();
        __libc_free(pointer);
    }

    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        countAllocation();
        void* block = __libc_memalign(alignment, size);
        if (block == nullptr)
            return 12; // ENOMEM
        *result = block;
        return 0;
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    void* memalign(size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }
}
