/*
 * Turns a file descriptor or a view of text into a callable that hands out the next bytes at each
 * call.
 */
#include "byte_source.h"

#include <unistd.h>

#include <cerrno>

namespace fendrel {

Byte_source File_source(int fd) {
    return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
        ssize_t n;
        do {
            n = read(fd, buffer, size);
        } while (n < 0 && errno == EINTR);
        return n;
    };
}

Byte_source Text_source(std::string_view text) {
    return [text](char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
        const std::size_t n = text.copy(buffer, size);
        // Shortens the captured view, so an exhausted text yields 0.
        text.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    };
}

}  // namespace fendrel
