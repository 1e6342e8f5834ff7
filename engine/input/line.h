// The line buffer: the run driver reads each data line into one, and the
// reference loaders each reference line into their own; the splits and the
// field access work on a line in place in its buffer.
#pragma once

enum {
  LINE_BUFFER_SIZE = 4096,
  LINE_READ_SIZE = 4095,
  // Bytes after the line buffer, always NUL: a value that starts in the
  // buffer can be read as one eight-byte word (load_word).
  LINE_PAD = 8
};
