// The data file's reader (engine/input/reader.cpp): the file is read in
// blocks, and a line is everything up to and including its line feed. A line
// is taken either into a line buffer, the copy that the field access reads,
// or where it lies in the block, for a run that reads no field of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "input/line.h"
#include "input/scan.h"

// A line's length counts every byte before its line end (LF or CR LF), NUL
// bytes included. The line buffer takes a line's first LINE_HEAD_SIZE bytes:
// the longest line handled whole, LINE_TEXT_MAX characters, and the carriage
// return of its CR LF; the buffer's last byte stays NUL. A longer line is a
// data structure error; when the run goes on, its first LINE_TEXT_MAX
// characters are the line and the rest is passed over.
enum : uint32_t {
  READ_BLOCK_SIZE = 1 << 16,
  LINE_TEXT_MAX = LINE_READ_SIZE - 1,
  LINE_HEAD_SIZE = LINE_BUFFER_SIZE - 1
};
static_assert(LINE_HEAD_SIZE == LINE_TEXT_MAX + 1, "a CR LF's carriage return fits");
static_assert(LINE_TEXT_MAX == 4094, "the message of an over-long line names the limit");

struct LineReader {
  // The block read last, then a line buffer's room: a line taken in place
  // starts within the first READ_BLOCK_SIZE bytes, so every read that a line
  // in a line buffer may make from its start (the scan kernels' whole blocks,
  // up to LINE_BUFFER_SIZE bytes, and a word after them) stays inside the
  // array, whatever lies after the line.
  char block[READ_BLOCK_SIZE + LINE_BUFFER_SIZE + LINE_PAD];
  size_t length;
  size_t position;
  bool at_end;
  bool failed;         // a read error, not the end of the file
  bool line_goes_on;   // the line stored is over-long: its rest is still to be passed over
  uint8_t cut_folded;  // the XOR of the bytes that were cut off the stored line
  // Of the last line taken in place, what the scan that found its end saw
  // (LineScan): of a clean one, the character check and, when the scan was
  // told of commas, the comma split's separators.
  LineScan scan;
};

// A line taken from the file.
struct ReadLine {
  char *text;      // its first byte: in the line buffer, or in the reader's block
  uint32_t bytes;  // bytes taken, its line feed included; 0 at the end of the file
  bool in_block;   // the text lies in the block (and the line buffer is untouched)
};

// Takes the next line. With in_place set, a line that the block holds whole,
// its line feed among its first LINE_HEAD_SIZE bytes, stays where it is:
// text points into the block, and the caller may change the line's bytes
// (up to its line feed) until the next call. Any other line is stored into
// line (a line buffer of LINE_BUFFER_SIZE bytes, all NUL): up to and
// including its line feed, or of an over-long line the first LINE_TEXT_MAX
// characters, with line_goes_on set. After the end of the file, or a read
// error (failed set), bytes is 0. The scan of a line in place (scan)
// counts its separators when commas is set.
ReadLine read_line(LineReader &reader, FILE *file, char *line, bool in_place, bool commas);

// Passes over the rest of an over-long line, up to and including its line
// feed; returns the XOR of its bytes that are not white space, with those
// that were cut off the stored line, and clears line_goes_on.
uint8_t pass_over_rest(LineReader &reader, FILE *file);

// Drops the final line feed of the bytes of a line, then carriage returns
// and line feeds from the end, each replaced by NUL; returns the line's
// length.
uint32_t remove_line_end(char *line, uint32_t bytes);
