// Where the bytes of a stream of input come from: a file descriptor, or text in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace fendrel {

// Fills the buffer with up to size bytes and returns how many; 0 at the end; below 0 when
// reading failed, with errno set.
using Byte_source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
Byte_source File_source(int fd);                 // read(2), again when a signal interrupts it
Byte_source Text_source(std::string_view text);  // the text outlives the reader

}  // namespace fendrel
