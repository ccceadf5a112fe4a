// Settings of the sanitizer runtime for zarnex-cli in a sanitizer build (compiled only there).

// The USB library's interface has no call that releases what its initialisation and bus search
// allocate; those blocks stay until the process ends, in the real library and the simulated one.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:TLibUsb::LoadLibUsb\n"
           "leak:TLibUsb::FindDevice\n";
}

// The full unwinder finds the callers above the library, which the suppressions above need.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

// The tool's standard error is its own: the list of suppressions used is not printed there.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
