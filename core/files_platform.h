#pragma once

// What core/files.cpp and the platform file of the build (core/files_posix.cpp
// or core/files_win32.cpp) give each other. Nothing else includes it.

#include <cstddef>
#include <filesystem>

namespace velmora::core::files_detail {

/// Throws std::filesystem::filesystem_error for `path` with the system error
/// `error` (EIO when it is 0).
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error);

/// A name for a temporary file beside `target` that no other writer picks.
std::filesystem::path temporary_name(const std::filesystem::path& target);

/// Memory for a large read buffer of at least n bytes, taken the way the
/// platform serves such buffers best, with `capacity` raised to what was
/// taken; nullptr when it has no such way (plain std::malloc follows). Freed
/// with std::free.
char* allocate_large(size_t n, size_t& capacity);

}  // namespace velmora::core::files_detail
