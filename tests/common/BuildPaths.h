#pragma once

// Paths of this build, each given to a test program that uses it as a macro naming one of these
// (the build writes their text in a source of its own; see cmake/BuildPaths.cmake).
extern const char zarnex_test_data[];        // ZARNEX_TEST_DATA: tests/data of the sources
extern const char zarnex_binary_dir[];       // ZARNEX_BINARY_DIR: the build folder
extern const char zarnex_sim_library[];      // ZARNEX_SIM_LIBRARY: the simulated instrument
extern const char zarnex_cli[];              // ZARNEX_CLI: the command-line tool
extern const char zarnex_save_loop_helper[]; // ZARNEX_SAVE_LOOP_HELPER
extern const char zarnex_recovery_read_helper[]; // ZARNEX_RECOVERY_READ_HELPER
