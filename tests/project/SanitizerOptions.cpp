// Settings of the sanitizer runtime for the store tests (unused in a build without sanitizers).

// The store is tested with allocations too large for any machine; they must fail the way they do
// without the sanitizer (std::bad_alloc), not end the process.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
