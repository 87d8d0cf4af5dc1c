// Lines of input, read as they arrive; a line longer than the limit is skipped
// without being held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "byte_source.h"

namespace fendrel {

class Line_reader {
public:
    Line_reader(Byte_source source, std::size_t max_line_bytes);

    enum class Line { Read, Too_long, End };

    // The next line without its newline (a last line may lack one). A line longer than the
    // limit gives Too_long and leaves `line` empty. A failed read ends the input, with its
    // error number in read_error().
    Line Next(std::string& line);
    int read_error() const { return read_error_; }

private:
    bool Fill();

    Byte_source source_;
    std::size_t max_line_bytes_;
    std::vector<char> chunk_;
    std::size_t begin_ = 0, end_ = 0;  // the bytes read and not yet used
    int read_error_ = 0;
};

}  // namespace fendrel
